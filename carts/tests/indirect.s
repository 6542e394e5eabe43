; Indirect (character) mode. Three 8-line zones:
;   1. one-byte characters, 160A, palette 1: the list 1 2 3 4 0 5
;   2. two-byte characters (CTRL bit 4), 160A, palette 2: the list 1 3 6
;   3. the font, 320A: "INDIRECT MODE"
; The character set of zones 1 and 2 sits at 0xA000: page 0xA0 + k holds the
; byte of every character for the line whose zone offset is k. Page 0 is
; blank. Character 5 alternates with the offset: 0x55 on odd pages, 0xAA on
; even ones, so its rows show colour 1 and colour 2 in turn.
; Colour register 0x20 + i holds i x 8 + 4 (see modes.s), so a row of the
; picture names the registers it was drawn from.
.include "a7800.inc"
.include "testcard.inc"

A78_HEADER "KORVAXEON INDIRECT MODE", 32768, 0, 0

dli_index = $50

.segment "GFX"
chars:
.repeat 8, k
  .if k = 0
        .res 256, 0
  .else
        .byte $00, $55, $AA, $FF, $1B
    .if k .mod 2
        .byte $55
    .else
        .byte $AA
    .endif
        .byte $E4, $00
        .res 248, 0
  .endif
.endrep

.segment "RODATA"
list1:  .byte 1, 2, 3, 4, 0, 5
list2:  .byte 1, 3, 6
label:  .byte "INDIRECT MODE"

dl_empty:
        .byte 0, 0
dl_narrow:
        .byte <list1, HEADER_INDIRECT, >list1, (1 << 5) | (32 - 6), 0
        .byte 0, 0
dl_wide:
        .byte <list2, HEADER_INDIRECT, >list2, (2 << 5) | (32 - 3), 0
        .byte 0, 0
dl_label:
        .byte <label, HEADER_INDIRECT, >label, 32 - 13, 16
        .byte 0, 0

dll:
        .byte 15, >dl_empty, <dl_empty                  ; 16-31
        .byte 7, >dl_narrow, <dl_narrow                 ; 32-39  rows 17-24
        .byte ZONE_DLI | 7, >dl_wide, <dl_wide          ; 40-47  rows 25-32
        .byte ZONE_DLI | 7, >dl_label, <dl_label        ; 48-55  rows 33-40
.repeat 14
        .byte 15, >dl_empty, <dl_empty
.endrep

; Interrupt n: CTRL and CHARBASE for the zone that follows.
dli_ctrl:       .byte CTRL_160 | CTRL_WIDE_CHARS, CTRL_320AC
dli_charbase:   .byte >chars, >tc_font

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
        lda #>chars
        sta CHARBASE
        inc FRAMES
        bne main
        inc FRAMES+1
        jmp main

nmi:
        pha
        txa
        pha
        ldx dli_index
        cpx #2
        bcs :+
        lda dli_ctrl,x
        sta CTRL
        lda dli_charbase,x
        sta CHARBASE
        inc dli_index
:       pla
        tax
        pla
        rti

.include "colours.inc"

.segment "VECTORS"
        .word nmi, reset, nmi
