; Bank sets: two 48 KB images, the processor's first, Maria's second (type
; word bit 13). The one program is linked twice: for the processor with its
; font at 0xF000, for Maria with it at 0xD000, where the processor's image
; has nothing. The program points CHARBASE at 0xD000, so its text shows only
; when Maria reads her own image, and it reads 0xD141 (a lit row of "A" in
; Maria's font) to prove it reads its own: RESULT "CPU".
.include "header.inc"
.include "a7800.inc"
.include "testcard.inc"

A78_HEADER_V "KORVAXEON BANK SETS 2X48K", 98304, 3, $20, $00, 0, 0, 0, 0, 0

MARIA_FONT = $D000

.segment "BANK0"
        .byte '0'
.segment "BANK1"
        .byte '1'
.segment "SIG"
        .byte '2'

.segment "RODATA"
title:  .byte "BANK SETS  TWO 48K IMAGES", 0
mine:   .byte "CPU", 0
theirs: .byte "MARIA", 0

.segment "CODE"
reset:
        KX_INIT
        jsr tc_setup
        lda #>MARIA_FONT
        sta CHARBASE
        PRINT 0, 0, title
        ldx #0
        lda MARIA_FONT + $141
        beq :+
        ldx #mine_end - mine
:       ldy #0
:       lda mine,x
        sta RESULT,y
        beq main
        inx
        iny
        bne :-
main:
        jsr tc_frame
        jmp main
nmi:
        rti
mine_end = theirs

.segment "VECTORS"
        .word nmi, reset, nmi
