; A cartridge that asks for the XM module (header byte 63 bit 0) with its
; YM2151 and its POKEY at 0x0450. Until frame 60 the control register at
; 0x0470 is 0: the program looks for the POKEY and plays the YM2151's sine
; (ym2151.inc), which nothing answers. Then it writes 0x90 (YM2151 and
; POKEY on) and does both again. RESULT: the two detections, N for no
; POKEY and P for one.
POKEY_BASE = $0450
.include "a7800.inc"
.include "testcard.inc"
.include "ym2151.inc"

A78_HEADER_SOUND "KORVAXEON XM YM2151 POKEY", $0A, 0, 1

.segment "RODATA"
title:  .byte "XM CONTROL: YM2151 AND POKEY", 0

.segment "CODE"
reset:
        KX_INIT
        lda #0
        sta XM_CONTROL
        jsr ym_sine
        ldx #0
        jsr detect
        jsr tc_setup
        PRINT 0, 0, title
:       jsr tc_frame
        lda FRAMES
        cmp #60
        bne :-
        lda #$90
        sta XM_CONTROL
        jsr ym_sine
        ldx #1
        jsr detect
main:
        jsr tc_frame
        jmp main

; RESULT,x = 'P' when a POKEY answers at POKEY_BASE, else 'N': with every
; register 0 RANDOM reads 0xFF; after SKCTL = 3 it moves.
detect:
        lda #0
        ldy #$0F
:       sta POKEY_BASE,y
        dey
        bpl :-
        lda POKEY_BASE + $0A
        cmp #$FF
        bne absent
        lda #3
        sta POKEY_BASE + $0F
        ldy #4
:       lda POKEY_BASE + $0A
        cmp #$FF
        bne present
        dey
        bne :-
absent: lda #'N'
        sta RESULT,x
        rts
present:
        lda #'P'
        sta RESULT,x
        rts

nmi:
irq:
        rti

.segment "VECTORS"
        .word nmi, reset, irq
