#include "Profiles.h"

#include <strings.h>

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Cheats.h"
#include "FileIo.h"
#include "Input.h"
#include "KeyCodes.h"
#include "Paths.h"
#include "Platform.h"
#include "SafeFile.h"
#include "Session.h"
#include "Settings.h"
#include "Slots.h"

namespace {

using Line = char[PROFILE_LINE_MAX + 1];

const char* const LAYER_PREFIXES[KEYMAP_LAYERS] = {"", "L_", "R_"};
constexpr int32_t KEY_CODE_MIN = KEY_SHIFT_R;
constexpr int32_t KEY_CODE_MAX = CONSOLE_KEY_COUNT - 1;

// Reads one line of at most PROFILE_LINE_MAX characters into line; the rest
// of a longer line is skipped rather than read as a line of its own, so the
// tail of a long comment can never pass for a setting. The line ends at its
// first carriage return, and a NUL byte ends it as well. False at the end.
bool read_line(FILE* file, Line& line) {
  size_t length = 0;
  bool any = false;
  for (int c; (c = std::getc(file)) != EOF;) {
    any = true;
    if (c == '\n') break;
    if (length < size_t(PROFILE_LINE_MAX)) line[length++] = char(c);
  }
  line[length] = '\0';
  if (char* cr = std::strchr(line, '\r')) *cr = '\0';
  return any;
}

// A decimal number as atoi reads it, held to 32 bits instead of overflowing;
// false when the text starts with no number at all.
bool read_number(const char* text, int32_t& number) {
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (end == text) return false;
  number = value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : int32_t(value);
  return true;
}

bool blank(const char* text) {
  for (; *text; ++text)
    if (!std::isspace(static_cast<unsigned char>(*text))) return false;
  return true;
}

// A line of a key=number file, numbered from 1 for the messages.
struct NumberedLine {
  const char* path;
  int number;
};

// Splits "key=number": key is everything before the first '=', untrimmed. A
// line that is no blank line, no comment and no such assignment is named on
// stderr and skipped: the lines around it are read all the same, and the
// value it meant to set keeps the one it had.
bool split_assignment(Line& line, const NumberedLine& where, const char*& key, int32_t& value) {
  if (line[0] == '#' || blank(line)) return false;
  char* equals = std::strchr(line, '=');
  const char* problem = !equals ? "no '=' in it" : equals == line ? "no name before '='" : nullptr;
  if (!problem && !read_number(equals + 1, value)) problem = "no number after '='";
  if (problem) {
    std::fprintf(stderr, "korvaxeon: %s line %d skipped: %s\n", where.path, where.number, problem);
    return false;
  }
  *equals = '\0';
  key = line;
  return true;
}

bool kept_in(const SettingRow& row, SettingFile file) { return row.key && (row.files & file); }

void assign_setting(SettingFile file, const char* key, int32_t value) {
  for (int k = 0; k < SETTING_ROW_COUNT; ++k) {
    const SettingRow& row = SETTING_ROWS[k];
    if (!kept_in(row, file) || strcasecmp(row.key, key) != 0) continue;
    if (row.read_clamped) {
      if (value < row.min) value = row.min;
      if (value > row.max) value = row.max;
    }
    session().settings.*row.field = value;
    return;
  }
}

bool load_setting_lines(const char* path, SettingFile file) {
  if (!path) return false;
  FILE* stream = FileIo::openForReading(path, true);
  if (!stream) return false;
  Line line;
  for (NumberedLine where{path, 1}; read_line(stream, line); ++where.number) {
    const char* key;
    int32_t value;
    if (split_assignment(line, where, key, value)) assign_setting(file, key, value);
  }
  std::fclose(stream);
  return true;
}

// Which of a file's rows a save writes: the player's, the game's, or both
// (the file of no game, which is both at once).
enum class Owners { Player, Game, Both };

bool written(const SettingRow& row, Owners owners) {
  if (owners == Owners::Both) return true;
  return (row.owner == SettingOwner::Game) == (owners == Owners::Game);
}

bool save_setting_lines(const std::string& path, SettingFile file, Owners owners = Owners::Both) {
  ReplacingFile out(path);
  if (!out.stream()) return false;
  for (int k = 0; k < SETTING_ROW_COUNT; ++k) {
    const SettingRow& row = SETTING_ROWS[k];
    if (kept_in(row, file) && written(row, owners))
      std::fprintf(out.stream(), "%s=%d\n", row.key, int(session().settings.*row.field));
  }
  return out.commit();
}

// The game's name before any game is loaded: its settings file is the player's own.
constexpr const char* NO_GAME = "default";

// "%s/<kind>/%s.<kind>" for the game named; false when it would not fit.
bool profile_path_of(std::string& path, const char* kind, const char* game) {
  return format_path(path, "%s/%s/%s.%s", user_folder().c_str(), kind, game, kind);
}

// The same for the current game.
bool profile_path(std::string& path, const char* kind) {
  return profile_path_of(path, kind, session().game_name.c_str());
}

void apply_clock() {
  if (session().settings.cpu_clock_mhz == session().clock_applied) return;
  clock_set_mhz(session().settings.cpu_clock_mhz);
  session().clock_applied = session().settings.cpu_clock_mhz;
}

bool assign_key(Keymap& working, const char* key, int32_t value) {
  int layer = KEYMAP_NORMAL;
  if (strncasecmp(key, LAYER_PREFIXES[KEYMAP_L], 2) == 0) layer = KEYMAP_L;
  if (strncasecmp(key, LAYER_PREFIXES[KEYMAP_R], 2) == 0) layer = KEYMAP_R;
  const char* name = key + std::strlen(LAYER_PREFIXES[layer]);
  for (int input = 0; input < HANDHELD_INPUT_COUNT; ++input) {
    if (strcasecmp(HANDHELD_INPUT_NAMES[input], name) != 0) continue;
    // A code no table knows would index past the menus' name lists.
    working[layer][input] = value < KEY_CODE_MIN || value > KEY_CODE_MAX ? int32_t(KEY_NONE) : value;
    return true;
  }
  return false;
}

constexpr const char* DESKTOP_KEYS_FILE = "desktop_keys.cfg";

bool desktop_keys_path(std::string& path) {
  return format_path(path, "%s/%s", user_folder().c_str(), DESKTOP_KEYS_FILE);
}

// The switch keys' names in the file, one word each.
constexpr const char* SWITCH_FILE_NAMES[SWITCH_KEY_ROWS] = {"Select", "Reset", "Pause", "LeftDiff",
                                                            "RightDiff"};

// An action's name in the file after "extra_": "key_B", "play_Rewind", "switch_LeftDiff".
std::string action_file_name(int action) {
  if (action < PLAY_ACTION) return std::string("key_") + handheld_button_label(action);
  if (action < SWITCH_ACTION) return std::string("play_") + play_key_name(action - PLAY_ACTION);
  return std::string("switch_") + SWITCH_FILE_NAMES[action - SWITCH_ACTION];
}

// "key_B=308" or "pad_B=0": the handheld input the name after the prefix gives.
bool assign_desktop_key(const char* key, int32_t value) {
  // "extra_key_B=13": an action's extra key, after every own key in a written file.
  if (strncasecmp(key, "extra_", 6) == 0) {
    for (int action = 0; action < DESKTOP_ACTION_COUNT; ++action) {
      if (strcasecmp(action_file_name(action).c_str(), key + 6) != 0) continue;
      extra_key_set(action, value);  // refuses what no key has, or another action's own key
      return true;
    }
    return false;
  }
  // "play_Rewind=98": a play key (KeyCodes' names).
  if (strncasecmp(key, "play_", 5) == 0) {
    for (int index = 0; index < PLAY_KEY_ROWS; ++index) {
      if (strcasecmp(play_key_name(index), key + 5) != 0) continue;
      play_key_set(index, value);  // ignores what no key has
      return true;
    }
    return false;
  }
  const bool pad = strncasecmp(key, "pad_", 4) == 0;
  if (!pad && strncasecmp(key, "key_", 4) != 0) return false;
  for (int input = 0; input < KEYED_INPUT_COUNT; ++input) {
    if (strcasecmp(handheld_button_label(input), key + 4) != 0) continue;
    if (pad)
      pad_button_set(input, value);  // both setters ignore what no key or button has
    else
      desktop_key_set(input, value);
    return true;
  }
  return false;
}

// The first number of text in base, at least one digit; end is past it. Read
// as 64 bits on every machine: the handheld's 32-bit long would clamp an
// over-long number instead of keeping its low bits.
bool read_field(const char* text, int base, long long& value) {
  char* end = nullptr;
  value = std::strtoll(text, &end, base);
  return end != text;
}

// "state,address,value,comment" with the comment keeping any further commas.
bool parse_cheat(Line& line, CheatEntry& cheat) {
  if (line[0] == '#') return false;
  char* fields[4] = {line, nullptr, nullptr, nullptr};
  for (int k = 1; k < 4; ++k) {
    char* comma = std::strchr(fields[k - 1], ',');
    if (!comma) return false;
    *comma = '\0';
    fields[k] = comma + 1;
  }
  long long state, address, value;
  if (!read_field(fields[0], 10, state) || !read_field(fields[1], 16, address) ||
      !read_field(fields[2], 16, value))
    return false;
  if (uint8_t(state) == CHEAT_EMPTY) return false;
  cheat = CheatEntry{};
  cheat.state = uint8_t(state);
  cheat.address = uint16_t(address);
  cheat.value = uint8_t(value);
  std::memcpy(cheat.comment, fields[3], strnlen(fields[3], CHEAT_COMMENT_LENGTH));  // the rest stays 0
  return true;
}

}  // namespace

