; Bank sets as 7800basic builds them for its larger games: two 128 KB
; SuperGame images (the processor's, then Maria's), halt-banked RAM at 0x4000
; and a POKEY at 0x0450 (cart-type word 0x6042). The one program is linked
; twice, its font at 0xF000 for the processor and at 0xD000 for Maria; it
; points CHARBASE at 0xD000, so its text shows only when Maria reads her own
; image. The cartridge reads every bank through the window, writes the RAM
; through 0xC000-0xFFFF and reads it at 0x4000, and looks for the POKEY
; (pokeyfound.inc): 'P' found, 'N' none.
.include "a7800.inc"
.include "testcard.inc"
.include "header.inc"

A78_HEADER_V "KORVAXEON BANK SETS SUPERGAME", 262144, 3, $60, $42, 0, 0, 0, 0, 0

MARIA_FONT = $D000
POKEY_BASE = $0450

.repeat 7, n
.segment .sprintf("BANK%d", n)
        .byte '0' + n
.endrep
.segment "SIG"
        .byte '7'

.segment "RODATA"
title:  .byte "BANK SETS  SUPERGAME HRAM 0450", 0
want:   .byte "01234567HRP", 0

.segment "CODE"
reset:
        TC_START title, want
        lda #>MARIA_FONT
        sta CHARBASE
main:
        jsr tc_frame
        TC_READ_BANKS 7
        lda #'H'
        sta $C123
        lda #'R'
        sta $FFF0
        lda $4123
        sta RESULT+8
        lda $7FF0
        sta RESULT+9
        jsr detect
        sta RESULT+10
        lda #0
        sta RESULT+11
        jsr tc_show_result
        jmp main

.include "pokeyfound.inc"

.segment "CODE"
nmi:
        rti

.segment "VECTORS"
        .word nmi, reset, nmi
