; Type 0 at its largest: a 52 KB image ending at 0xFFFF starts at 0x3000,
; below the cartridge window. Each block starts with a marker; the cartridge
; reads the four, then writes over the first and reads it again: ROM there,
; not the console's RAM.
.include "a7800.inc"
.include "testcard.inc"

A78_HEADER "KORVAXEON LINEAR 52K AT 3000", 53248, 0, 0

.segment "LOW"
        .byte '3'
.segment "BANK0"
        .byte '4'
.segment "BANK1"
        .byte '8'
.segment "SIG"
        .byte 'C'

.segment "RODATA"
title:  .byte "TYPE 0  LINEAR 52K AT 3000", 0
info:   .byte "RUNS FROM C000", 0
want:   .byte "348C3", 0

.segment "CODE"
reset:
        TC_START title, want
        PRINT 1, 0, info
main:
        jsr tc_frame
        lda $3000
        sta RESULT
        lda $4000
        sta RESULT+1
        lda $8000
        sta RESULT+2
        lda $C000
        sta RESULT+3
        lda #'X'
        sta $3000
        lda $3000
        sta RESULT+4
        lda #0
        sta RESULT+5
        jsr tc_show_result
        jmp main
nmi:
        rti

.segment "VECTORS"
        .word nmi, reset, nmi
