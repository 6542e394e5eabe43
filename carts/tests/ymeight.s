; Every channel of the YM2151 playing at once, the heaviest load a tracker
; puts on the chip: eight voices of connection 4 (two modulator-carrier
; pairs) with M1's feedback, all 32 slots keyed on and sustained, the LFO's
; triangle modulating pitch and level of every channel, and channel 7's C2
; as noise. For the sound's cost per frame.
.include "a7800.inc"
.include "testcard.inc"
.include "ym2151.inc"

A78_HEADER_SOUND "KORVAXEON YM2151 EIGHT", $08, 0, 0

; YMC base, value: register base + the channel in Y.
.macro YMC base, value
        tya
        clc
        adc #base
        ldx #value
        jsr ym_write
.endmacro

.segment "RODATA"
title:  .byte "YM2151 EIGHT CHANNELS", 0

.segment "CODE"
reset:
        KX_INIT
        YM $18, $C0         ; LFO frequency
        YM $1B, $02         ; triangle
        YM $19, $FF         ; PMD 127
        YM $19, $7F         ; AMD 127
        YM $0F, $90         ; noise on channel 7's C2, frequency 16
        ldy #0
voice:
        YMC $20, $FC        ; R and L on, feedback 7, connection 4
        tya
        clc
        adc #$28
        pha
        tya
        ora #$40            ; key code: octave 4, a note a channel
        tax
        pla
        jsr ym_write
        YMC $30, $00
        YMC $38, $73        ; PMS 7, AMS 3
        YMC $40, $02        ; M1: MUL 2
        YMC $48, $01        ; M2
        YMC $50, $03        ; C1
        YMC $58, $01        ; C2
        YMC $60, $20        ; total levels: modulators at 24 dB, carriers loud
        YMC $68, $20
        YMC $70, $08
        YMC $78, $08
        YMC $80, $1F        ; attack 31
        YMC $88, $1F
        YMC $90, $1F
        YMC $98, $1F
        YMC $A0, $80        ; amplitude modulation on, no first decay
        YMC $A8, $80
        YMC $B0, $80
        YMC $B8, $80
        YMC $C0, $00        ; no second decay
        YMC $C8, $00
        YMC $D0, $00
        YMC $D8, $00
        YMC $E0, $0F        ; D1L 0, fastest release
        YMC $E8, $0F
        YMC $F0, $0F
        YMC $F8, $0F
        tya
        ora #$78            ; key on all four slots
        tax
        lda #$08
        jsr ym_write
        iny
        cpy #8
        beq :+
        jmp voice
:       jsr tc_setup
        PRINT 0, 0, title
main:
        jsr tc_frame
        jmp main

nmi:
irq:
        rti

.segment "VECTORS"
        .word nmi, reset, irq
