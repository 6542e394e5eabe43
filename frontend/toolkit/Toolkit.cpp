#include "Toolkit.h"

#include <SDL/SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BuildInfo.h"
#include "Buttons.h"
#include "Font.h"
#include "KeyCodes.h"
#include "Vkbd.h"

namespace {

// The images are shipped files, in the data folder.
constexpr const char* MENU_IMAGE = "menu.png";
constexpr const char* THUMB_IMAGE = "thumb.png";
constexpr const char* HELP_IMAGE = "help.png";
constexpr const char* SPLASH_IMAGE = "splash.png";
constexpr const char* VERSION_TEXT = KORVAXEON_VERSION;
constexpr int VERSION_X = 140;
constexpr int VERSION_Y = 224;
constexpr int SPLASH_BUTTON_READS = 50;
constexpr int TITLE_COLUMNS = 21;  // "Game: " and the name, cut to clear the menus' first values
constexpr int TITLE_RIGHT = 300;   // the title ends at column 299
constexpr int TITLE_Y = 5;
constexpr int FOOTER_TOP = 223;  // under the footer's rule at row 222
constexpr int FOOTER_TEXT_X = 12;
constexpr int FOOTER_TEXT_Y = 226;
constexpr UiColour FOOTER_HINT = {130, 140, 200};
constexpr int FOOTER_COLUMNS = 50;

struct ToolkitState {
  const UiFont* font = &FONT_6X10_INFO;
  SDL_Surface* screen = nullptr;
  SDL_Surface* menu = nullptr;
  SDL_Surface* thumb = nullptr;
  SDL_Surface* help = nullptr;
  SDL_Surface* splash = nullptr;
  SDL_Surface* background = nullptr;  // menu or help image that text and restores show through
  std::string data_folder = ".";      // where the images and the keyboard skins are
  bool menu_load_done = false;        // "./menu.png" gets one attempt for the whole run
};

ToolkitState toolkit;

// What a glyph cell's clear pixels become.
enum class Ground { Image, Colour, Keep };

// Row y of a 16-bit surface, addressed through its pitch.
inline uint16_t* row16(SDL_Surface* surface, int y) {
  return reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch);
}

// The current background image's colour at screen position (x, y), in the
// screen's format; black with no image or outside it.
uint16_t background_pixel(int x, int y) {
  SDL_Surface* image = toolkit.background;
  if (!image || x < 0 || y < 0 || x >= image->w || y >= image->h) return 0;
  const SDL_PixelFormat* format = image->format;
  const uint8_t* p =
      static_cast<const uint8_t*>(image->pixels) + y * image->pitch + x * format->BytesPerPixel;
  uint32_t value = 0;
  switch (format->BytesPerPixel) {
    case 1: value = p[0]; break;
    case 2:
      std::memcpy(&value, p, 2);
      value &= 0xFFFF;
      break;
    case 3:
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
      value = p[0] | (p[1] << 8) | (p[2] << 16);
#else
      value = (p[0] << 16) | (p[1] << 8) | p[2];
#endif
      break;
    default: std::memcpy(&value, p, 4); break;
  }
  Uint8 r, g, b;
  SDL_GetRGB(value, format, &r, &g, &b);
  return static_cast<uint16_t>(ui_map_rgb(r, g, b));
}

// One glyph cell at (x, y), clipped to the screen.
void put_glyph(int x, int y, uint8_t code, uint16_t foreground, bool draw_foreground, Ground ground,
               uint16_t background) {
  SDL_Surface* screen = toolkit.screen;
  if (!screen) return;
  const UiFont& font = *toolkit.font;
  const uint8_t* rows = font.glyphs + code * font.height;
  for (int row = 0; row < font.height; ++row) {
    const int py = y + row;
    if (py < 0 || py >= screen->h) continue;
    uint16_t* line = row16(screen, py);
    for (int column = 0; column < font.width; ++column) {
      const int px = x + column;
      if (px < 0 || px >= screen->w) continue;
      if (rows[row] & (1u << (font.width - 1 - column))) {
        if (draw_foreground) line[px] = foreground;
      } else if (ground == Ground::Colour) {
        line[px] = background;
      } else if (ground == Ground::Image) {
        line[px] = background_pixel(px, py);
      }
    }
  }
}

