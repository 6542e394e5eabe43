; The default cartridge: the first thing a player sees after leaving the main
; menu, and a test card for the machine at the same time.
;
;   - "KORVAXEON" in double-height 320A text from the cartridge's own
;     character set (indirect mode), its colour cycling;
;   - the 256 colours as 16 bars of 16 luminances, one hue per bar, the
;     colour registers rewritten by a display-list interrupt at every bar;
;   - a sprite over the bars that the player 1 joystick moves, cut into the
;     8-line zones with holey DMA;
;   - a TIA tone while a fire button is held;
;   - the console switches: reset, select and pause light up while pressed,
;     the difficulty switches show A or B.
;
; It starts from the reset vector with nothing set up (with or without a boot
; ROM before it) and touches the display lists only in the vertical blank.
;
; Zero page, for the tests as much as for the program:
frame        = $40      ; 2 bytes, frames since start
sprite_x     = $42      ; 0-152, line-buffer position of the sprite's left edge
sprite_y     = $43      ; 0-120, lines below the top of the bars
switches     = $44      ; SWCHB as last read
buttons      = $45      ; bit 0: fire 1 (or the one-button fire), bit 1: fire 2
dli_index    = $46      ; display-list interrupts taken in this frame
title_colour = $47
sprite_zone  = $48      ; bar zone of the sprite's top row
ptr          = $4A      ; 2 bytes

.include "a7800.inc"
.include "font.inc"

A78_HEADER "KORVAXEON", 32768, 0, 0

SPRITE_X0     = 76
SPRITE_Y0     = 60
SPRITE_X_MAX  = 152     ; 160 positions less its width of 8
SPRITE_Y_MAX  = 120     ; 16 bars of 8 lines less its height of 8
SPRITE_COLOUR = $0F     ; colour 3 of palette 7: the bar interrupts leave it alone
TEXT_COLOUR   = $0C
LIT_COLOUR    = $1E     ; a switch while pressed

BARS_LINES    = 8       ; 7 lines of colour and a blank one
BAR_ZONES     = 16
BAR_DL_SIZE   = 38      ; 8 bar headers, the sprite's slot, the end marker
SLOT          = 32      ; offset of the sprite's 4-byte header in a bar list

BAR_DLS       = $1900   ; 16 bar display lists in RAM
STATUS_DL     = $1C00   ; the switch names, their palettes set every frame
DIFF_TEXT     = $1C20   ; "LEFT DIFF A   RIGHT DIFF A"
DIFF_LEFT     = DIFF_TEXT + 10
DIFF_RIGHT    = DIFF_TEXT + 25

; --------------------------------------------------------------------------
.segment "CODE"

reset:
        KX_INIT

        ; The bar lists: the same eight headers in each, an empty slot.
        ldx #BAR_ZONES - 1
@bars:  lda bar_dl_lo,x
        sta ptr
        lda bar_dl_hi,x
        sta ptr+1
        ldy #SLOT - 1
:       lda bar_headers,y
        sta (ptr),y
        dey
        bpl :-
        dex
        bpl @bars

        ldx #status_template_end - status_template - 1
:       lda status_template,x
        sta STATUS_DL,x
        dex
        bpl :-
        ldx #diff_template_end - diff_template - 1
:       lda diff_template,x
        sta DIFF_TEXT,x
        dex
        bpl :-

        lda #SPRITE_X0
        sta sprite_x
        lda #SPRITE_Y0
        sta sprite_y
        lsr
        lsr
        lsr
        sta sprite_zone

        lda #0
        sta BACKGRND
        lda #SPRITE_COLOUR
        sta P7C3
        lda #>dll
        sta DPPH
        lda #<dll
        sta DPPL
        lda #>font
        sta CHARBASE
        lda #$14            ; two-button mode on both ports: SWCHB bits 2 and 4 out at 0
        sta CTLSWB
        lda #0
        sta SWCHB

main:
        WAIT_VBLANK
        lda #0
        sta dli_index
        lda #CTRL_320AC
        sta CTRL
        inc frame
        bne :+
        inc frame+1
