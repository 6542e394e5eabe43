; A YM2151 voice through a timeline of what sound drivers do: from frame 0
; a sine at key code 0x4A fraction 0 (A, 440 Hz on a 3.579545 MHz chip);
; from frame 60 fraction 32 (half a semitone up); from frame 120 the LFO's
; phase modulation on it (triangle, PMD 127, PMS 7); at frame 180 key off,
; and the fastest release leaves silence.
.include "a7800.inc"
.include "testcard.inc"
.include "ym2151.inc"

A78_HEADER_SOUND "KORVAXEON YM2151 TONE", $08, 0, 0

stage = $E0

.segment "RODATA"
title:  .byte "YM2151 TONE, FRACTION, LFO", 0

.segment "CODE"
reset:
        KX_INIT
        jsr ym_sine
        lda #0
        sta stage
        jsr tc_setup
        PRINT 0, 0, title
main:
        jsr tc_frame
        lda stage
        bne :+
        lda FRAMES
        cmp #60
        bne main
        YM $30, 32 << 2     ; key fraction 32
        inc stage
        jmp main
:       cmp #1
        bne :+
        lda FRAMES
        cmp #120
        bne main
        YM $18, $C0         ; LFO frequency
        YM $1B, $02         ; triangle
        YM $19, $FF         ; PMD 127
        YM $38, $70         ; channel 0: PMS 7
        inc stage
        jmp main
:       cmp #2
        bne main
        lda FRAMES
        cmp #180
        bne main
        YM $08, $00         ; key off
        inc stage
        jmp main

nmi:
irq:
        rti

.segment "VECTORS"
        .word nmi, reset, irq
