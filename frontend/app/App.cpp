#include "App.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Audio.h"
#include "BuildInfo.h"
#include "Buttons.h"
#include "Controllers.h"
#include "GameFile.h"
#include "Input.h"
#include "Korvaxeon.h"
#include "MainMenu.h"
#include "Menu.h"
#include "Paths.h"
#include "Platform.h"
#include "PlayControl.h"
#include "Profiles.h"
#include "RecentGames.h"
#include "Recording.h"
#include "SafeFile.h"
#include "Screen.h"
#include "Session.h"
#include "Settings.h"
#include "Slots.h"
#include "Television.h"
#include "Ticks.h"
#include "Toolkit.h"
#include "Video.h"
#include "Vkbd.h"

namespace {

const char BIOS_FILE[] = "7800.rom";             // the player's own copy, in the user folder
const char DEFAULT_CARTRIDGE[] = "default.a78";  // shipped, in the data folder
constexpr int32_t START_CLOCK_MHZ = 200;
constexpr uint32_t EXIT_PAUSE_MS = 1000;
// The run ended, but a save device's memory could not be written (the runner's code too).
constexpr int EXIT_SAVES_LOST = 3;

std::string startup_game;

// The application's one session, on the heap and never destroyed: the exit
// handlers flush its console's save devices however late they run.
Session*& session_slot() {
  static Session* running = nullptr;
  return running;
}

void apply_clock_if_changed() {
  if (session().settings.cpu_clock_mhz == session().clock_applied) return;
  clock_set_mhz(session().settings.cpu_clock_mhz);
  session().clock_applied = session().settings.cpu_clock_mhz;
}

// The path without its extension: the game's name is taken from it.
std::string without_extension(const std::string& path) {
  size_t dot = path.rfind('.');
  size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

std::string load_failure;  // why the last game file did not load

// A save memory whose file could not be written stays in memory, marked, and
// is tried again a second later; the player learns of it at once.
void report_save_failure(bool written) {
  if (written) return;
  const bool save_key = save_device_files().failure().find("SaveKey") != std::string::npos;
  video_show_message(save_key ? "Can't save the SaveKey memory !" : "Can't save the high scores !");
}

// A reset or a load keeps what the save devices hold first, and fits a High
// Score ROM the player has put in place since.
void keep_saves_before_reset() { report_save_failure(save_device_files().beforeReset(session().console())); }

// Reads and judges the file before the running game is replaced; the
// reason stays in load_failure when it fails.
bool load_game_bytes(const std::string& path) {
  Cartridge& cartridge = session().console().cartridge;
  std::vector<uint8_t> bytes;
  if (!game_file_read(path, bytes, load_failure)) return false;
  load_failure = game_file_problem(path, bytes);
  if (!load_failure.empty()) return false;
  if (!load_cartridge_data(bytes.data(), uint32_t(bytes.size()))) {
    load_failure = cartridge.refusal().empty() ? "It is not a cartridge image." : cartridge.refusal();
    return false;
  }
  cartridge.info.file_name = path;
  return true;
}

void report_load_failure(const std::string& path) {
  std::fprintf(stderr, "korvaxeon: can't load %s: %s\n", path.c_str(), load_failure.c_str());
}

// What the one loop does: play, or step the screens of the front end.
enum class Mode { Playing, Menu };

struct AppState {
  Mode mode = Mode::Playing;
};
AppState app;

// The sound thread plays with what it is handed: sound on or off and the
// volume, as the settings and the main menu left them.
void hand_sound_output() { audio_set_output(session().settings.sound_on != 0, volume_get()); }

// The main menu over a paused sound device; the loop steps it from here on.
void open_menu() {
  play_control_stop();  // the menu pauses play itself; play goes on at its pace after it
  controllers_stop();
  audio_pause();
  app.mode = Mode::Menu;
  if (!main_menu_open()) app_quit(1);
}

// Play goes on with the devices started again.
void close_main_menu() {
  main_menu_close();
  // No old picture under the next thumbnails.
  if (SDL_Surface* capture = screen_capture()) SDL_FillRect(capture, nullptr, 0);
  hand_sound_output();
  audio_resume();
  input_release_all();
  controllers_apply_settings();
  controllers_start();
  app.mode = Mode::Playing;
}

// What the main menu asked for; the menu, told how it went, may close.
void carry_out_menu_action(MainMenuAction action) {
  bool done = false;
  switch (action) {
    case MainMenuAction::LoadGame: {
      const std::string game = main_menu_picked_game();
      done = load_game_file(game.c_str()) == 1;
      if (!done) report_load_failure(game);
      break;
    }
    case MainMenuAction::LoadSlot:
      keep_saves_before_reset();
      done = load_slot(session().selected_slot);
      if (done) play_control_forget();
      break;
    case MainMenuAction::SaveSlot: done = save_slot(session().selected_slot); break;
    case MainMenuAction::Reset:
      keep_saves_before_reset();
      play_control_forget();
      reset_machine();
      done = true;
      break;
    case MainMenuAction::DeleteSlot: done = delete_slot(session().selected_slot); break;
    case MainMenuAction::StartRecording: done = recording_start(); break;
    case MainMenuAction::StopRecording: done = recording_stop(); break;
    case MainMenuAction::Screenshot:
      // Taken a few frames into play, once the menu is out of the picture.
      session().screenshot_countdown = SCREENSHOT_DELAY_FRAMES;
      done = true;
      break;
    case MainMenuAction::Quit: quit_request(); return;
    case MainMenuAction::None: return;
  }
  if (main_menu_action_done(action, done, load_failure)) menu_leave_top();
}

// One pass of the screens' runner and what the top screen asked of the
// application; when the last screen has closed, its message has had its
// time and the buttons are up, play goes on.
void step_screens() {
  video_window_sync(session().settings, false);  // a settings file saved here keeps the window
  menu_step_top();
  if (menu_take_quit()) quit_request();  // a screen's exit combination
  carry_out_menu_action(main_menu_take_action());
  if (menu_depth() == 0 && !menu_busy() && !quit_requested()) close_main_menu();
}

// The virtual keyboard open during play takes one reading of the buttons.
uint32_t read_play_keyboard() {
  ButtonState reading;
  buttons_read(reading);
  const int typed = vkbd_input(reading);
  if (controllers_type(typed)) return 0;
  return vkbd_take(typed);
}

// What the input step left for the application, in the order it needs.
void carry_out(uint32_t events) {
  if (events & INPUT_EVENT_READ_KEYBOARD) events |= read_play_keyboard();
  if (events & INPUT_EVENT_CLEAR_DISPLAY) ui_clear_display();
  if (events & (INPUT_EVENT_LOAD_SLOT | INPUT_EVENT_RESET)) keep_saves_before_reset();
  // The frames before a slot loaded or a reset are not the past of what plays.
  if ((events & INPUT_EVENT_LOAD_SLOT) && load_slot(session().selected_slot)) play_control_forget();
  if (events & INPUT_EVENT_RESET) play_control_forget();
  if (events & INPUT_EVENT_SAVE_SLOT) save_slot(session().selected_slot);
  if (events & INPUT_EVENT_RESET) reset_machine();
  if (events & INPUT_EVENT_MENU) open_menu();
}

void print_usage() {
  std::printf(
      "usage: korvaxeon [--log] [--home DIR] [CARTRIDGE]\n"
      "  Starts the Atari 7800 emulator on its main menu, or straight into the game.\n"
      "  CARTRIDGE   a .a78, .bin or .zip cartridge to play at once\n"
      "  --home DIR  keep the player's files (roms/, save/, scr/, settings, cheats, the\n"
      "              SaveKey and high score memories) in DIR instead of\n"
      "              $XDG_DATA_HOME/korvaxeon (~/.local/share/korvaxeon)\n"
      "  --log       report each file the emulator reads or writes, and why one failed,\n"
      "              on standard error\n"
      "  --help      this text\n"
      "  --version   the program's version\n");
}

// What the command line asks for.
struct CommandLine {
  bool log = false;
  bool help = false;
  bool version = false;
  std::string home;  // --home DIR
  std::string game;
  std::string error;  // bad usage, in words
};

CommandLine parse_command_line(int argc, char** argv) {
  CommandLine line;
  for (int k = 1; k < argc && line.error.empty(); ++k) {
    const std::string arg = argv[k];
    if (arg == "--help" || arg == "-h") {
      line.help = true;
    } else if (arg == "--version") {
      line.version = true;
    } else if (arg == "--log") {
      line.log = true;
    } else if (arg == "--home") {
      if (k + 1 >= argc || argv[k + 1][0] == '\0')
        line.error = "--home needs a folder";
      else
        line.home = argv[++k];
    } else if (arg.size() > 1 && arg[0] == '-') {
      line.error = "unknown option " + arg;
    } else if (!line.game.empty()) {
      line.error = "one cartridge at a time";
    } else {
      line.game = arg;
    }
  }
  return line;
}

// The handheld keeps everything in its working directory; the desktop keeps
// the player's files in the user folder and reads the shipped ones beside
// the program. False, with the reason on standard error, when the user
// folder cannot be had.
bool choose_folders(const CommandLine& line, const char* program) {
  std::string user = line.home, data = ".";
  if (!platform_drives_hardware()) {
    if (user.empty()) user = paths_default_user_folder();
    if (user.empty()) {
      std::fprintf(stderr,
                   "korvaxeon: neither XDG_DATA_HOME nor HOME is set: give a folder with --home DIR\n");
      return false;
    }
    data = paths_find_data_folder(program ? program : "");
    if (data.empty()) {
      std::fprintf(stderr,
                   "korvaxeon: the program's data folder (default.a78, help.txt, images) is missing\n");
      return false;
    }
  }
  paths_set(user.empty() ? "." : user, data);
  std::string error;
  if (!paths_make_user_folder(error)) {
    std::fprintf(stderr, "korvaxeon: %s\n", error.c_str());
    return false;
  }
  return true;
}

// SDL 1.2 without a display falls back to drawing on the terminal in
// characters, which nobody can play: on the desktop the program says what is
// missing instead. SDL_VIDEODRIVER names another driver on purpose.
bool display_missing() {
  if (platform_drives_hardware()) return false;
  const char* display = std::getenv("DISPLAY");
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  return (!display || !*display) && (!driver || !*driver);
}

}  // namespace

void app_init() {
  settings_set_startup_values();
  if (session().clock_applied != START_CLOCK_MHZ) {
    clock_set_mhz(START_CLOCK_MHZ);
    session().clock_applied = START_CLOCK_MHZ;
  }
  joystick_reset();
  keymap_reset_defaults();
  if (!screen_open(session().settings.window_scale, session().settings.full_screen != 0)) {
    std::fprintf(stderr, "korvaxeon: can't open the screen: %s\n", SDL_GetError());
    SDL_Quit();
    std::exit(1);
  }
  video_window_sync(session().settings, false);  // the window as it could be had
  remove_stale_temporaries(user_folder());
  screenshots_continue_numbering();
  clock_guard_crashes();
  if (!ui_start(data_folder())) app_quit(1);
  slots_make_surfaces();
  audio_open();
  scan_slots("");
  load_startup_profiles();
  load_desktop_keys();
  apply_clock_if_changed();
  hand_sound_output();
}

void app_run() {
  app_init();
  main_loop();
}

void main_loop() {
  Bios& bios = session().console().bios;
  if (bios.loadOptional(user_file(BIOS_FILE))) bios.enabled = true;
  if (!load_cartridge_file(data_file(DEFAULT_CARTRIDGE).c_str())) {
    std::fprintf(stderr, "korvaxeon: can't load the default cartridge %s\n",
                 data_file(DEFAULT_CARTRIDGE).c_str());
    app_quit(1);
  }
  television_follow();
  screen_set_title(session().game_name.c_str());
  input_start();
  // A game named on the command line starts at once; one that cannot be
  // loaded opens the menu with the reason in its message line.
  const bool started = !startup_game.empty() && load_game_file(startup_game.c_str()) == 1;
  if (!startup_game.empty() && !started) {
    report_load_failure(startup_game);
    main_menu_set_notice("Can't load " + game_name_for(without_extension(startup_game).c_str()) + ": " +
                         load_failure);
  }
  if (started) {
    // Play begins without the menu, which hands the sound and starts the
    // devices otherwise; the game's own settings file may have turned sound off.
    hand_sound_output();
    controllers_start();
  } else {
    app_open_main_menu();
  }
  for (;;) {
    if (quit_requested()) app_quit(0);
    app_step();
  }
}

Session& session() {
  Session*& running = session_slot();
  if (!running) running = new Session;
  return *running;
}

void app_new_session() {
  Session*& running = session_slot();
  delete running;
  running = new Session;
}

void app_open_main_menu() { open_menu(); }

bool app_menu_open() { return app.mode == Mode::Menu; }

bool app_step() {
  if (app.mode == Mode::Menu) {
    step_screens();
    return false;
  }
  return app_play_frame();
}

bool app_play_frame() {
  carry_out(input_frame());
  if (app.mode != Mode::Playing) return false;  // the menu takes the next passes
  // What the step carried out (a menu, a reset, a state) may have changed the
  // console, and a settings file read in a menu may choose another window.
  television_follow();
  video_window_sync(session().settings, true);
  Console& console = session().console();
  // The setting takes effect at once; no state holds it.
  console.setFmRate(session().settings.fm_half_rate ? FmRate::HALF : FmRate::FULL);
  if (!console.active()) return false;
  // Paused, rewinding or fast-forward: what this pass runs (PlayControl).
  const PlayPass pass = play_control_plan();
  bool ran = false;
  if (pass.rewind && play_control_step_back(console)) {
    // The frame from the state stepped back to draws its picture; the ring
    // keeps the state, not this frame.
    console.maria.drawColours(true);
    console.runFrame(session().machine_input);
  }
  for (int k = 0; k < pass.frames; ++k) {
    // The keys' console input, with what the ports' devices add to it this frame.
    MachineInput frame = session().machine_input;
    controllers_frame(frame);
    // A frame that frame skip or fast-forward drops is drawn in console colours only.
    console.maria.drawColours(k + 1 == pass.frames && video_next_frame_shown());
    // What the console is handed, as the runner's --input hands it over again.
    recording_frame(frame);
    report_save_failure(save_device_files().frame(console));
    console.runFrame(frame);
    play_control_frame_ran(console);
    if (pass.sound) audio_push_frame();
    ran = true;
  }
  video_show_mark(pass.mode == PlayMode::Paused ? "Paused" : nullptr);
  video_present_frame(vkbd_is_open());
  return ran;
}

namespace {

bool final_saves_written = false;  // the last write of the save devices was made (once a run)

// The save devices' last write, at most once however the program ends (a
// failed one would only fail again, and say so twice). The screen has
// closed: a failed write is told on standard error. False when a memory
// could not be written: the player's scores are lost unless they hear of it.
bool write_final_saves() {
  if (final_saves_written) return true;
  final_saves_written = true;
  if (save_device_files().flush(session().console())) return true;
  std::fprintf(stderr, "korvaxeon: %s\n", save_device_files().failure().c_str());
  return false;
}

}  // namespace

void app_quit(int code) {
  // The open screens close first: what they keep or save is kept.
  menu_close_above(0);
  // A note still playing is ramped down, not cut with a click (a few
  // milliseconds; a paused device returns at once).
  audio_pause();
  screen_close();
  // Written here and not in the exit handler, which cannot change the exit
  // status: an end that lost the saves is not a success.
  if (!write_final_saves() && code == 0) code = EXIT_SAVES_LOST;
  ticks_sleep_ms(EXIT_PAUSE_MS);
  std::exit(code);
}

void exit_handler() {
  recording_stop();
  write_final_saves();  // an end that did not pass through app_quit
  std::fclose(stdout);
  std::fclose(stderr);
  clock_close();
}

bool load_cartridge_file(const char* path) {
  keep_saves_before_reset();
  // The frames kept were another game's, or this one's before it started again.
  const bool loaded = session().console().loadCartridge(path);
  if (loaded) play_control_forget();
  return loaded;
}

bool load_cartridge_data(const uint8_t* bytes, uint32_t size) {
  keep_saves_before_reset();
  // The frames kept were another game's, or this one's before it started again.
  const bool loaded = session().console().loadCartridge(bytes, size);
  if (loaded) play_control_forget();
  return loaded;
}

int load_game_file(const char* path) {
  std::string file = path ? path : "";
  if (!load_game_bytes(file)) return -1;
  session().console().log.info("Playing game file " + file + ".");
  // The game's name, slots and profiles change only once its cartridge is running.
  const std::string stem = without_extension(file);
  scan_slots(stem.c_str());
  recording_set_game(stem);
  load_game_profiles();
  controllers_apply_settings();
  television_follow();  // the game's own region setting
  screen_set_title(session().game_name.c_str());
  // A list that cannot be written costs the player only the menu's shortcut.
  recent_games_add(file);
  return 1;
}

void app_set_startup_game(const std::string& path) { startup_game = path; }

const std::string& load_game_failure() { return load_failure; }

int app_prepare(int argc, char** argv) {
  const CommandLine line = parse_command_line(argc, argv);
  if (!line.error.empty()) {
    std::fprintf(stderr, "korvaxeon: %s\n", line.error.c_str());
    print_usage();
    return 2;
  }
  if (line.help) {
    print_usage();
    return 0;
  }
  if (line.version) {
    std::printf("korvaxeon %s\n", KORVAXEON_VERSION);
    return 0;
  }
  if (display_missing()) {
    std::fprintf(stderr,
                 "korvaxeon: no display: start it in a graphical session (DISPLAY is not set), "
                 "or name an SDL video driver in SDL_VIDEODRIVER\n");
    return 1;
  }
  if (line.log) session().console().log.setSink(Log::standardErrorSink);
  if (!choose_folders(line, argc > 0 ? argv[0] : nullptr)) return 1;
  app_set_startup_game(line.game);
  return -1;
}

int app_main(int argc, char** argv) {
  const int done = app_prepare(argc, argv);
  if (done >= 0) return done;
  clock_open();
  std::atexit(exit_handler);
  app_run();
}