// The pen rules shared by every string: Latin-1 from two-byte UTF-8, wrap
// back to the start column near the right edge, stop near the bottom.
void put_string(int x, int y, const char* text, uint16_t foreground, Ground ground, uint16_t background) {
  if (!toolkit.screen || !text) return;
  const UiFont& font = *toolkit.font;
  const int x0 = x;
  const int wrap_column = toolkit.screen->w - font.width;
  // The bottom limit is taken from the glyph width, as the pen always has.
  const int stop_row = toolkit.screen->h - font.width;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
  while (*p) {
    uint8_t code = *p++;
    // A lead byte before the terminator stays its own code and ends the string.
    if ((code == 0xC2 || code == 0xC3) && *p)
      code = (code == 0xC2) ? *p++ : static_cast<uint8_t>(*p++ | 0x40);
    put_glyph(x, y, code, foreground, true, ground, background);
    x += font.width;
    if (x >= wrap_column) {
      x = x0;
      y += font.height;
    }
    if (y >= stop_row) break;
  }
}

void fill_surface16(SDL_Surface* surface, uint32_t colour) {
  if (!surface) return;
  if (surface->format->BytesPerPixel != 2) {
    SDL_FillRect(surface, nullptr, colour);
    return;
  }
  const uint16_t value = static_cast<uint16_t>(colour);
  for (int y = 0; y < surface->h; ++y) {
    uint16_t* line = row16(surface, y);
    for (int x = 0; x < surface->w; ++x) line[x] = value;
  }
}

// The inclusive rectangle (x, y)-(x+w, y+h) cut to the screen; false when nothing is left.
bool clip_rect(int x, int y, int w, int h, int& x0, int& y0, int& x1, int& y1) {
  SDL_Surface* screen = toolkit.screen;
  if (!screen) return false;
  const long right = static_cast<long>(x) + w;
  const long bottom = static_cast<long>(y) + h;
  x0 = x < 0 ? 0 : x;
  y0 = y < 0 ? 0 : y;
  x1 = right >= screen->w ? screen->w - 1 : static_cast<int>(right);
  y1 = bottom >= screen->h ? screen->h - 1 : static_cast<int>(bottom);
  return x0 <= x1 && y0 <= y1;
}

SDL_Surface* load_image(const char* name) { return IMG_Load(ui_data_file(name).c_str()); }

// The menu image's footer shows the handheld's buttons; the desktop covers
// them with the footer's own shade and names its keys instead, which follow
// the player's choice of keys.
void draw_desktop_footer() {
  if (platform_key_uses_scancode() || !toolkit.screen) return;
  const uint32_t shade = background_pixel(1, FOOTER_TOP + 1);
  ui_fill_rect(0, FOOTER_TOP, SCREEN_WIDTH, SCREEN_HEIGHT, shade, 0);
  char text[FOOTER_COLUMNS + 16];
  // Escape goes back in every menu on the desktop, whichever key Y has.
  std::snprintf(text, sizeof text, "%s select  Esc back  %s settings  %s reset",
                button_key_name(button_input(BUTTON_B)), button_key_name(button_input(BUTTON_LTRIGGER)),
                button_key_name(button_input(BUTTON_RTRIGGER)));
  text[FOOTER_COLUMNS] = '\0';  // never wrapped onto a row of its own
  ui_draw_text_strokes(FOOTER_TEXT_X, FOOTER_TEXT_Y, text, ui_map_rgb(FOOTER_HINT));
}

void free_image(SDL_Surface*& image) {
  if (image) SDL_FreeSurface(image);
  image = nullptr;
}

}  // namespace

