#include "Toolkit.h"

#include <cstdlib>

// Placeholder until the toolkit lands.
int ui_init_video() { return 0; }
void ui_show_splash() {}
uint32_t ui_map_rgb(uint8_t, uint8_t, uint8_t) { return 0; }
void ui_flip() {}
void ui_clear_display() {}
void ui_fill_screen(uint32_t) {}
void ui_fill_capture(uint32_t) {}
void ui_fill_rect(int, int, int, int, uint32_t, int) {}
void ui_restore_rect(int, int, int, int) {}
void ui_draw_glyph(int, int, uint32_t, uint32_t, uint8_t, bool, bool) {}
void ui_draw_text(int, int, const char*, uint32_t) {}
void ui_draw_text_opaque(int, int, const char*, uint32_t, uint32_t) {}
void ui_blit_image(int, int, SDL_Surface*) {}
void ui_draw_menu_background() {}
void ui_draw_help_background() {}
void ui_pad_text(char*, int) {}
void ui_draw_game_title() {}
void ui_show_message(int, int, const char*, uint32_t) {}
void app_exit(int code) { std::exit(code); }
SDL_Surface* ui_screen() { return nullptr; }
SDL_Surface* ui_capture() { return nullptr; }
SDL_Surface* ui_slot_image(int) { return nullptr; }
SDL_Surface* ui_preview_image() { return nullptr; }
SDL_Surface* ui_default_thumbnail() { return nullptr; }
