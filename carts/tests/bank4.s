; Type 4: 128 KB as type 1, with bank 6 also fixed at 0x4000. A write to
; 0x4000 is a write to ROM and must change nothing there.
.include "a7800.inc"
.include "testcard.inc"

A78_HEADER "KORVAXEON TYPE 4 LOW ROM", 131072, 0, 8

.repeat 7, n
.segment .sprintf("BANK%d", n)
        .byte '0' + n
.endrep
.segment "SIG"
        .byte '7'

.segment "RODATA"
title:  .byte "TYPE 4  BANK 6 FIXED AT 4000", 0
info:   .byte "RUNS FROM BANK 7 AT C000", 0
want:   .byte "0123456767", 0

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
        lda #'Z'
        sta $4000
        lda $4000
        sta RESULT+8
        lda $C000
        sta RESULT+9
        lda #0
        sta RESULT+10
        jsr tc_show_result
        jmp main
nmi:
        rti

.segment "VECTORS"
        .word nmi, reset, nmi
