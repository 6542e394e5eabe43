#include "KeyCodes.h"

#include <cctype>
#include <cstring>

namespace {

// Handheld input index -> the Linux key code that drives it (inputs 0 to 11).
constexpr int INPUT_KEY_CODES[KEYED_INPUT_COUNT] = {
    LINUX_KEY_UP,     LINUX_KEY_RIGHT,    LINUX_KEY_DOWN,    LINUX_KEY_LEFT,
    LINUX_KEY_SPACE,  LINUX_KEY_LEFTCTRL, LINUX_KEY_LEFTALT, LINUX_KEY_LEFTSHIFT,
    LINUX_KEY_ESCAPE, LINUX_KEY_ENTER,    LINUX_KEY_TAB,     LINUX_KEY_BACKSPACE,
};

// X11 scancodes are the server's keycodes, not the kernel's, so a desktop
// build recognises the keys by symbol; these sit where the handheld's keys do.
// clang-format off
constexpr SDLKey DEFAULT_DESKTOP_KEYS[KEYED_INPUT_COUNT] = {
    SDLK_UP,    SDLK_RIGHT, SDLK_DOWN,  SDLK_LEFT,   SDLK_SPACE,  SDLK_LCTRL,
    SDLK_LALT,  SDLK_LSHIFT, SDLK_ESCAPE, SDLK_RETURN, SDLK_TAB,  SDLK_BACKSPACE,
};
// The usual layout of a USB pad under Linux: the four face buttons, the
// shoulders, then back and start. The directions come from the hat or stick.
constexpr int DEFAULT_PAD_BUTTONS[KEYED_INPUT_COUNT] = {
    -1, -1, -1, -1, /* X */ 3, /* A */ 1, /* B */ 0, /* Y */ 2,
    /* SELECT */ 6, /* START */ 7, /* L */ 4, /* R */ 5,
};
const char* const HANDHELD_LABELS[KEYED_INPUT_COUNT] = {
    "UP", "RIGHT", "DOWN", "LEFT", "X", "A", "B", "Y", "SELECT", "START", "L", "R",
};
// clang-format on

// Keys no button, keypad controller or window uses: B(ack) and N(ext)
// side by side for the held ones, P(ause) and O(ne frame) beside it.
constexpr SDLKey DEFAULT_PLAY_KEYS[PLAY_KEY_ROWS] = {SDLK_b, SDLK_n, SDLK_p, SDLK_o};
const char* const PLAY_KEY_NAMES[PLAY_KEY_ROWS] = {"Rewind", "FastForward", "Pause", "Advance"};

// Keys no button, play key, keypad controller or window uses, in the
// order of the switches on the console's front.
constexpr SDLKey SWITCH_KEYS[SWITCH_KEY_ROWS] = {SDLK_F2, SDLK_F3, SDLK_F4, SDLK_F5, SDLK_F6};
const char* const SWITCH_KEY_NAMES[SWITCH_KEY_ROWS] = {"Select", "Reset", "Pause", "Left diff", "Right diff"};

struct KeyName {
  SDLKey key;
  const char* name;
};
// Short names for the keys a hint is likely to show; the rest are SDL's.
constexpr KeyName SHORT_NAMES[] = {
    {SDLK_UP, "Up"},        {SDLK_RIGHT, "Right"},     {SDLK_DOWN, "Down"},     {SDLK_LEFT, "Left"},
    {SDLK_SPACE, "Space"},  {SDLK_LCTRL, "Ctrl"},      {SDLK_RCTRL, "RCtrl"},   {SDLK_LALT, "Alt"},
    {SDLK_RALT, "AltGr"},   {SDLK_LSHIFT, "Shift"},    {SDLK_RSHIFT, "RShift"}, {SDLK_ESCAPE, "Esc"},
    {SDLK_RETURN, "Enter"}, {SDLK_KP_ENTER, "KEnter"}, {SDLK_TAB, "Tab"},       {SDLK_BACKSPACE, "Bksp"},
    {SDLK_DELETE, "Del"},   {SDLK_INSERT, "Ins"},      {SDLK_HOME, "Home"},     {SDLK_END, "End"},
    {SDLK_PAGEUP, "PgUp"},  {SDLK_PAGEDOWN, "PgDn"},
};

struct KeyTables {
  SDLKey keys[KEYED_INPUT_COUNT];
  int pad[KEYED_INPUT_COUNT];
  SDLKey play[PLAY_KEY_ROWS];
  SDLKey extra[DESKTOP_ACTION_COUNT];  // SDLK_UNKNOWN: none
};
KeyTables default_tables() {
  KeyTables defaults{};
  std::memcpy(defaults.keys, DEFAULT_DESKTOP_KEYS, sizeof defaults.keys);
  std::memcpy(defaults.pad, DEFAULT_PAD_BUTTONS, sizeof defaults.pad);
  std::memcpy(defaults.play, DEFAULT_PLAY_KEYS, sizeof defaults.play);
  return defaults;
}
KeyTables tables = default_tables();

bool keyed(int input) { return input >= 0 && input < KEYED_INPUT_COUNT; }
bool is_action(int action) { return action >= 0 && action < DESKTOP_ACTION_COUNT; }

// The action (first to first + count - 1) whose extra is the key, or -1.
int extra_of(SDLKey key, int first, int count) {
  if (key == SDLK_UNKNOWN) return -1;
  for (int action = first; action < first + count; ++action)
    if (tables.extra[action] == key) return action - first;
  return -1;
}

bool menu_keys = false;  // the menus' habits of a desktop keyboard are on

// The input a habit key drives in the menus, or -1 for a key without one.
int habit_input(SDLKey key) {
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return 6;  // B
    case SDLK_ESCAPE:
    case SDLK_BACKSPACE: return 8;  // SELECT
    case SDLK_DELETE: return 11;    // R
    default: return -1;
  }
}

