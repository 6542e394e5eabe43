// Platform: the handheld's CPU clock and master volume. Only a handheld build
// maps "/dev/mem" and writes the clock and memory-controller registers; every
// other build records the clock and touches no hardware.
#pragma once
#include <cstdint>

void clock_open();
void clock_set_mhz(int32_t mhz);
void clock_close();
int32_t clock_current_mhz();

// The register values for a clock of hz, in the order they are written.
struct ClockRegisters {
  uint32_t divider;         // clock window 0x6C
  uint32_t control;         // clock window 0x00
  uint32_t pll;             // clock window 0x10
  uint16_t refresh;         // memory controller 0x8C and 0x88
};
ClockRegisters clock_registers_for(uint32_t hz);

// True in the build made for the handheld only.
bool platform_drives_hardware();

void volume_up();
void volume_down();
int32_t volume_get();
