; A keypad in the left port, scanned as programs do: each row driven low in
; turn through SWCHA's outputs, the columns read on INPT0, INPT1 and INPT4.
; RESULT: "KEY k", k the last key found in the scan or "-"; VALUES: that
; character.
.include "a7800.inc"
.include "testcard.inc"
.include "readout.inc"

A78_HEADER "KORVAXEON KEYPAD", 32768, 0, 0, 7, 1

row     = $50
key     = $51
first   = $52               ; index of the row's first key

.segment "RODATA"
title:   .byte "KEYPAD IN THE LEFT PORT", 0
label:   .byte "KEY ", 0
rows:    .byte $E0, $D0, $B0, $70
keys:    .byte "123456789*0#"

.segment "CODE"
reset:
        DEVICE_CART_START title
main:
        jsr tc_frame
        jsr scan
        ldy #0
        PUT_TEXT label
        lda key
        sta VALUES
        jsr put_char
        jsr end_result
        jmp main

scan:
        lda #'-'
        sta key
        lda #$F0
        sta CTLSWA
        lda #0
        sta row
        sta first
@row:   ldx row
        lda rows,x
        sta SWCHA
        nop
        nop
        ldx first
        lda INPT0
        bmi :+
        lda keys,x
        sta key
:       lda INPT1
        bmi :+
        lda keys+1,x
        sta key
:       lda INPT4
        bmi :+
        lda keys+2,x
        sta key
:       inx
        inx
        inx
        stx first
        inc row
        lda row
        cmp #4
        bne @row
        lda #0
        sta CTLSWA
        rts

nmi:
        rti

.segment "VECTORS"
        .word nmi, reset, nmi
