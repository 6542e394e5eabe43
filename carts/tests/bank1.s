; Type 1: 128 KB, bank 7 fixed at 0xC000, a write of a value below 9 anywhere
; in 0x8000-0xBFFF selects the bank seen there. Every bank starts with its
; number. Each frame the cartridge selects banks 0 to 8 in turn (8 lies past
; the image and changes nothing), reads the window after each, then the fixed
; bank.
.include "a7800.inc"
.include "testcard.inc"

A78_HEADER "KORVAXEON TYPE 1 BANKED", 131072, 0, 2

.repeat 7, n
.segment .sprintf("BANK%d", n)
        .byte '0' + n
.endrep
.segment "SIG"
        .byte '7'

.segment "RODATA"
title:  .byte "TYPE 1  16K BANKS AT 8000", 0
info:   .byte "RUNS FROM BANK 7 AT C000", 0
want:   .byte "0123456777", 0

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
        sta $BFF7,y         ; the window's last bytes: any address selects
        lda $8000
        sta RESULT,y
        iny
        cpy #9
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