void load_settings_file(const char* path) {
  // A file from before the ports' and region settings, or none at all, leaves
  // the devices and the television system to the cartridge.
  settings_forget_game_choices();
  if (!load_setting_lines(path, SETTINGS_FILE)) return;
  apply_clock();
  volume_set(session().settings.volume);
}

bool save_settings() {
  session().settings.volume = volume_get();
  std::string game;
  if (!profile_path(game, "set")) return false;
  if (session().game_name == NO_GAME) return save_setting_lines(game, SETTINGS_FILE);
  std::string player;
  if (!profile_path_of(player, "set", NO_GAME)) return false;
  return save_setting_lines(player, SETTINGS_FILE, Owners::Player) &&
         save_setting_lines(game, SETTINGS_FILE, Owners::Game);
}

void reset_settings() {
  // Switching auto-fire off first also lets go of a fire button it holds down right now.
  autofire_set_mode(false);
  settings_apply_reset(&SettingRow::on_reset);
  if (session().clock_applied != CLOCK_DEFAULT_MHZ) {
    clock_set_mhz(CLOCK_DEFAULT_MHZ);
    session().clock_applied = CLOCK_DEFAULT_MHZ;
  }
}

bool load_keyboard_file(const char* path) {
  if (!path) return false;
  FILE* file = FileIo::openForReading(path, true);
  if (!file) return false;
  // From the built-in mapping, not the live one: what the file leaves out returns to its default.
  Keymap working;
  std::memcpy(working, keymap_default, sizeof working);
  Line line;
  for (NumberedLine where{path, 1}; read_line(file, line); ++where.number) {
    const char* key;
    int32_t value;
    if (split_assignment(line, where, key, value)) assign_key(working, key, value);
  }
  std::memcpy(session().keymap, working, sizeof session().keymap);
  std::fclose(file);
  session().input.shift_l = session().input.shift_r = false;
  return true;
}

