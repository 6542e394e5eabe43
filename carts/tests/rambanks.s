; SuperGame with two 16 KB RAM banks at 0x4000 (type word bit 5, version 3):
; bit 5 of the value written to 0x8000 chooses the RAM bank, bits 0-4 the
; ROM bank. The cartridge writes "A" into RAM bank 0 and "B" into bank 1
; at 0x4123 and 0x7FFF, then reads them back in the other order, and the
; ROM bank each write selected: RESULT "BBAA34".
.include "header.inc"
.include "a7800.inc"
.include "testcard.inc"

A78_HEADER_V "KORVAXEON RAM BANKS", 131072, 3, $00, $22, 0, 0, 0, 0, 0

.repeat 7, n
.segment .sprintf("BANK%d", n)
        .byte '0' + n
.endrep
.segment "SIG"
        .byte '7'

.segment "RODATA"
title:  .byte "SUPERGAME WITH TWO RAM BANKS", 0
want:   .byte "BBAA34", 0

.segment "CODE"
reset:
        KX_INIT
        jsr tc_setup
        PRINT 0, 0, title
        jsr tc_labels
        PRINT WANT_LINE, 5, want
main:
        jsr tc_frame
        lda #$00            ; RAM bank 0, ROM bank 0
        sta $8000
        lda #'A'
        sta $4123
        sta $7FFF
        lda #$21            ; RAM bank 1, ROM bank 1
        sta $8000
        lda #'B'
        sta $4123
        sta $7FFF
        lda #$23            ; RAM bank 1, ROM bank 3
        sta $8000
        lda $4123
        sta RESULT
        lda $7FFF
        sta RESULT+1
        lda $8000
        sta RESULT+4
        lda #$04            ; RAM bank 0, ROM bank 4
        sta $8000
        lda $4123
        sta RESULT+2
        lda $7FFF
        sta RESULT+3
        lda $8000
        sta RESULT+5
        lda #0
        sta RESULT+6
        jsr tc_show_result
        jmp main
nmi:
        rti

.segment "VECTORS"
        .word nmi, reset, nmi
