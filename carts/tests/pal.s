; A PAL cartridge (TV byte 1) that measures the console's frame with WSYNC:
; the lines with MSTAT clear (Maria's DMA lines) and the lines of vertical
; blank, counted line by line and published at each blank's start. The whole
; picture is background colour $1A under DMA-on empty zones.
;   RESULT    DMA lines, 16 bits, low byte first
;   RESULT+2  vertical-blank lines
.include "a7800.inc"
.include "testcard.inc"

A78_HEADER "KORVAXEON PAL FRAME", 32768, 0, 0, , , 1

dma_lines   = $50       ; 2 bytes
blank_lines = $52

.segment "RODATA"
dl_empty:
        .byte 0, 0
dll:
.repeat 20
        .byte 15, >dl_empty, <dl_empty      ; 16-line zones, 320 lines
.endrep

.segment "CODE"
reset:
        KX_INIT
        lda #$1A
        sta BACKGRND
        KX_SHOW dll, CTRL_160
frame:  lda #0
        sta dma_lines
        sta dma_lines+1
        sta blank_lines
        ; One pass a line: each starts just after the WSYNC that ended the last.
@blank: sta WSYNC
        inc blank_lines
        bit MSTAT
        bmi @blank
@dma:   sta WSYNC
        inc dma_lines
        bne :+
        inc dma_lines+1
:       bit MSTAT
        bpl @dma
        lda dma_lines
        sta RESULT
        lda dma_lines+1
        sta RESULT+1
        lda blank_lines
        sta RESULT+2
        inc FRAMES
        bne frame
        inc FRAMES+1
        jmp frame

nmi:
        rti

.segment "VECTORS"
        .word nmi, reset, nmi
