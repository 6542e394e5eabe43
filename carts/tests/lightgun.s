; A light gun in the left port, read as light-gun games do: the picture
; flashed white, then from the first picture line on one WSYNC a line and a
; tight poll of INPT4 along it, until the sensor pulls it low. RESULT:
; "X=xx Y=yy T=t": the poll count into the line and the line count of the
; first hit (FF FF: none this frame), and the trigger (1 while pulled, pin 1
; low). VALUES: x, y, t.
.include "a7800.inc"
.include "testcard.inc"
.include "readout.inc"

A78_HEADER "KORVAXEON LIGHT GUN", 32768, 0, 0, 2, 1

WHITE   = $0F
POLLS   = 7                 ; the polls that fit in a line after WSYNC
hit_x   = $50
hit_y   = $51

.segment "RODATA"
title:   .byte "LIGHT GUN IN THE LEFT PORT", 0
x_label: .byte "X=", 0
y_label: .byte " Y=", 0
t_label: .byte " T=", 0

.segment "CODE"
reset:
        DEVICE_CART_START title
        lda #WHITE
        sta BACKGRND
main:
        jsr tc_frame
        jsr show
:       bit MSTAT           ; the picture starts
        bmi :-
        jsr find_beam
        jmp main

find_beam:
        lda #$FF
        sta hit_x
        sta hit_y
        ldy #0
@line:  sta WSYNC
        ldx #0
@poll:  lda INPT4
        bpl @hit
        inx
        cpx #POLLS
        bne @poll
        iny
        bit MSTAT
        bpl @line
        rts
@hit:   stx hit_x
        sty hit_y
        rts

show:
        ldy #0
        PUT_TEXT x_label
        lda hit_x
        sta VALUES
        jsr put_hex
        PUT_TEXT y_label
        lda hit_y
        sta VALUES+1
        jsr put_hex
        PUT_TEXT t_label
        lda SWCHA
        and #$10
        eor #$10
        lsr
        lsr
        lsr
        lsr
        sta VALUES+2
        jsr put_digit
        jmp end_result

nmi:
        rti

.segment "VECTORS"
        .word nmi, reset, nmi
