; Today's common 128 KB layout (cart-type word 0x0046): SuperGame banks,
; 16 KB of RAM at 0x4000 and a POKEY at 0x0450. The cartridge reads every
; bank through the window, stores three letters across the RAM and reads
; them back, then looks for the POKEY (pokeyfound.inc): 'P' found, 'N' none.
.include "a7800.inc"
.include "testcard.inc"
.include "header.inc"

A78_HEADER_V "KORVAXEON SUPERGAME RAM POKEY", 131072, 3, $00, $46, 0, 0, 0, 0, 0

POKEY_BASE = $0450

.repeat 7, n
.segment .sprintf("BANK%d", n)
        .byte '0' + n
.endrep
.segment "SIG"
        .byte '7'

.segment "RODATA"
title:  .byte "0046  BANKS RAM POKEY AT 0450", 0
want:   .byte "01234567RAMP", 0

.segment "CODE"
reset:
        TC_START title, want
main:
        jsr tc_frame
        TC_READ_BANKS 7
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
        jsr detect
        sta RESULT+11
        lda #0
        sta RESULT+12
        jsr tc_show_result
        jmp main

.include "pokeyfound.inc"

.segment "CODE"
nmi:
        rti

.segment "VECTORS"
        .word nmi, reset, nmi