// The habit key named for an input in the menus, or nullptr.
const char* habit_key_name(int input) {
  if (input == 6) return "Enter";
  if (input == 8) return "Esc";
  if (input == 11) return "Del";
  return nullptr;
}
bool play_row(int index) { return index >= 0 && index < PLAY_KEY_ROWS; }
bool is_key(int key_code) { return key_code > SDLK_UNKNOWN && key_code < SDLK_LAST; }

// Whichever button or play key has the key now gets the one given up; an
// extra that had it has none.
void hand_over(SDLKey key, SDLKey given_up, const SDLKey* keeping) {
  for (SDLKey& extra : tables.extra)
    if (extra == key) extra = SDLK_UNKNOWN;
  for (SDLKey& other : tables.keys)
    if (other == key && &other != keeping) other = given_up;
  for (SDLKey& other : tables.play)
    if (other == key && &other != keeping) other = given_up;
}

}  // namespace

int platform_key_code(const SDL_keysym& key) {
#ifdef KORVAXEON_HANDHELD
  return key.scancode;
#else
  for (int input = 0; input < KEYED_INPUT_COUNT; ++input)
    if (DEFAULT_DESKTOP_KEYS[input] == key.sym) return INPUT_KEY_CODES[input];
  return -1;
#endif
}

int handheld_input_of_key_code(int code) {
  for (int input = 0; input < KEYED_INPUT_COUNT; ++input)
    if (INPUT_KEY_CODES[input] == code) return input;
  return -1;
}

int handheld_input_of_key(const SDL_keysym& key) {
#ifdef KORVAXEON_HANDHELD
  return handheld_input_of_key_code(key.scancode);
#else
  for (int input = 0; input < KEYED_INPUT_COUNT; ++input)
    if (tables.keys[input] == key.sym) return input;
  return extra_of(key.sym, 0, KEYED_INPUT_COUNT);
#endif
}

bool platform_key_uses_scancode() {
#ifdef KORVAXEON_HANDHELD
  return true;
#else
  return false;
#endif
}

SDLKey desktop_key(int input) { return keyed(input) ? tables.keys[input] : SDLK_UNKNOWN; }

// A key drives one input: taking it for another frees the old one's key,
// which gets the key the input had, so no input is left without a key.
void desktop_key_set(int input, int key_code) {
  // Checked as a number: a file's value need not be one of the library's keys.
  if (!keyed(input) || !is_key(key_code)) return;
  const SDLKey key = SDLKey(key_code);
  hand_over(key, tables.keys[input], &tables.keys[input]);
  tables.keys[input] = key;
}

void desktop_keys_reset() {
  std::memcpy(tables.keys, DEFAULT_DESKTOP_KEYS, sizeof tables.keys);
  std::memset(tables.extra, 0, sizeof tables.extra);
  play_keys_reset();
  menu_keys = false;
}

void desktop_menu_keys_set(bool on) { menu_keys = on && !platform_key_uses_scancode(); }
bool desktop_menu_keys() { return menu_keys; }

int handheld_input_of_menu_key(const SDL_keysym& key) {
  const int habit = menu_keys ? habit_input(key.sym) : -1;
  return habit >= 0 ? habit : handheld_input_of_key(key);
}

