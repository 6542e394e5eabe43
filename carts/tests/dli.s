; A display-list interrupt on every line: 244 one-line zones from the first
; DMA line on, each with its interrupt bit, all showing an empty list. The
; handler counts the interrupts and puts the count into the background
; colour, so every row of the picture is one colour value above the row
; before. At each vertical blank the frame's count goes to RESULT (16 bits,
; low byte first).
.include "a7800.inc"
.include "testcard.inc"

A78_HEADER "KORVAXEON DLI EVERY LINE", 32768, 0, 0

count = $50             ; interrupts in this frame, 2 bytes
ZONES = 244             ; lines 16 to 259, one more than DMA reaches

.segment "RODATA"
dl_empty:
        .byte 0, 0
dll:
.repeat ZONES
        .byte ZONE_DLI, >dl_empty, <dl_empty
.endrep

.segment "CODE"
reset:
        KX_INIT
        lda #>dll
        sta DPPH
        lda #<dll
        sta DPPL
main:
        WAIT_VBLANK
        lda #CTRL_160
        sta CTRL
        lda count
        sta RESULT
        lda count+1
        sta RESULT+1
        lda #0
        sta count
        sta count+1
        inc FRAMES
        bne main
        inc FRAMES+1
        jmp main

nmi:
        pha
        inc count
        bne :+
        inc count+1
:       lda count
        sta BACKGRND
        pla
        rti

.segment "VECTORS"
        .word nmi, reset, nmi
