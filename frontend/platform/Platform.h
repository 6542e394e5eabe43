// Platform: the handheld's CPU clock and master volume. Only a handheld build
// maps "/dev/mem" and writes the clock and memory-controller registers; every
// other build records the clock and touches no hardware.
#pragma once
#include <cstdint>

constexpr int32_t CLOCK_MIN_MHZ = 200;
constexpr int32_t CLOCK_MAX_MHZ = 430;
constexpr int32_t CLOCK_DEFAULT_MHZ = 200;

void clock_open();
// On the handheld, SIGSEGV and SIGABRT put the default clock back before the
// program dies (after the library's own handlers are in place).
void clock_guard_crashes();
void clock_set_mhz(int32_t mhz);
void clock_close();
int32_t clock_current_mhz();

// The register values for a clock of hz, in the order they are written.
struct ClockRegisters {
  uint32_t divider;  // clock window 0x6C
  uint32_t control;  // clock window 0x00
  uint32_t pll;      // clock window 0x10
  uint16_t refresh;  // memory controller 0x8C and 0x88
};
ClockRegisters clock_registers_for(uint32_t hz);

// Stores the values at their offsets in a clock window (0x80 bytes) and a
// memory-controller window (0x90 bytes), in the hardware's order.
void clock_write_registers(volatile uint8_t* clock_window, volatile uint8_t* memory_window,
                           const ClockRegisters& values);

// How many times the clock has been programmed in this run (every build counts,
// only the handheld build writes).
uint32_t clock_program_count();

// True in the build made for the handheld only.
bool platform_drives_hardware();

constexpr int32_t VOLUME_START = 50;
void volume_up();
void volume_down();
int32_t volume_get();
// The level (held to 0..100) as the settings file gives it, handed to the
// mixer as volume_up and volume_down do.
void volume_set(int32_t level);

// For tests: set the level without touching the mixer, and point the mixer
// requests at another device (nullptr restores "/dev/mixer").
void volume_set_level(int32_t level);
void platform_set_mixer_path(const char* path);
// How many times the mixer device was asked to change the volume (only the
// handheld build asks).
uint32_t volume_mixer_requests();
