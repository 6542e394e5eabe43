/* Preloaded into the program while SDL's disk audio driver records it: the
 * driver waits SDL_DISKAUDIODELAY milliseconds between buffers, a whole
 * number, so on its own it plays either faster or slower than the rate it
 * was opened at. Its wait (asked for as PACE_MAGIC_MS) sleeps here until the
 * next buffer's time on a fixed schedule instead: a device of 1024-sample
 * buffers playing at 44100 Hz in real time, or PACE_PPM parts per million
 * faster (a device whose clock disagrees with the program's). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdlib.h>
#include <time.h>

#define PACE_MAGIC_MS 977
#define DEVICE_SAMPLES 1024.0
#define DEVICE_RATE 44100.0

static long buffer_ns(void) {
  const char* ppm = getenv("PACE_PPM");
  return (long)(DEVICE_SAMPLES * 1e9 / (DEVICE_RATE * (1 + (ppm ? atof(ppm) : 0) * 1e-6)));
}

void SDL_Delay(uint32_t ms) {
  static void (*library_delay)(uint32_t);
  static struct timespec next;
  static long period_ns;
  if (!library_delay) library_delay = (void (*)(uint32_t))dlsym(RTLD_NEXT, "SDL_Delay");
  if (ms != PACE_MAGIC_MS) {
    library_delay(ms);
    return;
  }
  if (!period_ns) {
    period_ns = buffer_ns();
    clock_gettime(CLOCK_MONOTONIC, &next);
  }
  next.tv_nsec += period_ns;
  while (next.tv_nsec >= 1000000000L) {
    next.tv_nsec -= 1000000000L;
    ++next.tv_sec;
  }
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL);
}
