#include "Screen.h"

namespace {

struct ScreenState {
  SDL_Surface* screen = nullptr;
  SDL_Surface* capture = nullptr;
};
ScreenState display;

void free_surface(SDL_Surface*& surface) {
  if (surface) SDL_FreeSurface(surface);
  surface = nullptr;
}

}  // namespace

bool screen_open() {
  if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) return false;
  SDL_JoystickEventState(SDL_ENABLE);
  SDL_JoystickOpen(0);  // the handheld may have none
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) < 0) return false;
  display.screen = SDL_SetVideoMode(SCREEN_WIDTH, SCREEN_HEIGHT, 16, 0);
  if (!display.screen) return false;
  SDL_ShowCursor(SDL_DISABLE);
  if (!display.capture) display.capture = screen_create_surface(SCREEN_WIDTH, SCREEN_HEIGHT);
  return true;
}

void screen_close() {
  SDL_CloseAudio();
  free_surface(display.capture);  // before the library that made it
  display.screen = nullptr;
  SDL_Quit();
}

SDL_Surface* screen_surface() { return display.screen; }
SDL_Surface* screen_capture() { return display.capture; }

uint32_t screen_map_rgb(uint8_t r, uint8_t g, uint8_t b) {
  if (display.screen) return SDL_MapRGB(display.screen->format, r, g, b);
  return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
}

SDL_Surface* screen_create_surface(int w, int h) {
  if (!display.screen) return nullptr;
  const SDL_PixelFormat* format = display.screen->format;
  return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, format->BitsPerPixel, format->Rmask, format->Gmask,
                              format->Bmask, 0);
}
