#include "Ticks.h"

#include <SDL/SDL.h>

#include <chrono>

namespace {

uint32_t sdl_now_ms() { return SDL_GetTicks(); }
void sdl_sleep_ms(uint32_t ms) { SDL_Delay(ms); }
uint64_t steady_now_us() {
  using namespace std::chrono;
  return uint64_t(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

const TickSource SDL_SOURCE = {sdl_now_ms, sdl_sleep_ms, steady_now_us};
const TickSource* current_source = &SDL_SOURCE;

}  // namespace

const TickSource& ticks() { return *current_source; }
void ticks_set_source(const TickSource* source) { current_source = source ? source : &SDL_SOURCE; }
