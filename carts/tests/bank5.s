; Type 5: 64 KB; bank 0 or 1 in the window at 0x4000, the rest fixed at
; 0x8000-0xFFFF. Only a write of 1 or 2 to exactly 0x8000 selects (bank
; value - 1). Each frame: read the window as the last frame left it (bank 0),
; select bank 1, try two writes that must not switch (3 to 0x8000, 1 to
; 0x8001), select bank 0 again, then read the two fixed blocks.
.include "a7800.inc"
.include "testcard.inc"

A78_HEADER "KORVAXEON TYPE 5 LOW WINDOW", 65536, 1, 0

.segment "BANK0"
        .byte '0'
.segment "BANK1"
        .byte '1'
.segment "SIG"
        .byte '2'
.segment "SIG2"
        .byte '3'

.segment "RODATA"
title:  .byte "TYPE 5  BANK 0/1 AT 4000", 0
info:   .byte "SELECTED BY 1/2 AT 8000", 0
want:   .byte "0111023", 0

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
        lda #2
        sta $8000
        lda $4000
        sta RESULT+1
        lda #3
        sta $8000
        lda $4000
        sta RESULT+2
        lda #1
        sta $8001
        lda $4000
        sta RESULT+3
        lda #1
        sta $8000
        lda $4000
        sta RESULT+4
        lda $8000
        sta RESULT+5
        lda $C000
        sta RESULT+6
        lda #0
        sta RESULT+7
        jsr tc_show_result
        jmp main
nmi:
        rti

.segment "VECTORS"
        .word nmi, reset, nmi
