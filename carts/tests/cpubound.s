; A processor-bound cartridge: Maria's DMA stays off, and the processor
; computes the CRC-16 (CCITT, polynomial 0x1021) of a 1 KB buffer over and
; over, one bit at a time, as a checksum routine of a game's save data does:
; zero-page shifts (read-modify-write), the bytes read through a zero-page
; pointer (indirect-indexed), and the pointer itself stepped with INC.
; After each pass the buffer's first byte takes the CRC's low byte, so every
; pass reads new data.
;
; The same source assembles (ca65 -D SIM65) into a program for cc65's sim65,
; for measuring an emulated console's processor against a bare 6502 on the
; same loop: there it runs SIM65_PASSES passes and returns the last CRC's low
; byte as its exit status.
;
; What the tests look at: PASSES ($2280, 16 bits, low byte first) counts the
; finished passes, CRC ($2282, low byte first) is the last pass's CRC.
.include "a7800.inc"

BUFFER_PAGES = 4
SIM65_PASSES = 2000

.ifdef SIM65
.export _main
.segment "ZEROPAGE"
crc:    .res 2
data:   .res 2          ; the byte being read, through (data),y
bits:   .res 1          ; bits of the byte still to shift in
.segment "BSS"
buffer: .res 256 * BUFFER_PAGES
passes: .res 2
result: .res 2
.else
A78_HEADER "KORVAXEON CPU-BOUND CRC", 32768, 0, 0
crc     = $40
data    = $42
bits    = $44
buffer  = $1800
passes  = $2280
result  = $2282
.endif

.segment "CODE"
.ifdef SIM65
_main:
        jsr fill
@pass:  jsr crc_buffer
        lda passes
        cmp #<SIM65_PASSES
        bne @pass
        lda passes+1
        cmp #>SIM65_PASSES
        bne @pass
        lda result              ; the exit status
        ldx #0
        rts
.else
reset:
        KX_INIT                 ; leaves Maria's DMA off
        jsr fill
@pass:  jsr crc_buffer
        jmp @pass
nmi:
        rti
.endif

; Byte y of page p of the buffer = 7y + BUFFER_PAGES - p, a pattern with
; every bit in play.
fill:
        lda #<buffer
        sta data
        lda #>buffer
        sta data+1
        ldx #BUFFER_PAGES
        ldy #0
@byte:  tya
        asl
        asl
        asl
        sty crc                 ; i x 8 - i
        sec
        sbc crc
        stx bits
        clc
        adc bits
        sta (data),y
        iny
        bne @byte
        inc data+1
        dex
        bne @byte
        rts

; One pass: the CRC of the buffer into result, its low byte into the
; buffer's first byte, and the pass counted.
crc_buffer:
        lda #$FF
        sta crc
        sta crc+1
        lda #<buffer
        sta data
        lda #>buffer
        sta data+1
        ldx #BUFFER_PAGES
        ldy #0
@byte:  lda (data),y
        eor crc+1
        sta crc+1
        lda #8
        sta bits
@bit:   asl crc
        rol crc+1
        bcc @next
        lda crc+1
        eor #$10
        sta crc+1
        lda crc
        eor #$21
        sta crc
@next:  dec bits
        bne @bit
        iny
        bne @byte
        inc data+1
        dex
        bne @byte
        lda crc
        sta result
        sta buffer
        lda crc+1
        sta result+1
        inc passes
        bne :+
        inc passes+1
:       rts

.ifndef SIM65
.segment "VECTORS"
        .word nmi, reset, nmi
.endif
