#include "App.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Archive.h"
#include "Audio.h"
#include "Buttons.h"
#include "Input.h"
#include "Korvaxeon.h"
#include "MainMenu.h"
#include "Platform.h"
#include "Profiles.h"
#include "SafeFile.h"
#include "Screen.h"
#include "Settings.h"
#include "Slots.h"
#include "Ticks.h"
#include "Toolkit.h"
#include "Video.h"
#include "Vkbd.h"

namespace {

const char BIOS_FILE[] = "./7800.rom";
const char DEFAULT_CARTRIDGE[] = "./default.a78";
const char CARTRIDGE_EXTENSIONS[] = "a78.bin";
constexpr int32_t START_CLOCK_MHZ = 200;
constexpr uint32_t EXIT_PAUSE_MS = 1000;

std::string startup_game;

void apply_clock_if_changed() {
  if (settings.cpu_clock_mhz == settings.clock_applied) return;
  clock_set_mhz(settings.cpu_clock_mhz);
  settings.clock_applied = settings.cpu_clock_mhz;
}

// The length test comes first because stepping back four characters in a shorter path would point
// before its start.
bool has_zip_extension(const std::string& path) {
  return path.size() >= 4 && strcasecmp(path.c_str() + path.size() - 4, ".zip") == 0;
}

// The path without its extension: the game's name is taken from it.
std::string without_extension(const std::string& path) {
  // A dot counts only in the last path component: "./game.a78" gives "./game", while in
  // "./v1.2/game" the dot at 4 lies before the slash at 6 and the path comes back whole.
  size_t dot = path.rfind('.');
  size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

int load_zipped_cartridge(const std::string& path) {
  std::vector<uint8_t> bytes;
  const uint64_t maxSize = Cartridge::MAX_IMAGE_SIZE + Cartridge::HEADER_SIZE;
  if (Archive::readEntry(path, maxSize, bytes, CARTRIDGE_EXTENSIONS) != FileIo::ReadResult::Ok) return 1;
  return load_cartridge_data(bytes.data(), uint32_t(bytes.size()));
}

// The main menu over a paused sound device; a cartridge picked in it is
// loaded here, and the menu stays open when it fails to load.
void run_main_menu() {
  audio_pause();
  main_menu_open();
  for (;;) {
    const std::string game = main_menu_run();
    if (game.empty() || main_menu_report_load(load_game_file(game.c_str()) == 1)) break;
  }
  main_menu_close();
  audio_resume();
  input_release_all();
}

// The virtual keyboard open during play takes one reading of the buttons.
uint32_t read_play_keyboard() {
  ButtonState reading;
  buttons_read(reading);
  return vkbd_take(vkbd_input(reading));
}

// What the input step left for the application, in the order it needs.
void carry_out(uint32_t events) {
  if (events & INPUT_EVENT_READ_KEYBOARD) events |= read_play_keyboard();
  if (events & INPUT_EVENT_CLEAR_DISPLAY) ui_clear_display();
  if (events & INPUT_EVENT_LOAD_SLOT) load_slot(selected_slot);
  if (events & INPUT_EVENT_SAVE_SLOT) save_slot(selected_slot);
  if (events & INPUT_EVENT_RESET) reset_machine();
  if (events & INPUT_EVENT_MENU) {
    run_main_menu();
    buttons_wait_release();
  }
}

void print_usage() {
  std::printf(
      "usage: korvaxeon [CARTRIDGE]\n"
      "  Starts the Atari 7800 emulator in the current folder, which holds\n"
      "  default.a78, the images, graphics/ and the per-game folders.\n"
      "  CARTRIDGE   a .a78, .bin or .zip cartridge to play after start-up\n"
      "  --log       report each file the emulator reads or writes, and why one failed,\n"
      "              on standard error\n"
      "  --help      this text\n"
      "  --version   the program's version\n");
}

}  // namespace

void app_init() {
  settings_set_startup_values();
  if (settings.clock_applied != START_CLOCK_MHZ) {
    clock_set_mhz(START_CLOCK_MHZ);
    settings.clock_applied = START_CLOCK_MHZ;
  }
  joystick_reset();
  keymap_reset_defaults();
  if (!screen_open()) {
    std::fprintf(stderr, "korvaxeon: can't open the screen: %s\n", SDL_GetError());
    SDL_Quit();
    std::exit(1);
  }
  remove_stale_temporaries(settings.home_folder);
  clock_guard_crashes();
  ui_start();
  slots_make_surfaces();
  audio_open();
  scan_slots("");
  load_startup_profiles();
  load_desktop_keys();
  apply_clock_if_changed();
}

void app_run() {
  app_init();
  main_loop();
}

void main_loop() {
  if (Bios::load(BIOS_FILE)) Bios::enabled = true;
  if (load_cartridge_file(DEFAULT_CARTRIDGE) != 0) app_quit(1);
  picture_build_palette();
  screen_set_title(game_name.c_str());
  ui_clear_display();
  if (!startup_game.empty() && load_game_file(startup_game.c_str()) != 1)
    std::fprintf(stderr, "korvaxeon: can't load %s\n", startup_game.c_str());
  input_start();
  run_main_menu();
  for (;;) {
    if (quit_requested()) app_quit(0);
    carry_out(input_frame());
    screen_follow_settings();  // a settings file read in a menu may choose another window
    if (!Machine::active() || Machine::paused()) continue;
    Machine::runFrame(machine_input);
    audio_push_frame();
    video_present_frame(vkbd_is_open());
  }
}

void app_quit(int code) {
  screen_close();
  ticks_sleep_ms(EXIT_PAUSE_MS);
  std::exit(code);
}

void exit_handler() {
  Machine::flushSaveDevices();
  std::fclose(stdout);
  std::fclose(stderr);
  clock_close();
}

int load_cartridge_file(const char* path) {
  if (!Cartridge::loadFile(path)) return 1;
  // The digest belongs to the cartridge just loaded, so the lookup must follow a successful load.
  Database::load(Cartridge::info.digest);
  Machine::reset();
  return 0;
}

int load_cartridge_data(const uint8_t* bytes, uint32_t size) {
  if (!Cartridge::loadData(bytes, size)) return 1;
  Database::load(Cartridge::info.digest);
  Machine::reset();
  return 0;
}

int load_game_file(const char* path) {
  std::string file = path ? path : "";
  if (file.empty() || !file_exists(file)) return -1;
  int failed = has_zip_extension(file) ? load_zipped_cartridge(file) : load_cartridge_file(file.c_str());
  if (failed) return -1;
  // The game's name, slots and profiles change only once its cartridge is running.
  scan_slots(without_extension(file).c_str());
  load_game_profiles();
  screen_set_title(game_name.c_str());
  return 1;
}

void app_set_startup_game(const std::string& path) { startup_game = path; }

int app_main(int argc, char** argv) {
  // Recognised only as the first argument; the shift then lets "--log game.a78" parse like
  // "game.a78" alone.
  if (argc > 1 && std::string(argv[1]) == "--log") {
    Log::setSink(Log::standardErrorSink);
    --argc;
    ++argv;
  }
  if (argc > 1) {
    std::string first = argv[1];
    if (first == "--help" || first == "-h") {
      print_usage();
      return 0;
    }
    if (first == "--version") {
      std::printf("korvaxeon %s\n", KORVAXEON_VERSION);
      return 0;
    }
    if (argc > 2 || (first.size() > 1 && first[0] == '-')) {
      std::fprintf(stderr, "korvaxeon: unexpected arguments\n");
      print_usage();
      return 2;
    }
    app_set_startup_game(first);
  }
  clock_open();
  // Registered after clock_open, so --help, --version and usage errors return without running the
  // handler.
  std::atexit(exit_handler);
  app_run();
}
