; A heavy frame, laid out as today's homebrew tools lay out their busiest
; screens: a full-screen 160A bitmap drawn as objects in every zone, 86
; sprites moving over it, each one two objects in two zones (the zone it
; starts in and the one below, with holey DMA hiding the rest of its pages),
; a text scroller in indirect mode under the bitmap, and tracker music on a
; POKEY at 0x0450, as the header says.
;
; The screen, from the top of DMA:
;   10 blank lines
;   13 bitmap zones of 16 lines (208 lines, the picture's top to row 207):
;      in each, BG_OBJECTS objects of BG_WIDTH bytes side by side cover the
;      160 pixels, then the bottoms of the sprites from the band above, then
;      the tops of this band's sprites
;    4 blank lines; the scroller's zone entry asks for the display-list
;      interrupt, which switches Maria to 320A and the font's pages
;   16 lines of scroller, 42 characters of double-height 320A text in two
;      objects
;   blank lines to the end of DMA
;
; Sprite i moves in band i mod 12: its top lies in zone i mod 12, 0 to 15
; lines down, its bottom in the zone below. It bobs up and down with its
; band and bounces from side to side. No zone holds more than 15 sprite
; objects, so even a zone's last line, which also reads the next zone
; entry, ends its DMA in time (394 of the 396 clocks it has left), and
; every sprite shows whole. The positions go into the lists in the vertical
; blank, the next ones are worked out while Maria draws.
;
; What the tests look at: FRAMES ($2280, 16 bits, low byte first) counts the
; frames the main loop has finished; SPRITE_X ($1D00) holds each sprite's
; position and band_top ($60) each band's first page, both for the frame
; to come.
.include "a7800.inc"
.include "header.inc"
.include "font.inc"

A78_HEADER_V "KORVAXEON HEAVY FRAME", 49152, 3, $00, $40, 0, 0, 0, 0, 0

; The POKEY the header places at 0x0450.
POKEY      = $0450
P_AUDF1    = POKEY + $00
P_AUDC1    = POKEY + $01
P_AUDF2    = POKEY + $02
P_AUDC2    = POKEY + $03
P_AUDF3    = POKEY + $04
P_AUDC3    = POKEY + $05
P_AUDF4    = POKEY + $06
P_AUDC4    = POKEY + $07
P_AUDCTL   = POKEY + $08
P_SKCTL    = POKEY + $0F

ZONES      = 13        ; bitmap zones of 16 lines
BANDS      = ZONES - 1 ; sprite bands: band b spans zones b and b + 1
SPRITES    = 86
BG_OBJECTS = 8         ; bitmap objects in each zone
BG_WIDTH   = 40 / BG_OBJECTS
BG_BYTES   = 4 * BG_OBJECTS
SPRITE_WIDTH = 2       ; 8 pixels of 160A
SPRITE_LIMIT = 152     ; leftmost positions 0 to 152
DL_BASE    = $1800     ; zone z's display list at DL_BASE + DL_STRIDE z
DL_STRIDE  = 96
SCROLL_DL  = DL_BASE + ZONES * DL_STRIDE
SCROLL_CHARS = 21      ; characters in each of the scroller's two objects
SPRITE_X   = $1D00     ; per sprite: leftmost position
SPRITE_DX  = $1D80     ; per sprite: 1 moving right, $FF moving left
FRAMES     = $2280

; Zero page.
fine       = $41       ; the scroller's position within a character, 0-3
scrolled   = $42       ; characters scrolled, 0 to MESSAGE_LENGTH - 1
m_tick     = $43       ; frames to the next row of the tune
m_row      = $44       ; row of the pattern, 0-15
m_order    = $45       ; place in the order list
m_lead     = $46       ; each voice's volume
m_bass     = $47
m_drum     = $48
m_chord    = $49       ; the arpeggio's root note, bit 7 set for a minor chord
m_step     = $4A       ; the arpeggio's note, 0-2
m_pattern  = $4C       ; 2 bytes: the current pattern
band_top   = $60       ; per band: the page its sprites' tops start at
band_bottom = $70      ; per band: the same for their bottoms, 16 pages lower

; Sprite number b + BANDS k is the k-th of band b. Every band holds
; SPRITES / BANDS of them, and the first and the last band one more each
; (86 = 12 x 7 + 2): no two bands of the larger count meet in a zone. So
; not every number below SLOTS is a sprite. BAND_SIZE b sets count to band
; b's size (none outside the bands); COUNT_BANDS b sets above to band
; b - 1's and here to band b's.
SLOTS = BANDS * (SPRITES / BANDS + 1)
.assert SPRITES .mod BANDS = 2, error, "the bands' sizes are worked out for two bands of the larger count"
.macro BAND_SIZE b
  count .set ((b) >= 0 .and (b) < BANDS) * (SPRITES / BANDS + ((b) = 0 .or (b) = BANDS - 1))
.endmacro
.macro COUNT_BANDS b
  BAND_SIZE (b) - 1
  above .set count
  BAND_SIZE b
  here .set count
.endmacro
count .set 0
top .set 0
bottom .set 0
above .set 0
here .set 0

; The bitmap: 160 x 208 pixels of nested diamonds, every pixel colour 1 to 3
; (none shows the background). Pixel columns are half as tall as they are
; wide on the screen, hence the doubled x distance.
.macro BITMAP_BYTE c
  .local value
  value .set 0
  .repeat 4, i
    distance .set 2 * (4 * (c) + i - 80)
    .if distance < 0
      distance .set -distance
    .endif
    distance .set distance + bitmap_dy
    value .set value << 2 | (distance / 9 .mod 3 + 1)
  .endrep
        .byte value
.endmacro
distance .set 0

; The sprites' four shapes, 8 pixels by 16 rows: a ball, a diamond, a ring
; and a cross. X2 and Y2 are twice the distance from the middle.
.macro SPRITE_PIXEL n, r, c
  .local X2, Y2, AX, AY, D2, M
  X2 = 2 * (c) - 7
  Y2 = 2 * (r) - 15
  D2 = 4 * X2 * X2 + Y2 * Y2
  AX = X2 * (1 - 2 * (X2 < 0))
  AY = Y2 * (1 - 2 * (Y2 < 0))
  M = 2 * AX + AY
  .if n = 0
    pixel .set (D2 <= 230) * (1 + (D2 < 150) + (4 * (X2 + 3) * (X2 + 3) + (Y2 + 5) * (Y2 + 5) < 60))
  .elseif n = 1
    pixel .set (M <= 16) * (1 + (M < 11) + (M < 5))
  .elseif n = 2
    pixel .set (D2 <= 230 .and D2 >= 110) * 2 + (D2 < 30) * 3
  .else
    pixel .set (AX <= 1 .or AY <= 3) * (1 + (AX <= 1) + (AX <= 1 .and AY <= 3))
  .endif
.endmacro
.macro SPRITE_BYTE n, r, half
  .local value
  value .set 0
  .repeat 4, i
    SPRITE_PIXEL n, r, 4 * (half) + i
    value .set value << 2 | pixel
  .endrep
        .byte value
.endmacro
pixel .set 0
SHAPES = 4

; 0x4000-0x6FFF: the bitmap, six zones side by side in each 16-page block.
; Maria reads line k of a zone (from the top) at page 15 - k of the block.
BITMAP = $4000
.segment "BANK0"
bitmap:
.assert bitmap = BITMAP, error, "the bitmap is not where the lists look for it"
.repeat (ZONES + 5) / 6, block
  .repeat 16, p
    .repeat 6, slot
      .if block * 6 + slot < ZONES
        bitmap_dy .set (block * 6 + slot) * 16 + 15 - p - ZONES * 8
        .if bitmap_dy < 0
          bitmap_dy .set -bitmap_dy
        .endif
        .repeat 40, c
          BITMAP_BYTE c
        .endrep
      .else
        .res 40, 0
      .endif
    .endrep
        .res 16, 0
  .endrep
.endrep

; 0x8000-0xBFFF: the double-height font in 0x8000-0x8FFF, the sprite shapes
; in 0xA000-0xAFFF, bottom row first, with 0xFF in the pages on either side.
; Bit 12 of those addresses is set, so in the holey zones they read as
; nothing: only the part of a sprite object that lies in the shape's own
; pages shows.
.segment "BANK1"
font:
        TALL_FONT_PAGES
        .res $1000, $FF
sprite_pages:
.repeat 16, p
  .repeat SHAPES, n
        SPRITE_BYTE n, 15 - p, 0
        SPRITE_BYTE n, 15 - p, 1
  .endrep
        .res 256 - 2 * SHAPES, 0
.endrep
        .res $1000, $FF

.segment "RODATA"
dl_empty:
        .byte 0, 0
dll:
        .byte 9, >dl_empty, <dl_empty
.repeat ZONES, z
        .byte ZONE_HOLEY16 | 15, >(DL_BASE + z * DL_STRIDE), <(DL_BASE + z * DL_STRIDE)
.endrep
        .byte 3, >dl_empty, <dl_empty
        .byte ZONE_DLI | 15, >SCROLL_DL, <SCROLL_DL
.repeat 3
        .byte 15, >dl_empty, <dl_empty
.endrep

; The bob of a band's sprite over 32 frames: 0 to 15 lines down.
bob_lines:
        .byte 8, 9, 10, 12, 13, 14, 14, 15, 15, 15, 14, 14, 13, 12, 10, 9
        .byte 8, 6, 5, 3, 2, 1, 1, 0, 0, 0, 1, 1, 2, 3, 5, 6

; Sprite i starts at position start_x and moves right on odd i.
start_x:
.repeat SLOTS, i
        .byte 1 + (i * 37) .mod (SPRITE_LIMIT - 1)
.endrep

message:
        .byte "    KORVAXEON HEAVY FRAME: A FULL-SCREEN BITMAP OF OBJECTS IN EVERY ZONE, "
        .byte "86 SPRITES ACROSS TWO ZONES EACH, THIS SCROLLER AND FOUR VOICES OF POKEY "
        .byte "MUSIC AT 0450.   "
MESSAGE_LENGTH = * - message
        .byte "    KORVAXEON HEAVY FRAME: A FULL-SCREE"
        .byte "N BITMAP"
.assert * - message >= MESSAGE_LENGTH + 2 * SCROLL_CHARS, error, "the message's repeat is too short"
.assert MESSAGE_LENGTH < 256, error, "the message is too long to count in a byte"

; The tune: four patterns of 16 rows, a row every SPEED frames. Each row:
; lead note, bass note, chord root (bit 7: minor; 0 keeps the chord), drum
; (the noise's AUDF: high values a kick, middling a snare, low a hat). Notes
; count semitones from C3 = 1; 0 is none.
SPEED = 7
A3 = 10
C3 = 1
F3 = 6
G3 = 8
MINOR = $80
KICK = 200
SNARE = 30
HAT = 2
.macro BAR b, chord, n0, n1, n2, n3, n4, n5, n6, n7
        .byte n0, b, chord, KICK,  n1, 0, 0, HAT,  n2, b + 12, 0, HAT,  n3, 0, 0, HAT
        .byte n4, b, 0, SNARE,     n5, 0, 0, HAT,  n6, b + 12, 0, HAT,  n7, 0, 0, HAT
.endmacro
patterns:
        BAR A3, MINOR | A3, 22, 0, 25, 0, 29, 0, 27, 25
        BAR A3, 0,          24, 0, 22, 0, 20, 0, 22, 0
        BAR F3, F3,         18, 0, 22, 0, 25, 0, 22, 0
        BAR F3, 0,          20, 0, 18, 0, 17, 0, 18, 0
        BAR C3 + 12, C3 + 12, 29, 0, 32, 0, 29, 0, 25, 0
        BAR C3 + 12, 0,     27, 0, 29, 0, 20, 0, 25, 0
        BAR G3, G3,         27, 0, 24, 0, 20, 0, 24, 0
        BAR G3, 0,          27, 0, 25, 24, 22, 0, 20, 0
PATTERNS = 4
order:
        .byte 0, 1, 2, 3, 0, 1, 3, 2
ORDER_LENGTH = * - order
pattern_lo:
.repeat PATTERNS, n
        .byte <(patterns + 64 * n)
.endrep
pattern_hi:
.repeat PATTERNS, n
        .byte >(patterns + 64 * n)
.endrep
; AUDF for notes C3 to B5 at the 64 kHz clock.
note_audf:
        .byte 243, 230, 217, 204, 193, 182, 172, 162, 153, 144, 136, 128
        .byte 121, 114, 108, 102, 96, 91, 85, 81, 76, 72, 68, 64
        .byte 60, 57, 53, 50, 47, 45, 42, 40, 37, 35, 33, 31
; The arpeggio's steps in semitones: major and minor.
chord_major:    .byte 0, 4, 7
chord_minor:    .byte 0, 3, 7

; The colours: bitmap palettes 0-3 in three shades of a hue, sprite
; palettes 4-7 bright with white highlights.
colours:
        .byte $84, $88, $8C,  $34, $38, $3C,  $C4, $C8, $CC,  $54, $58, $5C
        .byte $F6, $FA, $0F,  $46, $4A, $0F,  $96, $9A, $0F,  $E6, $EA, $0F
BITMAP_P0C2 = $88
TEXT_COLOUR = $0F

.segment "CODE"
reset:
        KX_INIT
        jsr set_colours
        jsr build_lists
        jsr music_init
        lda #>dll
        sta DPPH
        lda #<dll
        sta DPPL
main:
        WAIT_VBLANK
        lda #CTRL_160
        sta CTRL
        lda #BITMAP_P0C2
        sta P0C2
        jsr commit_sprites
        jsr scroll
        jsr music_frame
        jsr move_sprites
        inc FRAMES
        bne main
        inc FRAMES+1
        jmp main

set_colours:
        lda #0
        sta BACKGRND
        ldx #0
        ldy #0
@next:  lda colours,y
        sta P0C1,x
        inx
        txa
        and #3
        cmp #3
        bne :+
        inx                     ; skip the background's mirrors at 0x24, 0x28 ...
:       iny
        cpy #24
        bne @next
        rts

; Every zone's list: the bitmap's objects, then a header for each sprite
; bottom and top (bytes 2 and 3 are written every frame), and the scroller's.
; The cleared RAM after each list ends it.
build_lists:
.repeat ZONES, z
  .repeat BG_OBJECTS, o
    ; where the object's bytes of the zone's last line are
    at .set BITMAP + (z / 6) * $1000 + (z .mod 6) * 40 + o * BG_WIDTH
        lda #<at
        sta DL_BASE + z * DL_STRIDE + 4 * o
        lda #((o + z) .mod 4) << 5 | (32 - BG_WIDTH)
        sta DL_BASE + z * DL_STRIDE + 4 * o + 1
        lda #>at
        sta DL_BASE + z * DL_STRIDE + 4 * o + 2
        lda #o * BG_WIDTH * 4
        sta DL_BASE + z * DL_STRIDE + 4 * o + 3
  .endrep
  COUNT_BANDS z
  .repeat above + here, k
    .if k < above
      i .set z - 1 + BANDS * k
    .else
      i .set z + BANDS * (k - above)
    .endif
        lda #<(sprite_pages + 2 * ((i .mod BANDS + i / BANDS) .mod SHAPES))
        sta DL_BASE + z * DL_STRIDE + BG_BYTES + 4 * k
        lda #(4 + (i .mod BANDS + 3 * (i / BANDS)) .mod 4) << 5 | (32 - SPRITE_WIDTH)
        sta DL_BASE + z * DL_STRIDE + BG_BYTES + 4 * k + 1
  .endrep
.endrep
        ldx #SLOTS - 1
:       lda start_x,x
        sta SPRITE_X,x
        txa
        and #1
        asl
        sbc #0                  ; carry clear from the shift: odd 1, even $FF
        sta SPRITE_DX,x
        dex
        bpl :-
        lda #<message
        sta SCROLL_DL
        lda #<(message + SCROLL_CHARS)
        sta SCROLL_DL + 5
        lda #HEADER_INDIRECT
        sta SCROLL_DL + 1
        sta SCROLL_DL + 6
        lda #>message
        sta SCROLL_DL + 2
        lda #>(message + SCROLL_CHARS)
        sta SCROLL_DL + 7
        lda #32 - SCROLL_CHARS  ; palette 0
        sta SCROLL_DL + 3
        sta SCROLL_DL + 8
        lda #4 * SCROLL_CHARS
        sta SCROLL_DL + 9
        rts

; The next frame's positions, worked out while Maria draws this one: each
; sprite bounces between 0 and SPRITE_LIMIT, and each band bobs, a quarter
; turn behind the band above.
move_sprites:
        ldx #SLOTS - 1
@next:  lda SPRITE_X,x
        clc
        adc SPRITE_DX,x
        sta SPRITE_X,x
        beq @turn
        cmp #SPRITE_LIMIT
        bne @moved
@turn:  lda SPRITE_DX,x
        eor #$FE
        sta SPRITE_DX,x
@moved: dex
        bpl @next
        ldx #BANDS - 1
@band:  txa
        asl
        asl
        asl                     ; 8 frames a band
        adc FRAMES              ; carry clear from the shifts
        and #31
        tay
        lda bob_lines,y
        adc #>sprite_pages      ; carry clear: bob_lines holds 0-15
        sta band_top,x
        sbc #16 - 1             ; carry clear: 16 pages up
        sta band_bottom,x
        dex
        bpl @band
        rts

; The positions move_sprites worked out go into the lists in the vertical
; blank, before Maria reads the first zone, so no sprite is ever drawn half
; at one position and half at the next.
commit_sprites:
.repeat BANDS, b
  COUNT_BANDS b
  top .set DL_BASE + b * DL_STRIDE + BG_BYTES + 4 * above
  bottom .set DL_BASE + (b + 1) * DL_STRIDE + BG_BYTES
        lda band_top + b
  .repeat here, k
        sta top + 4 * k + 2
  .endrep
        lda band_bottom + b
  .repeat here, k
        sta bottom + 4 * k + 2
  .endrep
  .repeat here, k
        lda SPRITE_X + b + BANDS * k
        sta top + 4 * k + 3
        sta bottom + 4 * k + 3
  .endrep
.endrep
        rts

; The scroller moves a position (two pixels of 320A) each frame, a
; character every four.
scroll:
        ldx fine
        inx
        cpx #4
        bne @fine
        ldx #0
        ldy scrolled
        iny
        cpy #MESSAGE_LENGTH
        bne :+
        ldy #0
:       sty scrolled
@fine:  stx fine
        txa
        eor #$FF
        clc
        adc #1                  ; -fine
        sta SCROLL_DL + 4
        clc
        adc #4 * SCROLL_CHARS
        sta SCROLL_DL + 9
        lda scrolled
        clc
        adc #<message
        sta SCROLL_DL
        lda #>message
        adc #0
        sta SCROLL_DL + 2
        lda SCROLL_DL
        clc
        adc #SCROLL_CHARS
        sta SCROLL_DL + 5
        lda SCROLL_DL + 2
        adc #0
        sta SCROLL_DL + 7
        rts

; The POKEY out of its initialisation state, every voice silent, the
; 64 kHz clock; the first row plays on the first frame.
music_init:
        lda #0
        ldx #$0F
:       sta POKEY,x
        dex
        bpl :-
        lda #3
        sta P_SKCTL
        lda #0
        sta P_AUDCTL
        rts

; A frame of the tune: the next row when its time has come, then each
; voice's envelope. The lead decays to a held level, the bass and the drum
; die away, the chord steps through its three notes every frame.
music_frame:
        dec m_tick
        bpl @voices
        lda #SPEED - 1
        sta m_tick
        jsr music_row
@voices:
        lda m_lead
        cmp #4
        bcc :+
        lda FRAMES
        lsr
        bcc :+
        dec m_lead
:       lda m_lead
        ora #$A0                ; pure tone
        sta P_AUDC1
        lda m_bass
        beq :+
        dec m_bass
:       ora #$A0
        sta P_AUDC2
        lda m_drum
        sec
        sbc #2
        bcs :+
        lda #0
:       sta m_drum
        ora #$80                ; noise
        sta P_AUDC4
        ldx m_step
        inx
        cpx #3
        bne :+
        ldx #0
:       stx m_step
        lda m_chord
        bmi @minor
        clc
        adc chord_major,x
        bne @chord
@minor: and #$7F
        clc
        adc chord_minor,x
@chord: tax
        lda note_audf - 1,x
        sta P_AUDF3
        lda #$A5
        sta P_AUDC3
        rts

music_row:
        ldx m_order
        ldy order,x
        lda pattern_lo,y
        sta m_pattern
        lda pattern_hi,y
        sta m_pattern+1
        lda m_row
        asl
        asl
        tay
        lda (m_pattern),y       ; lead
        beq :+
        tax
        lda note_audf - 1,x
        sta P_AUDF1
        lda #10
        sta m_lead
:       iny
        lda (m_pattern),y       ; bass
        beq :+
        tax
        lda note_audf - 1,x
        sta P_AUDF2
        lda #12
        sta m_bass
:       iny
        lda (m_pattern),y       ; chord
        beq :+
        sta m_chord
:       iny
        lda (m_pattern),y       ; drum
        beq @next
        sta P_AUDF4
        ldx #12
        cmp #KICK
        bcs :+
        ldx #10
        cmp #SNARE
        bcs :+
        ldx #5
:       stx m_drum
@next:  ldx m_row
        inx
        cpx #16
        bne :+
        ldx #0
        ldy m_order
        iny
        cpy #ORDER_LENGTH
        bne @order
        ldy #0
@order: sty m_order
:       stx m_row
        rts

; The scroller's interrupt, at the end of the blank lines above it: its
; characters are 320A glyphs of the font, in white.
nmi:
        pha
        lda #CTRL_320AC
        sta CTRL
        lda #>font
        sta CHARBASE
        lda #TEXT_COLOUR
        sta P0C2
        pla
        rti

; The font is in the second block, at double height; the layout's fixed
; block keeps nothing else.
.segment "FONT"
.segment "SIG"

.segment "VECTORS"
        .word nmi, reset, nmi