:       lda frame           ; a new hue every 8 frames
        asl
        and #$F0
        ora #$0A
        sta title_colour
        jsr read_inputs
        jsr move_sprite
        jsr update_status
        jsr update_sound
        jmp main

; Switches, joystick buttons.
read_inputs:
        lda SWCHB
        sta switches
        lda #0
        bit INPT1           ; two-button mode: bit 7 set while pressed (left button)
        bpl :+
        ora #1
:       bit INPT0           ; the right button
        bpl :+
        ora #2
:       bit INPT4           ; one-button mode: bit 7 clear while pressed
        bmi :+
        ora #1
:       sta buttons
        rts

; Moves the sprite by the joystick and puts its header into the (at most)
; two bar zones it covers. Its graphics are eight pages at 0xD000, row r at
; page 0xD7 - r; holey DMA (bit 11) turns the pages above and below into
; nothing, so the zone holding its top row points d pages up (d = its line in
; that zone) and the zone below points 8 pages lower.
move_sprite:
        ldx sprite_zone
        jsr clear_slot
        inx
        jsr clear_slot

        lda SWCHA
        asl                 ; right
        bcs :+
        ldx sprite_x
        cpx #SPRITE_X_MAX
        bcs :+
        inc sprite_x
:       asl                 ; left
        bcs :+
        ldx sprite_x
        beq :+
        dec sprite_x
:       asl                 ; down
        bcs :+
        ldx sprite_y
        cpx #SPRITE_Y_MAX
        bcs :+
        inc sprite_y
:       asl                 ; up
        bcs :+
        ldx sprite_y
        beq :+
        dec sprite_y
:
        lda sprite_y
        lsr
        lsr
        lsr
        sta sprite_zone
        tax
        lda sprite_y
        and #BARS_LINES - 1
        clc
        adc #>sprite_gfx
        pha
        jsr set_slot
        pla
        sec
        sbc #BARS_LINES
        inx
        ; falls through: the zone below

; X = bar zone, A = graphics page: the sprite's header into the zone's slot.
set_slot:
        cpx #BAR_ZONES
        bcs @out
        pha
        lda bar_dl_lo,x
        clc
        adc #SLOT
        sta ptr
        lda bar_dl_hi,x
        adc #0
        sta ptr+1
        ldy #0
        lda #<sprite_gfx
        sta (ptr),y
        iny
        lda #(7 << 5) | (32 - 2)    ; palette 7, two bytes wide
        sta (ptr),y
        iny
        pla
        sta (ptr),y
        iny
        lda sprite_x
        sta (ptr),y
@out:   rts

; X = bar zone: its list ends before the slot again.
clear_slot:
        cpx #BAR_ZONES
        bcs :+
        lda bar_dl_lo,x
        clc
        adc #SLOT + 1
        sta ptr
        lda bar_dl_hi,x
        adc #0
        sta ptr+1
        ldy #0
        tya
        sta (ptr),y
:       rts

; Each switch name in palette 1 (lit) while pressed, palette 0 otherwise;
; the difficulty switches read A while their bit is set.
update_status:
        ldx #0              ; X: the header, Y: its palette byte
:       lda status_width,x
        ldy status_bit,x
        beq @fire
        and #$1F
        pha
        tya
        and switches
        bne @up
        pla
        ora #$20
        bne @put
@up:    pla
        jmp @put
@fire:  ldy buttons
        beq @put
        ora #$20
@put:   ldy status_offset,x
        sta STATUS_DL,y
        inx
        cpx #4
        bne :-

        ldx #'A'
        bit switches        ; bit 6 into V, bit 7 into N
        bvs :+
        ldx #'B'
:       stx DIFF_LEFT
        ldx #'A'
        bit switches
        bmi :+
        ldx #'B'
:       stx DIFF_RIGHT
        rts

; A square wave on channel 0 while a button is held, higher for button 2.
update_sound:
        lda buttons
        beq @quiet
        ldx #12
        and #2
        beq :+
        ldx #7
