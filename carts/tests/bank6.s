; Type 6: 128 KB; a write to any address 0xFF80-0xFFFF selects bank
; (address & 7) for the window at 0xA000, whatever the value. The last 32 KB
; also sit in four fixed 8 KB pieces: 0x4000 (signature X), 0x6000 (the start
; of bank 6), 0x8000 (signature Y) and 0xE000 (the start of bank 7, the code).
.include "a7800.inc"
.include "testcard.inc"

A78_HEADER "KORVAXEON TYPE 6 HIGH SELECT", 131072, 2, 0

.repeat 7, n
.segment .sprintf("BANK%d", n)
        .byte '0' + n
.endrep
.segment "BANK6B"
        .byte 'X'
.segment "SIG"
        .byte '7'
.segment "BANK7B"
        .byte 'Y'

.segment "RODATA"
title:  .byte "TYPE 6  BANKS AT A000", 0
info:   .byte "SELECTED BY WRITES TO FF80-FFFF", 0
want:   .byte "0012345673X6Y7", 0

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
        lda $A000
        sta RESULT
        ldx #0
:       lda #7              ; the value written does not choose the bank
        sta $FF80,x
        lda $A000
        sta RESULT+1,x
        inx
        cpx #8
        bne :-
        sta $FF8B           ; only the address's low three bits count
        lda $A000
        sta RESULT+9
        lda $4000
        sta RESULT+10
        lda $6000
        sta RESULT+11
        lda $8000
        sta RESULT+12
        lda $E000
        sta RESULT+13
        lda #0
        sta RESULT+14
        sta $FF80           ; bank 0 again for the next frame's first read
        jsr tc_show_result
        jmp main
nmi:
        rti

.segment "VECTORS"
        .word nmi, reset, nmi