bool save_keyboard() {
  std::string path;
  if (!profile_path(path, "kbd")) return false;
  ReplacingFile out(path);
  if (!out.stream()) return false;
  for (int layer = 0; layer < KEYMAP_LAYERS; ++layer)
    for (int input = 0; input < HANDHELD_INPUT_COUNT; ++input)
      std::fprintf(out.stream(), "%s%s=%d\n", LAYER_PREFIXES[layer], HANDHELD_INPUT_NAMES[input],
                   int(session().keymap[layer][input]));
  return out.commit();
}

bool load_joystick_file(const char* path) { return load_setting_lines(path, JOYSTICK_FILE); }

bool save_joystick() {
  std::string path;
  if (!profile_path(path, "joy")) return false;
  return save_setting_lines(path, JOYSTICK_FILE);
}

bool load_desktop_keys_file(const char* path) {
  if (!path) return false;
  FILE* file = FileIo::openForReading(path, true);
  if (!file) return false;
  desktop_keys_reset();
  pad_buttons_reset();
  Line line;
  for (NumberedLine where{path, 1}; read_line(file, line); ++where.number) {
    const char* key;
    int32_t value;
    if (split_assignment(line, where, key, value)) assign_desktop_key(key, value);
  }
  std::fclose(file);
  return true;
}