:       lda #4
        sta AUDC0
        stx AUDF0
        lda #8
        sta AUDV0
        rts
@quiet: lda #0
        sta AUDV0
        rts

; The display-list interrupt: the mode, the character set and the colours for
; the zone that starts on the next line. It is raised at the end of the last
; line of the previous zone, which is always blank: the mode and colour
; changes take effect on that blank line first, where only the background
; shows, so no bar or text line ever appears in the wrong colours. Maria's
; DMA leaves the handler little of those lines, so it runs on A and X alone
; and writes the sixteen colours straight after the mode.
nmi:
        pha
        txa
        pha
        ldx dli_index
        cpx #DLI_COUNT
        bcs @done
        lda dli_ctrl,x
        sta CTRL
        lda dli_charbase,x
        sta CHARBASE
        lda dli_hue,x
        lsr                 ; bit 0: a text zone
        bcs @text
        asl
        tax                 ; hue in the high nibble, luminance 0 up
        stx P0C1
        inx
        stx P0C2
        inx
        stx P1C1
        inx
        stx P1C2
        inx
        stx P2C1
        inx
        stx P2C2
        inx
        stx P3C1
        inx
        stx P3C2
        inx
        stx P4C1
        inx
        stx P4C2
        inx
        stx P5C1
        inx
        stx P5C2
        inx
        stx P6C1
        inx
        stx P6C2
        inx
        stx P7C1
        inx
        stx P7C2
        inc dli_index
@done:  pla
        tax
        pla
        rti
@text:  lda #TEXT_COLOUR
        sta P0C2
        lda #LIT_COLOUR
        sta P1C2
        lda title_colour
        sta P2C2
        inc dli_index
        jmp @done

; --------------------------------------------------------------------------
.segment "RODATA"

; Bar list n's address.
bar_dl_lo:
.repeat BAR_ZONES, n
        .byte <(BAR_DLS + BAR_DL_SIZE * n)
.endrep
bar_dl_hi:
.repeat BAR_ZONES, n
        .byte >(BAR_DLS + BAR_DL_SIZE * n)
.endrep

; Eight 4-byte headers, palette p at positions 16 + 16p: 8 positions of
; colour 1 (luminance 2p) and 8 of colour 2 (luminance 2p + 1).
bar_headers:
.repeat 8, p
        .byte <bars_gfx, (p << 5) | (32 - 4), >bars_gfx, 16 + 16 * p
.endrep

; Interrupt n: CTRL, CHARBASE, and the hue (x 16) for a bar or DLI_TEXT.
DLI_COUNT = 19
dli_ctrl:
        .byte CTRL_320AC, CTRL_320AC, CTRL_160
        .res 15, CTRL_160
        .byte CTRL_320AC
dli_charbase:
        .byte >tall_font
.repeat DLI_COUNT - 1
        .byte >font
.endrep
DLI_TEXT = $01
dli_hue:
        .byte DLI_TEXT, DLI_TEXT
.repeat 16, h
        .byte h << 4
.endrep
        .byte DLI_TEXT

; RESET, SELECT, PAUSE and FIRE: header offsets, SWCHB bits (0: the buttons),
; width codes.
status_offset:  .byte 3, 8, 13, 18
status_bit:     .byte $01, $02, $08, 0
status_width:   .byte 32 - 5, 32 - 6, 32 - 5, 32 - 4

status_template:
        .byte <text_reset,  HEADER_INDIRECT, >text_reset,  32 - 5, 28
        .byte <text_select, HEADER_INDIRECT, >text_select, 32 - 6, 28 + 7 * 4
        .byte <text_pause,  HEADER_INDIRECT, >text_pause,  32 - 5, 28 + 15 * 4
        .byte <text_fire,   HEADER_INDIRECT, >text_fire,   32 - 4, 28 + 22 * 4
        .byte 0, 0
status_template_end:

diff_template:
        .byte "LEFT DIFF A   RIGHT DIFF A"
