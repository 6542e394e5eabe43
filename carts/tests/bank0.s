; Type 0: a plain 48 KB image ending at 0xFFFF. Each 16 KB block starts with
; its number; the cartridge reads the three blocks and shows what it found.
.include "a7800.inc"
.include "testcard.inc"

A78_HEADER "KORVAXEON TYPE 0 PLAIN 48K", 49152, 0, 0

.segment "BANK0"
        .byte '0'
.segment "BANK1"
        .byte '1'
.segment "SIG"
        .byte '2'

.segment "RODATA"
title:  .byte "TYPE 0  PLAIN 48K AT 4000", 0
info:   .byte "RUNS FROM BLOCK 2 AT C000", 0
want:   .byte "012", 0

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
        lda $4000
        sta RESULT
        lda $8000
        sta RESULT+1
        lda $C000
        sta RESULT+2
        lda #0
        sta RESULT+3
        jsr tc_show_result
        jmp main
nmi:
        rti

.segment "VECTORS"
        .word nmi, reset, nmi
