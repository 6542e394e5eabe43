; A busy frame: 86 sprites of 16x16 pixels in 160A, eight lanes of a
; 16-line zone each, twelve zones down the screen, every one of them moved
; each frame by a game-style loop that rewrites its display-list entry. A
; low TIA tone plays throughout.
;
; Each sprite keeps to its own 20-pixel lane, swinging 4 pixels to and fro,
; so no two ever overlap: every frame shows all 86 whole, 16 x 16 pixels of
; colours 1-3 of their palettes over a black background.
;
; What the tests look at: FRAMES ($2280, 16 bits, low byte first) counts the
; frames the main loop has seen; the sprites' lane positions are in STEP.
.include "a7800.inc"

A78_HEADER "KORVAXEON BUSY FRAME", 32768, 0, 0

SPRITES    = 86
LANES      = 8         ; sprites side by side in a zone
LANE_WIDTH = 20        ; 160 pixels / 8 lanes
LANE_SLACK = 4         ; the lane less the sprite's 16 pixels
ZONES      = 12        ; sprite zones of 16 lines
DL_BASE    = $1800     ; zone z's display list at DL_BASE + 64z
DL_STRIDE  = 64
STEP       = $1B00     ; per sprite: offset in its lane, 0 to LANE_SLACK
DIRECTION  = $1C00     ; per sprite: 0 moving right, 1 moving left
FRAMES     = $2280
ptr        = $50       ; 2 bytes

; Sprite i sits in zone i mod 12, lane i / 12.
.define ENTRY(i) (DL_BASE + ((i) .mod ZONES) * DL_STRIDE + ((i) / ZONES) * 4)

.segment "GFX"
; 16 pages, one per line of the zone: Maria reads line k (from the top) at
; offset 15 - k. Every 2-bit pixel is non-zero, so the whole 16 x 16 shows.
sprite_image:
.repeat 16, k
        .if k = 0 .or k = 15
        .byte $55, $55, $55, $55
        .elseif k = 1 .or k = 14
        .byte $5A, $AA, $AA, $A5
        .else
        .byte $6F, $FF, $FF, $F9
        .endif
        .res 252, 0
.endrep

.segment "RODATA"
dl_empty:
        .byte 0, 0
; Two blank zones above the sprites and two below (the last reaching past the
; end of DMA).
dll:
.repeat 2
        .byte $0F, >dl_empty, <dl_empty
.endrep
.repeat ZONES, z
        .byte $0F, >(DL_BASE + z * DL_STRIDE), <(DL_BASE + z * DL_STRIDE)
.endrep
.repeat 2
        .byte $0F, >dl_empty, <dl_empty
.endrep

entry_lo:
.repeat SPRITES, i
        .byte <ENTRY(i)
.endrep
entry_hi:
.repeat SPRITES, i
        .byte >ENTRY(i)
.endrep
lane_left:
.repeat SPRITES, i
        .byte (i / ZONES) * LANE_WIDTH
.endrep
; Header byte 1: palette i mod 8, width 4 bytes (two's complement in 5 bits).
palette_width:
.repeat SPRITES, i
        .byte ((i .mod 8) << 5) | ($20 - 4)
.endrep

.segment "CODE"
reset:
        KX_INIT
        jsr set_colours
        jsr build_lists
        lda #4                  ; a low buzz on TIA channel 0
        sta AUDC0
        lda #12
        sta AUDF0
        lda #6
        sta AUDV0
        lda #>dll
        sta DPPH
        lda #<dll
        sta DPPL
main:
        WAIT_VBLANK
        lda #CTRL_160
        sta CTRL
        jsr move_sprites
        inc FRAMES
        bne main
        inc FRAMES+1
        jmp main

; Background black; colour c of palette p is $12 + $10p + 3c, never black.
set_colours:
        lda #0
        sta BACKGRND
.repeat 8, p
  .repeat 3, c
        lda #$12 + $10 * p + 3 * c
        sta BACKGRND + 4 * p + c + 1
  .endrep
.endrep
        rts

; Every sprite's 4-byte header; the lists end at the cleared bytes after them.
build_lists:
        ldx #SPRITES - 1
@next:  jsr point_at_entry
        ldy #0
        lda #<sprite_image
        sta (ptr),y
        iny
        lda palette_width,x
        sta (ptr),y
        iny
        lda #>sprite_image
        sta (ptr),y
        txa
        and #3                  ; lanes start out of step
        sta STEP,x
        jsr place_sprite
        dex
        bpl @next
        rts

; One step for each sprite, turning at the ends of its lane.
move_sprites:
        ldx #SPRITES - 1
@next:  lda DIRECTION,x
        bne @left
        inc STEP,x
        lda STEP,x
        cmp #LANE_SLACK
        bne @place
        inc DIRECTION,x
        bne @place
@left:  dec STEP,x
        bne @place
        dec DIRECTION,x
@place: jsr point_at_entry
        jsr place_sprite
        dex
        bpl @next
        rts

; ptr = sprite X's display-list entry.
point_at_entry:
        lda entry_lo,x
        sta ptr
        lda entry_hi,x
        sta ptr+1
        rts

; Header byte 3 = lane start + step, for sprite X at ptr.
place_sprite:
        lda lane_left,x
        clc
        adc STEP,x
        ldy #3
        sta (ptr),y
        rts

nmi:
        rti

; No characters: the layout's font segment stays empty.
.segment "FONT"

.segment "VECTORS"
        .word nmi, reset, nmi
