; Paddles in both ports, read as the usual routine does: release the pot
; dump, poll all four inputs for 170 counts of the 64-cycle timer noting the
; count while each is still low, ground them again. RESULT: the four readings
; (counts until the input turned high) and SWCHA in hexadecimal; VALUES: the
; same five bytes.
.include "a7800.inc"
.include "testcard.inc"
.include "readout.inc"

A78_HEADER "KORVAXEON PADDLES", 32768, 0, 0, 3, 3

TIM64T  = $0296
INTIM   = $0284
WINDOW  = 170
count   = $50
RAW     = VALUES + 8        ; the counts while polling

.segment "RODATA"
title:  .byte "PADDLES 0-3 AND THEIR BUTTONS", 0

.segment "CODE"
reset:
        DEVICE_CART_START title
main:
        jsr tc_frame
        jsr read_paddles
        ldy #0
        ldx #0
:       stx $51
        sec
        lda #WINDOW
        sbc RAW,x
        sta VALUES,x
        jsr put_hex
        lda #' '
        jsr put_char
        ldx $51
        inx
        cpx #4
        bne :-
        lda SWCHA
        sta VALUES+4
        jsr put_hex
        jsr end_result
        jmp main

read_paddles:
        ldx #3
        lda #WINDOW
:       sta RAW,x
        dex
        bpl :-
        lda #$06            ; dump off; bits 1-2 set leave an unlocked INPTCTRL alone
        sta VBLANK
        lda #WINDOW
        sta TIM64T
@poll:  lda INTIM
        sta count
        ldx #3
@input: lda INPT0,x
        bmi :+
        lda count
        sta RAW,x
:       dex
        bpl @input
        lda count
        cmp #2
        bcs @poll
        lda #$86            ; ground the pots again
        sta VBLANK
        rts

nmi:
        rti

.segment "VECTORS"
        .word nmi, reset, nmi
