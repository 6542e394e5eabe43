; Every graphics mode, one 8-line band each, then kangaroo mode and holey DMA.
; Each band's display-list interrupt sets CTRL (read mode, kangaroo) for it;
; the write mode comes from its 5-byte headers. Band n is on lines 32 + 8n to
; 39 + 8n, FrameBuffer rows 17 + 8n to 23 + 8n, its last row blank.
; Colour register 0x20 + i holds i x 8 + 4, so every pixel names the register
; that drew it.
;
;   band  mode      objects (palette, position: graphics bytes)
;   0     160A      2, 0: 1B E4       then a 4-byte header 3, 16: 1B
;   1     160B      5, 0: C3 9E
;   2     320A      1, 0: A5 0F
;   3     320B      4, 0: 96 3C
;   4     320C      6, 0: A6 5F
;   5     320D      3, 0: 9C 41
;   6     160A, kangaroo: 1, 0: FF FF  then 2, 2: 1B (its transparent
;                   first pixel clears what lies below)
;   7     160A, holey DMA (bit 12): 1, 0: FF FF from 0xA000; 2, 0: two bytes
;                   from 0x9000, a hole, drawing nothing; 2, 8: 55 from 0xA000
;   8     as 7 with kangaroo mode: the hole clears what lies below
.include "a7800.inc"
.include "testcard.inc"

A78_HEADER "KORVAXEON GRAPHICS MODES", 32768, 0, 0

dli_index = $50
BANDS = 9

; Graphics pages 0xA1-0xA7 hold the bands' bytes; page 0xA0 (the last line
; of every band) is blank.
.segment "GFX"
gfx:
.repeat 8, k
  .if k = 0
        .res 256, 0
  .else
        .byte $1B, $E4, $1B, $00    ; 0x00 band 0
        .byte $C3, $9E              ; 0x04 band 1
        .byte $A5, $0F              ; 0x06 band 2
        .byte $96, $3C              ; 0x08 band 3
        .byte $A6, $5F              ; 0x0A band 4
        .byte $9C, $41              ; 0x0C band 5
        .byte $FF, $FF              ; 0x0E bands 6-8: solid
        .byte $1B                   ; 0x10 band 6: over the solid
        .byte $55                   ; 0x11 bands 7-8: beside it
        .res 256 - $12, 0
  .endif
.endrep

; Bit 12 is set in these addresses: in a holey zone they are never fetched.
; Were they, their bytes would draw colour 1 over the solid object.
.segment "HOLE"
hole:
        .res 8 * 256, $55

.segment "RODATA"
.macro direct addr, mode, palette, width, position
        .byte <(addr), HEADER_DIRECT | (mode), >(addr), ((palette) << 5) | (32 - (width)), position
.endmacro
W0 = 0
W1 = HEADER_WRITE1

dl_empty:
        .byte 0, 0
dl_band0:
        direct gfx + $00, W0, 2, 2, 0
        .byte <(gfx + $02), (3 << 5) | (32 - 1), >(gfx + $02), 16
        .byte 0, 0
dl_band1:
        direct gfx + $04, W1, 5, 2, 0
        .byte 0, 0
dl_band2:
        direct gfx + $06, W0, 1, 2, 0
        .byte 0, 0
dl_band3:
        direct gfx + $08, W1, 4, 2, 0
        .byte 0, 0
dl_band4:
        direct gfx + $0A, W1, 6, 2, 0
        .byte 0, 0
dl_band5:
        direct gfx + $0C, W0, 3, 2, 0
        .byte 0, 0
dl_kangaroo:
        direct gfx + $0E, W0, 1, 2, 0
        direct gfx + $10, W0, 2, 1, 2
        .byte 0, 0
dl_holey:
        direct gfx + $0E, W0, 1, 2, 0
        direct hole, W0, 2, 2, 0
        direct gfx + $11, W0, 2, 1, 8
        .byte 0, 0

dll:
        .byte 15, >dl_empty, <dl_empty                          ; 16-31
        .byte ZONE_DLI | 7, >dl_band0, <dl_band0                ; 32-39
        .byte ZONE_DLI | 7, >dl_band1, <dl_band1
        .byte ZONE_DLI | 7, >dl_band2, <dl_band2
        .byte ZONE_DLI | 7, >dl_band3, <dl_band3
        .byte ZONE_DLI | 7, >dl_band4, <dl_band4
        .byte ZONE_DLI | 7, >dl_band5, <dl_band5
        .byte ZONE_DLI | 7, >dl_kangaroo, <dl_kangaroo
        .byte ZONE_DLI | ZONE_HOLEY16 | 7, >dl_holey, <dl_holey
        .byte ZONE_DLI | ZONE_HOLEY16 | 7, >dl_holey, <dl_holey  ; 96-103
.repeat 11
        .byte 15, >dl_empty, <dl_empty
.endrep

; CTRL for each band, set by the interrupt of its zone entry, which Maria
; raises at the end of the blank last line of the zone before.
band_ctrl:
        .byte CTRL_160, CTRL_160, CTRL_320AC, CTRL_320BD, CTRL_320AC, CTRL_320BD
        .byte CTRL_160 | CTRL_KANGAROO, CTRL_160, CTRL_160 | CTRL_KANGAROO

.segment "CODE"
reset:
        KX_INIT
        jsr set_colours
        lda #>dll
        sta DPPH
        lda #<dll
        sta DPPL
main:
        WAIT_VBLANK
        lda #0
        sta dli_index
        lda #CTRL_160
        sta CTRL
        inc FRAMES
        bne main
        inc FRAMES+1
        jmp main

nmi:
        pha
        txa
        pha
        ldx dli_index
        cpx #BANDS
        bcs :+
        lda band_ctrl,x
        sta CTRL
        inc dli_index
:       pla
        tax
        pla
        rti

.include "colours.inc"

.segment "VECTORS"
        .word nmi, reset, nmi