bool save_desktop_keys() {
  std::string path;
  if (!desktop_keys_path(path)) return false;
  ReplacingFile out(path);
  if (!out.stream()) return false;
  for (int input = 0; input < KEYED_INPUT_COUNT; ++input)
    std::fprintf(out.stream(), "key_%s=%d\npad_%s=%d\n", handheld_button_label(input),
                 int(desktop_key(input)), handheld_button_label(input), pad_button(input));
  for (int index = 0; index < PLAY_KEY_ROWS; ++index)
    std::fprintf(out.stream(), "play_%s=%d\n", play_key_name(index), int(play_key(index)));
  // Only the extras set: a file without any reads as before they were kept.
  for (int action = 0; action < DESKTOP_ACTION_COUNT; ++action)
    if (extra_key(action) != SDLK_UNKNOWN)
      std::fprintf(out.stream(), "extra_%s=%d\n", action_file_name(action).c_str(), int(extra_key(action)));
  return out.commit();
}

void load_desktop_keys() {
  std::string path;
  if (desktop_keys_path(path) && file_exists(path)) load_desktop_keys_file(path.c_str());
}

void load_cheat_file(const char* path) {
  cheats_clear();
  if (!path) return;
  FILE* file = FileIo::openForReading(path, true);
  if (!file) return;
  Line line;
  // Lines past the tenth cheat are not read.
  for (int filled = 0; filled < CHEAT_COUNT && read_line(file, line);) {
    CheatEntry cheat;
    if (parse_cheat(line, cheat)) cheat_table()[filled++] = cheat;
  }
  std::fclose(file);
}

bool save_cheats() {
  std::string path;
  if (!profile_path(path, "cht")) return false;
  ReplacingFile out(path);
  if (!out.stream()) return false;
  for (const CheatEntry& cheat : cheat_table())
    if (cheat.state != CHEAT_EMPTY)
      std::fprintf(out.stream(), "%d,%x,%x,%s\n", int(cheat.state), unsigned(cheat.address),
                   unsigned(cheat.value), cheat.comment);
  return out.commit();
}

void load_startup_profiles() {
  std::string path;
  if (profile_path(path, "set")) load_settings_file(path.c_str());
  if (profile_path(path, "kbd") && file_exists(path)) load_keyboard_file(path.c_str());
  if (profile_path(path, "joy") && file_exists(path)) load_joystick_file(path.c_str());
  // A name too long for a path still leaves no other game's cheats poking memory.
  load_cheat_file(profile_path(path, "cht") ? path.c_str() : nullptr);
  apply_clock();
}

void load_game_profiles() {
  std::string path;
  if (profile_path(path, "kbd") && file_exists(path)) load_keyboard_file(path.c_str());
  if (profile_path(path, "joy") && file_exists(path)) load_joystick_file(path.c_str());
  load_cheat_file(profile_path(path, "cht") ? path.c_str() : nullptr);
  if (profile_path(path, "set")) load_settings_file(path.c_str());
}
