#include "Platform.h"

// Placeholder until the platform control lands.
void clock_open() {}
void clock_set_mhz(int32_t) {}
void clock_close() {}
int32_t clock_current_mhz() { return 200; }
ClockRegisters clock_registers_for(uint32_t) { return ClockRegisters{}; }
bool platform_drives_hardware() { return false; }
void volume_up() {}
void volume_down() {}
int32_t volume_get() { return 50; }