SDLKey play_key(int index) { return play_row(index) ? tables.play[index] : SDLK_UNKNOWN; }

void play_key_set(int index, int key_code) {
  if (!play_row(index) || !is_key(key_code)) return;
  const SDLKey key = SDLKey(key_code);
  hand_over(key, tables.play[index], &tables.play[index]);
  tables.play[index] = key;
}

void play_keys_reset() { std::memcpy(tables.play, DEFAULT_PLAY_KEYS, sizeof tables.play); }

int play_key_of(const SDL_keysym& key) {
  if (platform_key_uses_scancode()) return -1;
  for (int index = 0; index < PLAY_KEY_ROWS; ++index)
    if (tables.play[index] == key.sym) return index;
  return extra_of(key.sym, PLAY_ACTION, PLAY_KEY_ROWS);
}

SDLKey switch_key(int index) {
  return index >= 0 && index < SWITCH_KEY_ROWS ? SWITCH_KEYS[index] : SDLK_UNKNOWN;
}

int switch_key_of(const SDL_keysym& key) {
  if (platform_key_uses_scancode()) return -1;
  for (int index = 0; index < SWITCH_KEY_ROWS; ++index)
    if (SWITCH_KEYS[index] == key.sym) return index;
  return extra_of(key.sym, SWITCH_ACTION, SWITCH_KEY_ROWS);
}

const char* switch_key_name(int index) {
  return index >= 0 && index < SWITCH_KEY_ROWS ? SWITCH_KEY_NAMES[index] : nullptr;
}

SDLKey desktop_action_key(int action) {
  if (action < PLAY_ACTION) return desktop_key(action);
  if (action < SWITCH_ACTION) return play_key(action - PLAY_ACTION);
  return switch_key(action - SWITCH_ACTION);
}

SDLKey extra_key(int action) { return is_action(action) ? tables.extra[action] : SDLK_UNKNOWN; }

bool extra_key_set(int action, int key_code) {
  if (!is_action(action) || !is_key(key_code)) return false;
  const SDLKey key = SDLKey(key_code);
  if (key == desktop_action_key(action)) {
    tables.extra[action] = SDLK_UNKNOWN;
    return true;
  }
  // Handing another action's own key over would leave it with none.
  for (int other = 0; other < DESKTOP_ACTION_COUNT; ++other)
    if (desktop_action_key(other) == key) return false;
  for (SDLKey& extra : tables.extra)
    if (extra == key) extra = SDLK_UNKNOWN;
  tables.extra[action] = key;
  return true;
}

const char* play_key_name(int index) { return play_row(index) ? PLAY_KEY_NAMES[index] : nullptr; }

int pad_button(int input) { return keyed(input) ? tables.pad[input] : -1; }

void pad_button_set(int input, int button) {
  if (!keyed(input) || button < -1 || button >= PAD_BUTTON_COUNT) return;
  if (button >= 0)
    for (int other = 0; other < KEYED_INPUT_COUNT; ++other)
      if (other != input && tables.pad[other] == button) tables.pad[other] = tables.pad[input];
  tables.pad[input] = button;
}

void pad_buttons_reset() { std::memcpy(tables.pad, DEFAULT_PAD_BUTTONS, sizeof tables.pad); }

int handheld_input_of_pad_button(int button) {
  if (button < 0) return -1;
  for (int input = 0; input < KEYED_INPUT_COUNT; ++input)
    if (tables.pad[input] == button) return input;
  return -1;
}

const char* handheld_button_label(int input) { return keyed(input) ? HANDHELD_LABELS[input] : nullptr; }

const char* button_key_name(int input) {
  const char* habit = menu_keys ? habit_key_name(input) : nullptr;
  return habit ? habit : button_play_key_name(input);
}

const char* button_play_key_name(int input) {
  if (!keyed(input)) return "?";
  if (platform_key_uses_scancode()) return HANDHELD_LABELS[input];
  return desktop_key_name(tables.keys[input]);
}

const char* desktop_key_name(SDLKey key) {
  for (const KeyName& entry : SHORT_NAMES)
    if (entry.key == key) return entry.name;
  // SDL's own names ("f5", "a", "left super"), with a capital for the longer ones.
  static char name[32];
  const char* sdl = SDL_GetKeyName(key);
  std::strncpy(name, sdl ? sdl : "?", sizeof name - 1);
  name[sizeof name - 1] = '\0';
  if (std::strlen(name) > 1) name[0] = char(std::toupper(static_cast<unsigned char>(name[0])));
  return name;
}
