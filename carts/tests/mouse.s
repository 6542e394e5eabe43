; An ST mouse in the left port, decoded as programs do: SWCHA sampled in a
; tight loop, each axis's quadrature pair ([bit 5, bit 4] for X, [bit 7,
; bit 6] for Y) stepped through a table, the count kept in 8 bits. At every
; vertical blank RESULT shows "X=xx Y=yy B=b" (b: bit 0 the left button on
; INPT4, bit 1 the right one on INPT1, set while pressed); VALUES: x, y, b.
.include "a7800.inc"
.include "testcard.inc"
.include "readout.inc"

A78_HEADER "KORVAXEON MOUSE", 32768, 0, 0, 8, 1

mouse_x = $50
mouse_y = $51
old_x   = $52               ; the last pair, times 4
old_y   = $53
blank   = $54               ; MSTAT bit 7 at the last sample
pair    = $55

.segment "RODATA"
title:  .byte "ST MOUSE IN THE LEFT PORT", 0
x_label: .byte "X=", 0
y_label: .byte " Y=", 0
b_label: .byte " B=", 0
; Steps for old pair x 4 + new pair: +1 along 00, 10, 11, 01.
steps:  .byte 0, $FF, 1, 0,  1, 0, 0, $FF,  $FF, 0, 0, 1,  0, 1, $FF, 0

.segment "CODE"
reset:
        DEVICE_CART_START title
        lda #CTRL_320AC
        sta CTRL
        jsr sample
        lda #0
        sta mouse_x
        sta mouse_y
main:
        jsr sample
        lda MSTAT
        and #$80
        cmp blank
        sta blank
        beq main
        cmp #$80
        bne main
        jsr show            ; once, as the vertical blank starts
        jmp main

sample:
        lda SWCHA
        lsr
        lsr
        lsr
        lsr
        pha
        and #$03
        sta pair
        ora old_x
        tax
        lda steps,x
        clc
        adc mouse_x
        sta mouse_x
        lda pair
        asl
        asl
        sta old_x
        pla
        lsr
        lsr
        sta pair
        ora old_y
        tax
        lda steps,x
        clc
        adc mouse_y
        sta mouse_y
        lda pair
        asl
        asl
        sta old_y
        rts

show:
        inc FRAMES
        bne :+
        inc FRAMES+1
:       ldy #0
        PUT_TEXT x_label
        lda mouse_x
        sta VALUES
        jsr put_hex
        PUT_TEXT y_label
        lda mouse_y
        sta VALUES+1
        jsr put_hex
        PUT_TEXT b_label
        lda #0
        bit INPT4
        bmi :+
        ora #1
:       bit INPT1
        bmi :+
        ora #2
:       sta VALUES+2
        jsr put_hex
        jmp end_result

nmi:
        rti

.segment "VECTORS"
        .word nmi, reset, nmi
