; The SaveKey on the right port, through a bit-banged I2C driver: at start
; it reads the 4-byte record at 0x3000, counts it up (an erased record, 0xFF,
; becomes 0) and writes it back as [count, "K", "X", count EOR 0xFF], one byte
; a frame so that a run stopped early leaves the write unfinished, then reads
; it back. RESULT: "SAVEKEY OK", "MISMATCH" or "NO SAVEKEY" (the picture
; does not depend on what the file held). VALUES: the old record, the new
; one, the one read back.
.include "a7800.inc"
.include "testcard.inc"
.include "readout.inc"

A78_HEADER "KORVAXEON SAVEKEY", 32768, 0, 0, 1, 10

phase    = $50              ; 0 start, 1-4 the bytes sent, 5 stop, 6 read back, 7 done
i2c_byte = $51
RECORD   = $3000
OLD      = VALUES
NEW      = VALUES + 4
BACK     = VALUES + 8

.segment "RODATA"
title:    .byte "SAVEKEY RECORD AT 3000", 0
absent:   .byte "NO SAVEKEY", 0
mismatch: .byte "MISMATCH", 0
ok:       .byte "SAVEKEY OK", 0

.segment "CODE"
reset:
        DEVICE_CART_START title
main:
        jsr tc_frame
        jsr step
        jmp main

step:
        ldx phase
        beq begin
        cpx #5
        bcc send_next
        beq finish
        cpx #6
        beq verify
        rts

; Presence check, the old record, and the start of the write.
begin:
        jsr i2c_start
        lda #$A0
        jsr i2c_txbyte
        bcc present
        jsr i2c_stop
        ldy #0
        PUT_TEXT absent
        jsr end_result
        lda #7
        sta phase
        rts
present:
        jsr set_pointer_and_stop
        ldx #OLD - VALUES
        jsr read_record
        ldx OLD
        inx
        stx NEW
        lda #'K'
        sta NEW+1
        lda #'X'
        sta NEW+2
        txa
        eor #$FF
        sta NEW+3
        jsr i2c_start
        lda #$A0
        jsr i2c_txbyte
        jsr send_address
        inc phase
        rts

; One byte of the record each frame.
send_next:
        lda NEW-1,x
        jsr i2c_txbyte
        inc phase
        rts

finish:
        jsr i2c_stop
        inc phase
        rts

; A frame later (the write cycle is over): the record read back.
verify:
        jsr i2c_start
        lda #$A0
        jsr i2c_txbyte
        jsr set_pointer_and_stop
        ldx #BACK - VALUES
        jsr read_record
        ldx #3
:       lda NEW,x
        cmp BACK,x
        bne @bad
        dex
        bpl :-
        ldy #0
        PUT_TEXT ok
        jmp @done
@bad:   ldy #0
        PUT_TEXT mismatch
@done:  jsr end_result
        lda #7
        sta phase
        rts

; After the device address: the record's address, then a stop.
set_pointer_and_stop:
        jsr send_address
        jmp i2c_stop

send_address:
        lda #>RECORD
        jsr i2c_txbyte
        lda #<RECORD
        jmp i2c_txbyte

; Four bytes from the pointer into VALUES+X, as a current-address read.
read_record:
        stx i2c_byte+1
        jsr i2c_start
        lda #$A1
        jsr i2c_txbyte
        ldy #0
@next:  cpy #3                  ; carry set on the last byte: no acknowledge
        jsr i2c_rxbyte
        ldx i2c_byte+1
        sta VALUES,x
        inc i2c_byte+1
        iny
        cpy #4
        bne @next
        jmp i2c_stop

; The line primitives: SDA is bit 2, SCL bit 3 of SWCHA. SDA's latch stays
; 0; the direction bit pulls it low (1) or lets it go (0).
i2c_start:
        lda #$08
        sta SWCHA
        lda #$0C
        sta CTLSWA
        rts

i2c_stop:
        lda #$00
        sta SWCHA
        lda #$0C
        sta CTLSWA
        lda #$08
        sta SWCHA
        lda #$00
        sta CTLSWA
        rts

; A byte out, most significant bit first; carry clear when acknowledged.
i2c_txbyte:
        sta i2c_byte
        ldx #8
@bit:   lda #$00
        sta SWCHA
        asl i2c_byte
        lda #$08
        bcs :+
        lda #$0C
:       sta CTLSWA
        lda #$08
        sta SWCHA
        dex
        bne @bit
        jmp i2c_readbit         ; the acknowledge: 0 from the EEPROM

; A byte in; carry set on entry answers it with no acknowledge (the last byte).
i2c_rxbyte:
        php
        ldx #8
@bit:   jsr i2c_readbit
        rol i2c_byte
        dex
        bne @bit
        lda #$00
        sta SWCHA
        plp
        lda #$0C
        bcc :+
        lda #$08
:       sta CTLSWA
        lda #$08
        sta SWCHA
        lda i2c_byte
        rts

; One clock with SDA released; carry = the line while the clock is high.
i2c_readbit:
        lda #$00
        sta SWCHA
        lda #$08
        sta CTLSWA
        sta SWCHA
        lda SWCHA
        lsr
        lsr
        lsr
        rts

nmi:
        rti

.segment "VECTORS"
        .word nmi, reset, nmi
