; SuperGame at its largest, 512 KB in 32 banks, from a version-4 header
; (mapper 1) whose old type word is switched off (0xFFFF). Each bank starts
; with its letter, "0"-"9" then "A"-"V"; each frame the cartridge selects
; every bank in turn by writing its number to 0x8000 and reads the window,
; then reads the fixed bank at 0xC000.
.include "header.inc"
.include "a7800.inc"
.include "testcard.inc"

A78_HEADER_V "KORVAXEON SUPERGAME 512K", 524288, 4, $FF, $FF, 0, 1, 0, 0, 0

.repeat 31, n
.segment .sprintf("BANK%d", n)
        .byte .strat("0123456789ABCDEFGHIJKLMNOPQRSTUV", n)
.endrep
.segment "SIG"
        .byte 'V'

.segment "RODATA"
title:  .byte "SUPERGAME 32 BANKS", 0
want:   .byte "0123456789ABCDEFGHIJKLMNOPQRSTUVV", 0

.segment "CODE"
reset:
        KX_INIT
        jsr tc_setup
        PRINT 0, 0, title
        jsr tc_labels
main:
        jsr tc_frame
        ldy #0
:       sty $8000
        lda $8000
        sta RESULT,y
        iny
        cpy #32
        bne :-
        lda $C000
        sta RESULT,y
        lda #0
        sta RESULT+1,y
        jsr tc_show_result
        jmp main
nmi:
        rti

.segment "VECTORS"
        .word nmi, reset, nmi
