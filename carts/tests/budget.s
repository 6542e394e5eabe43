; The processor's time on each line, counted by the processor itself. Every
; DMA line ends a one-line zone whose successor carries the interrupt bit, so
; an interrupt arrives once a line, just after Maria's DMA lets the processor
; go. Between two interrupts the main loop counts its passes (11 cycles each);
; the handler files the count under the interrupt's number. Zones alternate
; between an empty list and one object of 32 ROM bytes, so the counts of odd
; and even lines differ by what the object's DMA takes from the processor.
;   PASSES    the count of interrupt k at PASSES + k, k from 0 (line 16)
;   FRAMES    frames counted at the vertical blanks, 16 bits
.include "a7800.inc"
.include "testcard.inc"

A78_HEADER "KORVAXEON LINE BUDGET", 32768, 0, 0

PASSES = $2300
count  = $50
index  = $51

.segment "GFX"
object: .res 32, $55

.segment "RODATA"
dl_empty:
        .byte 0, 0
dl_object:
        .byte <object, HEADER_DIRECT, >object, 0, 0     ; 32 bytes at position 0
        .byte 0, 0
dll:
.repeat 122
        .byte ZONE_DLI, >dl_empty, <dl_empty
        .byte ZONE_DLI, >dl_object, <dl_object
.endrep

.segment "CODE"
reset:
        KX_INIT
        KX_SHOW dll, CTRL_160
loop:   inc count           ; 5 cycles
        bit MSTAT           ; 3
        bpl loop            ; 3
        lda #0              ; vertical blank: the next frame files from 0
        sta index
        inc FRAMES
        bne :+
        inc FRAMES+1
:       bit MSTAT
        bmi :-
        jmp loop

nmi:
        pha
        txa
        pha
        ldx index
        lda count
        sta PASSES,x
        lda #0
        sta count
        inc index
        pla
        tax
        pla
        rti

.segment "VECTORS"
        .word nmi, reset, nmi
