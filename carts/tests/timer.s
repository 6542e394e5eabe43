; The interval timer read the way timing-bound programs read it: at the start
; of every line (just after a WSYNC) the program reads INTIM, files it, and
; starts the one-cycle timer again from 255. Between two readings lie the
; line's WSYNC wait and Maria's DMA, both counted in Maria clocks, and the
; zones alternate between an empty list and one object so the DMA differs
; from line to line. A count that slips by one cycle anywhere, a clock of a
; held processor lost, shows as a different byte in the table.
;   READINGS  the readings, one a line, filed at READINGS + a line index that
;             runs on from frame to frame
;   FRAMES    frames counted at the vertical blanks, 16 bits
.include "a7800.inc"
.include "testcard.inc"

A78_HEADER "KORVAXEON TIMER READINGS", 32768, 0, 0

READINGS = $2300
TIM1T    = $0294
INTIM    = $0284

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
        .byte 0, >dl_empty, <dl_empty
        .byte 0, >dl_object, <dl_object
.endrep

.segment "CODE"
reset:
        KX_INIT
        KX_SHOW dll, CTRL_160
        ldy #0
line:   jsr read_line
        bpl line
        inc FRAMES              ; the vertical blank: the same, counted once
        bne :+
        inc FRAMES+1
:       jsr read_line
        bmi :-
        jmp line

; One line's reading, filed, and the timer started again; N is MSTAT's bit 7.
read_line:
        sta WSYNC
        lda INTIM
        sta READINGS,y
        lda #$FF
        sta TIM1T
        iny
        bit MSTAT
        rts

nmi:
        rti

.segment "VECTORS"
        .word nmi, reset, nmi
