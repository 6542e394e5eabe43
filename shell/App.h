// App: start-up, the main loop, the cartridge loads of the front end and the
// process-exit hook.
#pragma once
#include <cstdint>

void app_init();
[[noreturn]] void app_run();
[[noreturn]] void main_loop();
void exit_handler();

int load_cartridge_file(const char* path);
int load_cartridge_data(const uint8_t* bytes, uint32_t size);

// The program's command line beyond the plain start: --help, --version, PATH.
int app_main(int argc, char** argv);