bool ui_start(const std::string& data_folder) {
  toolkit.data_folder = data_folder.empty() ? "." : data_folder;
  toolkit.font = &FONT_6X10_INFO;
  toolkit.screen = screen_surface();
  if (!toolkit.screen) return false;
  ui_show_splash();
  return vkbd_load();
}

void ui_show_splash() {
  const uint16_t black = static_cast<uint16_t>(ui_map_rgb(0, 0, 0));
  // Twice, so that both display buffers hold the splash.
  for (int pass = 0; pass < 2; ++pass) {
    if (!toolkit.splash) toolkit.splash = load_image(SPLASH_IMAGE);
    ui_blit_image(0, 0, toolkit.splash);
    put_string(VERSION_X, VERSION_Y, VERSION_TEXT, black, Ground::Keep, 0);
    ui_flip();
  }
  ButtonState buttons;
  for (int read = 0; read < SPLASH_BUTTON_READS; ++read) {
    buttons_read(buttons);
    if (buttons.mask & (BUTTON_B | BUTTON_START)) break;
  }
}

uint32_t ui_map_rgb(uint8_t r, uint8_t g, uint8_t b) {
  if (toolkit.screen) return SDL_MapRGB(toolkit.screen->format, r, g, b);
  return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);  // RGB565, before the screen exists
}

// The program's screen goes to the window through the platform; a surface a
// test draws on instead is only flipped.
void ui_flip() {
  if (!toolkit.screen) return;
  if (toolkit.screen == screen_surface())
    screen_present();
  else
    SDL_Flip(toolkit.screen);
}

void ui_clear_display() {
  if (!toolkit.screen) return;
  for (int pass = 0; pass < 2; ++pass) {
    SDL_FillRect(toolkit.screen, nullptr, 0);
    ui_flip();
  }
}

void ui_fill_screen(uint32_t colour) { fill_surface16(toolkit.screen, colour); }

void ui_fill_rect(int x, int y, int w, int h, uint32_t colour, int mode) {
  int x0, y0, x1, y1;
  if (!clip_rect(x, y, w, h, x0, y0, x1, y1)) return;
  const uint16_t value = static_cast<uint16_t>(colour);
  for (int py = y0; py <= y1; ++py) {
    uint16_t* line = row16(toolkit.screen, py);
    if (mode == 1) {
      for (int px = x0; px <= x1; ++px) line[px] ^= value;
    } else {
      for (int px = x0; px <= x1; ++px) line[px] = value;
    }
  }
}

void ui_restore_rect(int x, int y, int w, int h) {
  if (!toolkit.background) {
    ui_fill_rect(x, y, w, h, 0, 0);
    return;
  }
  int x0, y0, x1, y1;
  if (!clip_rect(x, y, w, h, x0, y0, x1, y1)) return;
  for (int py = y0; py <= y1; ++py) {
    uint16_t* line = row16(toolkit.screen, py);
    for (int px = x0; px <= x1; ++px) line[px] = background_pixel(px, py);
  }
}

void ui_draw_glyph(int x, int y, uint32_t foreground, uint32_t background, uint8_t code, bool draw_foreground,
                   bool draw_background) {
  put_glyph(x, y, code, static_cast<uint16_t>(foreground), draw_foreground,
            draw_background ? Ground::Colour : Ground::Keep, static_cast<uint16_t>(background));
}

void ui_draw_text(int x, int y, const char* text, uint32_t colour) {
  put_string(x, y, text, static_cast<uint16_t>(colour), Ground::Image, 0);
}

void ui_draw_text_opaque(int x, int y, const char* text, uint32_t foreground, uint32_t background) {
  put_string(x, y, text, static_cast<uint16_t>(foreground), Ground::Colour,
             static_cast<uint16_t>(background));
}

void ui_draw_text_strokes(int x, int y, const char* text, uint32_t colour) {
  put_string(x, y, text, static_cast<uint16_t>(colour), Ground::Keep, 0);
}

