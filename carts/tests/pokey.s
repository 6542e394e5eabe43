; A cartridge with a POKEY (header type low byte bit 0): a steady square wave
; on POKEY channel 1, AUDF1 = 9 from the 64 kHz base, volume 8. The TIA
; stays silent.
.include "a7800.inc"
.include "testcard.inc"

A78_HEADER "KORVAXEON POKEY TONE", 32768, 0, 1

.segment "RODATA"
title:  .byte "POKEY AT 4000", 0
info:   .byte "CHANNEL 1: PURE TONE, AUDF1 9", 0
found:  .byte "POKEY", 0

.segment "CODE"
reset:
        KX_INIT
        lda #0
        sta POKEY_AUDCTL    ; 64 kHz base, 17-bit noise, no joined channels
        lda #3
        sta POKEY_SKCTL     ; out of its initial state
        lda #9
        sta POKEY_AUDF1
        lda #$A8            ; pure tone, no polynomial, volume 8
        sta POKEY_AUDC1
        jsr tc_setup
        PRINT 0, 0, title
        PRINT 1, 0, info
        ldx #5
:       lda found,x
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
