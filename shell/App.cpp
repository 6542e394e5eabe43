#include "App.h"

#include <cstdio>
#include <cstdlib>

// Placeholder until start-up and the main loop land.
void app_init() {}
void app_run() { std::exit(0); }
void main_loop() { std::exit(0); }
void exit_handler() {}
int load_cartridge_file(const char*) { return 1; }
int load_cartridge_data(const uint8_t*, uint32_t) { return 1; }
int app_main(int, char**) { return 0; }
