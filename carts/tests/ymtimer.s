; The YM2151's timer A as a sound driver's clock, its interrupt wired by the
; header (byte 69 bit 2), beside COVOX (audio bit 4). Timer A at NA 464
; overflows every 64 x (1024 - 464) = 35840 chip clocks (99.88 Hz at
; 3.579545 MHz); each interrupt resets the flag and flips the DAC between
; 0x40 and 0xC0. The YM's voices stay silent. RESULT counts the
; interrupts, 16 bits.
.include "a7800.inc"
.include "testcard.inc"
.include "ym2151.inc"

A78_HEADER_SOUND "KORVAXEON YM2151 TIMER", $18, $04, 0

level = $E0

.segment "RODATA"
title:  .byte "YM2151 TIMER A IRQ, COVOX", 0

.segment "CODE"
reset:
        KX_INIT
        lda #$40
        sta level
        sta COVOX
        YM $10, 464 >> 2    ; NA high 8 bits
        YM $11, 464 & 3     ; NA low 2 bits
        YM $14, $15         ; reset flag A, IRQ A on, timer A running
        jsr tc_setup
        PRINT 0, 0, title
        cli
main:
        jsr tc_frame
        jmp main

irq:
        pha
        txa
        pha
        lda level
        eor #$80
        sta level
        sta COVOX
        inc RESULT
        bne :+
        inc RESULT+1
:       YM $14, $15         ; the flag reset, the timer left running
        pla
        tax
        pla
nmi:
        rti

.segment "VECTORS"
        .word nmi, reset, irq