void ui_blit_image(int x, int y, SDL_Surface* image) {
  if (!image || !toolkit.screen) return;
  SDL_Rect target = {static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint16>(image->w),
                     static_cast<Uint16>(image->h)};
  SDL_BlitSurface(image, nullptr, toolkit.screen, &target);
}

void ui_draw_menu_background() {
  if (!toolkit.menu_load_done) {
    if (!toolkit.menu) {
      toolkit.menu = load_image(MENU_IMAGE);
      toolkit.thumb = load_image(THUMB_IMAGE);
    }
    toolkit.menu_load_done = true;
  }
  toolkit.background = toolkit.menu;
  if (toolkit.menu)
    ui_blit_image(0, 0, toolkit.menu);
  else
    ui_fill_screen(0);
  draw_desktop_footer();
}

void ui_draw_help_background() {
  // Looked for again on every use while it is missing.
  if (!toolkit.help) toolkit.help = load_image(HELP_IMAGE);
  toolkit.background = toolkit.help;
  ui_blit_image(0, 0, toolkit.help);
}

void ui_pad_text(char* buffer, int width) {
  if (width < 0) return;
  int length = static_cast<int>(std::strlen(buffer));
  while (length < width) buffer[length++] = ' ';
  buffer[width] = '\0';
}

std::string ui_data_file(const char* name) { return toolkit.data_folder + "/" + name; }

void ui_draw_game_title(const std::string& name, int left) {
  const int columns = left < 0 ? TITLE_COLUMNS : (TITLE_RIGHT - left) / toolkit.font->width;
  const std::string title = ui_fit_text("Game: " + name, columns);
  const int length = static_cast<int>(title.size());
  ui_draw_text(TITLE_RIGHT - toolkit.font->width * length, TITLE_Y, title.c_str(), ui_map_rgb(COLOUR_WHITE));
}

std::string ui_fit_text(const std::string& text, int columns) {
  if (columns <= 0) return {};
  if (static_cast<int>(text.size()) <= columns) return text;
  const int kept = columns - static_cast<int>(sizeof UI_ELLIPSIS - 1);
  if (kept <= 0) return std::string(UI_ELLIPSIS).substr(0, size_t(columns));
  // The ellipsis follows the last letter kept, not a space ("three...").
  const size_t end = text.find_last_not_of(' ', size_t(kept) - 1);
  return text.substr(0, end == std::string::npos ? 0 : end + 1) + UI_ELLIPSIS;
}

int ui_draw_text_wrapped(int x, int y, const std::string& text, uint32_t colour, int columns, int lines) {
  size_t start = 0;
  int line = 0;
  while (start < text.size() && line < lines) {
    while (start < text.size() && text[start] == ' ') ++start;
    size_t end = text.size();
    if (end - start > size_t(columns)) {
      // Break at the last space that fits; a word longer than the line is cut.
      const size_t space = text.rfind(' ', start + size_t(columns));
      end = space != std::string::npos && space > start ? space : start + size_t(columns);
    }
    std::string part = text.substr(start, end - start);
    if (line == lines - 1 && end < text.size()) part = ui_fit_text(text.substr(start), columns);
    ui_draw_text(x, y + toolkit.font->height * line, part.c_str(), colour);
    start = end;
    ++line;
  }
  return line;
}

SDL_Surface* ui_screen() { return toolkit.screen; }
SDL_Surface* ui_default_thumbnail() { return toolkit.thumb; }

SDL_Surface* ui_set_screen(SDL_Surface* screen) {
  SDL_Surface* previous = toolkit.screen;
  toolkit.screen = screen;
  return previous;
}

void ui_forget_images() {
  free_image(toolkit.menu);
  free_image(toolkit.thumb);
  free_image(toolkit.help);
  free_image(toolkit.splash);
  toolkit.background = nullptr;
  toolkit.menu_load_done = false;
}
