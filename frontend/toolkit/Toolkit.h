// Toolkit: drawing on the screen the platform opened: the bitmap font, text
// and rectangles, background images and the one-line message, shared by every
// screen. It opens no device.
#pragma once
#include <SDL/SDL.h>

#include <cstdint>
#include <string>

#include "Screen.h"

// The menus' colours, as red, green, blue.
struct UiColour {
  uint8_t r, g, b;
};
constexpr UiColour COLOUR_ITEM = {128, 128, 255};
constexpr UiColour COLOUR_SELECTED = {0, 255, 255};
constexpr UiColour COLOUR_GREEN = {0, 255, 0};
constexpr UiColour COLOUR_RED = {255, 0, 0};
constexpr UiColour COLOUR_YELLOW = {255, 255, 0};
constexpr UiColour COLOUR_WHITE = {255, 255, 255};
constexpr UiColour COLOUR_BLACK = {0, 0, 0};

// Draws on the open screen from now on: the splash, then the virtual
// keyboard's skin loaded onto it, its images and skins read from data_folder
// (the program's data folder). False without an open screen.
bool ui_start(const std::string& data_folder);
// "<data folder>/<name>", the folder ui_start was given ("." before it).
std::string ui_data_file(const char* name);
void ui_show_splash();
uint32_t ui_map_rgb(uint8_t r, uint8_t g, uint8_t b);
inline uint32_t ui_map_rgb(UiColour c) { return ui_map_rgb(c.r, c.g, c.b); }
void ui_flip();
void ui_clear_display();
void ui_fill_screen(uint32_t colour);
void ui_fill_rect(int x, int y, int w, int h, uint32_t colour, int mode);
void ui_restore_rect(int x, int y, int w, int h);
void ui_draw_glyph(int x, int y, uint32_t foreground, uint32_t background, uint8_t code, bool draw_foreground,
                   bool draw_background);
void ui_draw_text(int x, int y, const char* text, uint32_t colour);
void ui_draw_text_opaque(int x, int y, const char* text, uint32_t foreground, uint32_t background);
// Only the text's strokes: what lies under its cells' clear pixels stays.
void ui_draw_text_strokes(int x, int y, const char* text, uint32_t colour);
void ui_blit_image(int x, int y, SDL_Surface* image);
void ui_draw_menu_background();
void ui_draw_help_background();
void ui_pad_text(char* buffer, int width);
// "Game: <name>" (the game's name) at the top right, the name cut with an ellipsis when long:
// longer than the 21 columns every menu leaves it, or, given left, than the
// room from left to its end.
void ui_draw_game_title(const std::string& name, int left = -1);

// The text cut to columns characters, its end replaced by UI_ELLIPSIS when it
// is longer.
constexpr const char UI_ELLIPSIS[] = "...";
std::string ui_fit_text(const std::string& text, int columns);
// The text over at most lines lines of columns characters, broken at spaces,
// the last line cut with an ellipsis; the number of lines drawn.
int ui_draw_text_wrapped(int x, int y, const std::string& text, uint32_t colour, int columns, int lines);

// The surface drawn on, and the picture shown for a slot without one.
SDL_Surface* ui_screen();
SDL_Surface* ui_default_thumbnail();  // the data folder's "thumb.png", loaded with "menu.png"

// Test hooks. ui_set_screen points the drawing at another 16-bit surface of
// the screen's size and returns the previous one; ui_forget_images frees the
// loaded images and forgets the load attempts, as at program start.
SDL_Surface* ui_set_screen(SDL_Surface* screen);
void ui_forget_images();
