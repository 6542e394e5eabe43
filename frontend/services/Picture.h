// Picture: the emulated picture through the palette into a 16-bit surface,
// for the screen during play and for the capture the save slots' thumbnails
// are taken from.
#pragma once
#include <SDL/SDL.h>

#include <cstdint>

#include "Maria.h"

extern uint16_t host_palette[256];

// The picture's first row on the screen: rows 0 to 7 and 232 to 239 are left alone.
constexpr int PICTURE_SCREEN_TOP = 8;
constexpr int PICTURE_ROWS = LAST_PICTURE_ROW - FIRST_PICTURE_ROW + 1;  // FrameBuffer rows 10 to 233
constexpr int PICTURE_COLUMNS = 320;

// The rows of the running system's picture that the 320x240 screen shows:
// all 224 of NTSC's, from screen row 8 so that they sit in the middle; the
// middle 240 of PAL's 274, filling the screen (17 rows above and 17 below
// are not shown). The thumbnails are taken from the same rows.
struct PictureArea {
  int first_row;  // the FrameBuffer row shown first
  int rows;
  int screen_top;  // the screen row it lands on
};
PictureArea picture_area();
// The picture row (0 at the picture's first line, as the light gun counts
// them) that screen row y shows; -1 where the screen shows none.
int picture_row_on_screen(int y);

// host_palette from the region's palette, in the screen's format; from then
// on Maria draws the picture in those pixels too (Maria::colourFrame).
void picture_build_palette();
// The picture_area rows into a 16-bit surface from row top down: the rows
// Maria drew in host pixels as they are, the others from the FrameBuffer
// through host_palette. A surface too small to hold them is left alone.
void picture_copy(SDL_Surface* target, int top);
