; A processor that stops for good: the main loop counts ten frames, then at the
; start of the next vertical blank starts a tone, the interval timer and a new
; background colour and runs a halting opcode. From then on only the reset
; restarts the processor, while the frame goes on around it: Maria keeps
; drawing the new background, the TIA keeps playing, the timer keeps counting.
; Every zone asks for a display-list interrupt, whose handler would paint the
; background another colour and count itself; after the halt it never runs.
.include "a7800.inc"
.include "testcard.inc"

A78_HEADER "KORVAXEON HALT", 32768, 0, 0

HALT_FRAME = 10
T1024T = $0297          ; the interval timer, counting in 1024-cycle steps
nmis = $2290            ; interrupts taken, 2 bytes
HALTED_COLOUR = $46
HANDLER_COLOUR = $0F

.segment "RODATA"
dl_empty:
        .byte 0, 0
dll:
.repeat 16
        .byte ZONE_DLI | 15, >dl_empty, <dl_empty
.endrep

.segment "CODE"
reset:
        KX_INIT
        lda #>dll
        sta DPPH
        lda #<dll
        sta DPPL
        lda #CTRL_160
        sta CTRL
main:
        WAIT_VBLANK
        inc FRAMES
        lda FRAMES
        cmp #HALT_FRAME
        bne main
        lda #4                  ; a pure tone on channel 0
        sta AUDC0
        lda #8
        sta AUDF0
        lda #15
        sta AUDV0
        lda #$FF
        sta T1024T
        lda #HALTED_COLOUR
        sta BACKGRND
halt:
        .byte $02
        ; Where a processor that did not halt would go on.
        lda #HANDLER_COLOUR
        sta BACKGRND
        jmp main

nmi:
        pha
        inc nmis
        bne :+
        inc nmis+1
:       lda #HANDLER_COLOUR
        sta BACKGRND
        pla
        rti

.segment "VECTORS"
        .word nmi, reset, nmi
