; The joysticks as programs read them: the left port in two-button mode, the
; right one in one-button mode (SWCHB bit 2 an output at 0, bit 4 at 1), and
; a write of 0 to SWCHA while its bits are inputs, which must change nothing.
; RESULT: INPT0 INPT1 INPT4 INPT2 INPT3 INPT5 SWCHA SWCHB in hexadecimal;
; VALUES: the same bytes.
.include "a7800.inc"
.include "testcard.inc"
.include "readout.inc"

A78_HEADER "KORVAXEON BUTTONS", 32768, 0, 0

.segment "RODATA"
title:   .byte "LEFT TWO BUTTONS, RIGHT ONE", 0
sources: .byte INPT0, INPT1, INPT4, INPT2, INPT3, INPT5

.segment "CODE"
reset:
        DEVICE_CART_START title
        lda #$14
        sta CTLSWB
        lda #$10
        sta SWCHB
        lda #0
        sta CTLSWA
main:
        jsr tc_frame
        lda #0
        sta SWCHA
        ldy #0
        ldx #0
:       stx $52
        lda sources,x
        sta $50
        lda #0
        sta $51
        ldx #0
        lda ($50,x)
        ldx $52
        sta VALUES,x
        jsr put_hex
        lda #' '
        jsr put_char
        ldx $52
        inx
        cpx #6
        bne :-
        lda SWCHA
        sta VALUES+6
        jsr put_hex
        lda #' '
        jsr put_char
        lda SWCHB
        sta VALUES+7
        jsr put_hex
        jsr end_result
        jmp main

nmi:
        rti

.segment "VECTORS"
        .word nmi, reset, nmi
