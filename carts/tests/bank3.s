; Type 3: 128 KB as type 1, with 16 KB of RAM at 0x4000-0x7FFF. The cartridge
; reads every bank through the window, then stores three letters across the
; RAM and reads them back.
.include "a7800.inc"
.include "testcard.inc"

A78_HEADER "KORVAXEON TYPE 3 BANKED RAM", 131072, 0, 4

.repeat 7, n
.segment .sprintf("BANK%d", n)
        .byte '0' + n
.endrep
.segment "SIG"
        .byte '7'

.segment "RODATA"
title:  .byte "TYPE 3  BANKS AND RAM AT 4000", 0
info:   .byte "RUNS FROM BANK 7 AT C000", 0
want:   .byte "01234567RAM7", 0

.segment "CODE"
reset:
        KX_INIT
        jsr tc_setup
        PRINT 0, 0, title
        PRINT 1, 0, info
        jsr tc_labels
        PRINT WANT_LINE, 5, want
main:
        jsr tc_frame
        ldy #0
:       tya
        sta $8000
        lda $8000
        sta RESULT,y
        iny
        cpy #8
        bne :-
        lda #'R'
        sta $4000
        lda #'A'
        sta $5A5A
        lda #'M'
        sta $7FFF
        lda $4000
        sta RESULT+8
        lda $5A5A
        sta RESULT+9
        lda $7FFF
        sta RESULT+10
        lda $C000
        sta RESULT+11
        lda #0
        sta RESULT+12
        jsr tc_show_result
        jmp main
nmi:
        rti

.segment "VECTORS"
        .word nmi, reset, nmi