diff_template_end:

text_reset:     .byte "RESET"
text_select:    .byte "SELECT"
text_pause:     .byte "PAUSE"
text_fire:      .byte "FIRE"
text_title:     .byte "KORVAXEON"
text_sub:       .byte "ATARI 7800 TEST CARD"
text_foot:      .byte "STICK MOVES  FIRE SOUNDS"

dl_empty:
        .byte 0, 0
dl_title:
        .byte <text_title, HEADER_INDIRECT, >text_title, (2 << 5) | (32 - 9), 62
        .byte 0, 0
dl_sub:
        .byte <text_sub, HEADER_INDIRECT, >text_sub, 32 - 20, 40
        .byte 0, 0
dl_diff:
        .byte <DIFF_TEXT, HEADER_INDIRECT, >DIFF_TEXT, 32 - 26, 28
        .byte 0, 0
dl_foot:
        .byte <text_foot, HEADER_INDIRECT, >text_foot, 32 - 24, 32
        .byte 0, 0

; The zones, from the first DMA line (16); rows of the picture are the lines
; less 15. Lines 16-24 lie above the picture.
dll:
        .byte $0F, >dl_empty, <dl_empty                 ; 16-31
        .byte ZONE_DLI | 15, >dl_title, <dl_title       ; 32-47  title
        .byte ZONE_DLI | 7, >dl_sub, <dl_sub            ; 48-55  subtitle
        .byte ZONE_DLI | 7, >dl_empty, <dl_empty        ; 56-63
        .byte ZONE_HOLEY8 | 7, >BAR_DLS, <BAR_DLS       ; 64-71  bar 0
.repeat BAR_ZONES - 1, n                                ; 72-191 bars 1-15
        .byte ZONE_DLI | ZONE_HOLEY8 | 7, >(BAR_DLS + BAR_DL_SIZE * (n + 1)), <(BAR_DLS + BAR_DL_SIZE * (n + 1))
.endrep
        .byte ZONE_DLI | 7, >dl_empty, <dl_empty        ; 192-199
        .byte 7, >STATUS_DL, <STATUS_DL                 ; 200-207 switches
        .byte 7, >dl_diff, <dl_diff                     ; 208-215 difficulty
        .byte 7, >dl_empty, <dl_empty                   ; 216-223
        .byte 7, >dl_foot, <dl_foot                     ; 224-231 footer
        .byte 15, >dl_empty, <dl_empty                  ; 232-247
        .byte 15, >dl_empty, <dl_empty                  ; 248-263
        .byte 15, >dl_empty, <dl_empty

; --------------------------------------------------------------------------
.segment "TALLFONT"
tall_font:
        TALL_FONT_PAGES

.segment "FONT"
font:
        FONT_PAGES

; The sprite, two bytes a page, listed bottom row first: Maria reads the
; first line of a zone from the highest page.
.macro sprite_row pattern
  .local b0, b1
  b0 .set 0
  b1 .set 0
  .repeat 4, i
    .if .strat(pattern, i) = '#'
      b0 .set b0 | (3 << (6 - 2 * i))
    .endif
    .if .strat(pattern, i + 4) = '#'
      b1 .set b1 | (3 << (6 - 2 * i))
    .endif
  .endrep
        .byte b0, b1
        .res 254, 0
.endmacro

.segment "SPRITE"
sprite_gfx:
        sprite_row "...##..."
        sprite_row "..####.."
        sprite_row ".######."
        sprite_row "########"
        sprite_row "########"
        sprite_row ".######."
        sprite_row "..####.."
        sprite_row "...##..."

; The bar pattern: the last line of each bar (page 0) blank.
.segment "BARS"
bars_gfx:
        .res 256, 0
.repeat 7
        .byte $55, $55, $AA, $AA
        .res 252, 0
.endrep

; --------------------------------------------------------------------------
.segment "VECTORS"
        .byte $FF, $87      ; for a boot ROM: 7800 cartridge, ROM from 0x8000
        .word nmi, reset, nmi
