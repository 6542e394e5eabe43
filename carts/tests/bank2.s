; Type 2: 144 KB, bank 0 fixed at 0x4000, bank 8 fixed at 0xC000, and a write
; of v below 9 to 0x8000-0xBFFF selects bank v + 1 for the window (v = 8
; points past the image and changes nothing). Every bank starts with its
; number.
.include "a7800.inc"
.include "testcard.inc"

A78_HEADER "KORVAXEON TYPE 2 BANKED 144K", 147456, 0, 2

.repeat 8, n
.segment .sprintf("BANK%d", n)
        .byte '0' + n
.endrep
.segment "SIG"
        .byte '8'

.segment "RODATA"
title:  .byte "TYPE 2  BANK V+1 AT 8000", 0
info:   .byte "BANK 0 AT 4000, 8 AT C000", 0
want:   .byte "12345678808", 0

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
        cpy #9
        bne :-
        lda $4000
        sta RESULT,y
        lda $C000
        sta RESULT+1,y
        lda #0
        sta RESULT+2,y
        jsr tc_show_result
        jmp main
nmi:
        rti

.segment "VECTORS"
        .word nmi, reset, nmi
