; A game that asks for the High Score Cartridge (save-device byte bit 0):
; it looks for the cartridge's ROM as the homebrew high-score code does
; (0x3900 reads 0xC6 and 0x3904 reads 0xFE), then counts its runs in the
; battery RAM at 0x17F0. RESULT "HSC" and the count as a digit, or "NO HSC".
.include "header.inc"
.include "a7800.inc"
.include "testcard.inc"

A78_HEADER_V "KORVAXEON HIGH SCORE COUNT", 32768, 3, $00, $00, 1, 0, 0, 0, 0

RUNS = $17F0

.segment "RODATA"
title:  .byte "HIGH SCORE CARTRIDGE RUNS", 0
found:  .byte "HSC", 0
absent: .byte "NO HSC", 0

.segment "CODE"
reset:
        KX_INIT
        jsr tc_setup
        PRINT 0, 0, title
        lda $3900
        cmp #$C6
        bne none
        lda $3904
        cmp #$FE
        bne none
        inc RUNS
        ldx #2
:       lda found,x
        sta RESULT,x
        dex
        bpl :-
        lda RUNS
        clc
        adc #'0'
        sta RESULT+3
        lda #0
        sta RESULT+4
        jmp main
none:
        ldx #6
:       lda absent,x
        sta RESULT,x
        dex
        bpl :-
main:
        jsr tc_frame
        jmp main
nmi:
        rti

.segment "VECTORS"
        .word nmi, reset, nmi
