; A SNES pad through the SNES2Atari adapter in the left port and a Mega
; Drive pad through the Mega7800 in the right one, read with their clocked
; protocols. RESULT: "S=hhhh b M=pppppp": the SNES pad's 16 bits (first bit,
; B, at the top; 1 = line high), its 17th bit (0 when the adapter is there)
; and the Mega7800's six pairs of [pin 4, pin 3] as digits 0-3. VALUES: the
; SNES bits high and low byte, the 17th line (0x80 high), the six pairs.
.include "a7800.inc"
.include "testcard.inc"
.include "readout.inc"

A78_HEADER "KORVAXEON PADS", 32768, 0, 0, 11, 12

.segment "RODATA"
title:  .byte "SNES2ATARI LEFT, MEGA7800 RIGHT", 0

.segment "CODE"
reset:
        DEVICE_CART_START title
main:
        jsr tc_frame
        jsr read_snes
        jsr read_mega
        jsr show
        jmp main

; Latch, then 16 bits each sampled on INPT4 and clocked on pin 1, then a 17th.
read_snes:
        lda #$30
        sta CTLSWA
        sta SWCHA           ; latch and clock high
        nop
        nop
        nop
        nop
        nop
        nop
        nop
        lda #$00
        sta SWCHA
        ldx #16
@bit:   lda INPT4
        asl
        rol VALUES+1
        rol VALUES
        lda #$10
        sta SWCHA
        lda #$00
        sta SWCHA
        dex
        bne @bit
        lda INPT4
        and #$80
        sta VALUES+2
        lda #0
        sta CTLSWA
        rts

; Pins 1 and 2 low to start, then six reads, each followed by pin 2 high.
read_mega:
        lda #$03
        sta CTLSWA
        lda #$00
        sta SWCHA
        nop
        nop
        ldx #0
@read:  lda #$00
        sta SWCHA
        lda SWCHA
        and #$0C
        lsr
        lsr
        sta VALUES+3,x
        lda #$02
        sta SWCHA
        inx
        cpx #6
        bne @read
        lda #0
        sta CTLSWA
        rts

show:
        ldy #0
        lda #'S'
        jsr put_char
        lda #'='
        jsr put_char
        lda VALUES
        jsr put_hex
        lda VALUES+1
        jsr put_hex
        lda #' '
        jsr put_char
        lda VALUES+2
        asl
        lda #'0'
        adc #0
        jsr put_char
        lda #' '
        jsr put_char
        lda #'M'
        jsr put_char
        lda #'='
        jsr put_char
        ldx #0
:       stx $50
        lda VALUES+3,x
        jsr put_digit
        ldx $50
        inx
        cpx #6
        bne :-
        jmp end_result

nmi:
        rti

.segment "VECTORS"
        .word nmi, reset, nmi
