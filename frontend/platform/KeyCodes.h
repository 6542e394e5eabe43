// KeyCodes: the platform layer between SDL's key and joystick events and the
// handheld's buttons. On the handheld the event's scancode is the Linux input
// key code of one of its keys; under X11 it is not, so the desktop build goes
// through the key symbol, by a table the player can change (the desktop key
// of each handheld button), and a gamepad's buttons through a second table.
#pragma once
#include <SDL/SDL.h>

#include <cstdint>

// The Linux input key codes of the handheld's keys.
enum LinuxKeyCode : int {
  LINUX_KEY_ESCAPE = 1,
  LINUX_KEY_BACKSPACE = 14,
  LINUX_KEY_TAB = 15,
  LINUX_KEY_ENTER = 28,
  LINUX_KEY_LEFTCTRL = 29,
  LINUX_KEY_LEFTSHIFT = 42,
  LINUX_KEY_LEFTALT = 56,
  LINUX_KEY_SPACE = 57,
  LINUX_KEY_UP = 103,
  LINUX_KEY_LEFT = 105,
  LINUX_KEY_RIGHT = 106,
  LINUX_KEY_DOWN = 108,
};

// The handheld inputs a key or a pad can drive: UP ... RTRIGGER.
constexpr int KEYED_INPUT_COUNT = 12;

// The Linux input key code of a key event, or -1 for a key the handheld lacks.
int platform_key_code(const SDL_keysym& key);

// The handheld input (0 to 11) driven by a Linux key code, or -1.
int handheld_input_of_key_code(int code);

// The handheld input (0 to 11) a key event drives, or -1: the scancode on
// the handheld, the desktop key table elsewhere.
int handheld_input_of_key(const SDL_keysym& key);

// True in the handheld build, where the scancode is the key code; the desktop
// build goes through the key symbol instead.
bool platform_key_uses_scancode();

// The desktop key of each handheld input, changeable; the defaults are the
// keys laid out like the handheld's (arrows, Space, Ctrl, Alt, Shift, Escape,
// Enter, Tab, Backspace).
SDLKey desktop_key(int input);
void desktop_key_set(int input, int key_code);  // a code that is no key is ignored
void desktop_keys_reset();                      // the extras and the menus' habits go off too, as at start

// The desktop's play keys, apart from the handheld's buttons: rewind,
// fast-forward, pause and frame advance (bit k of ButtonState::play is play
// key k). A key drives a button or a play key, never both: taking a key from
// the other kind hands it the key given up, as between two buttons. The
// handheld has no keys to spare: its play controls are the key maps'
// commands on a shoulder layer, and no key is a play key there.
constexpr int PLAY_KEY_ROWS = 4;
SDLKey play_key(int index);
void play_key_set(int index, int key_code);  // a code that is no key is ignored
void play_keys_reset();
// The play key (0 to 3) a key event presses, or -1.
int play_key_of(const SDL_keysym& key);
// Its name on the keys page and in the files: "Rewind", "FastForward", ...
const char* play_key_name(int index);

// The console's switches on desktop keys of their own, F2 to F6: SELECT,
// RESET, PAUSE and the left and right difficulty switches (bit k of
// ButtonState::console is switch key k). On the handheld they stay where
// the key maps put them. A key that drives a button drives only that.
constexpr int SWITCH_KEY_ROWS = 5;
SDLKey switch_key(int index);
// The switch key (0 to 4) a key event presses, or -1.
int switch_key_of(const SDL_keysym& key);
// Its name on the keys page: "Select", "Reset", "Pause", "Left diff", "Right diff".
const char* switch_key_name(int index);

// Every desktop action can take one extra key besides its own: actions 0 to
// 11 are the handheld's buttons, then the play keys, then the switch keys.
// An extra drives its action as the own key does, in play and in the menus.
// Keys stay unique: an extra that is another action's own key is refused,
// one that is another's extra moves here, the action's own key clears it;
// an own key taken by a button or a play key takes it from any extra.
constexpr int PLAY_ACTION = KEYED_INPUT_COUNT;
constexpr int SWITCH_ACTION = PLAY_ACTION + PLAY_KEY_ROWS;
constexpr int DESKTOP_ACTION_COUNT = SWITCH_ACTION + SWITCH_KEY_ROWS;
// The action's own key: desktop_key, play_key or switch_key.
SDLKey desktop_action_key(int action);
// Its extra key, SDLK_UNKNOWN for none.
SDLKey extra_key(int action);
// False when refused (or no action or no key); true when set or cleared.
bool extra_key_set(int action, int key_code);

// The gamepad button (SDL's index) of each handheld input, or -1 for none;
// the directions come from the hat or the first stick and have none.
constexpr int PAD_BUTTON_COUNT = 32;  // buttons past this are not read
int pad_button(int input);
void pad_button_set(int input, int button);
void pad_buttons_reset();
// The handheld input a pad button drives, or -1.
int handheld_input_of_pad_button(int button);

// While the menus are up a desktop keyboard keeps its own habits there as
// well: Enter and the keypad's Enter confirm as B does, Escape and Backspace
// go back as SELECT does, Delete deletes as R does; the other keys drive
// their buttons as in play. Off during play, while text is typed and on the
// handheld, whose keys stay its buttons.
void desktop_menu_keys_set(bool on);
bool desktop_menu_keys();
// The handheld input (0 to 11) a key event drives, the menus' habits
// included while they are on; -1 for none.
int handheld_input_of_menu_key(const SDL_keysym& key);

// The name every hint and prompt gives a handheld input: the handheld's own
// label ("B", "SELECT", "L") there, the desktop key ("Alt", "Esc", "Tab") on
// the desktop; while the menus' habits are on, the habit's key for B, SELECT
// and R ("Enter", "Esc", "Del").
const char* button_key_name(int input);
// The desktop key that drives the input during play ("Alt" for B), whatever
// the menus' habits are; the handheld's label on the handheld.
const char* button_play_key_name(int input);
// The handheld's own label of an input ("UP", "B", "SELECT", "L"), or nullptr.
const char* handheld_button_label(int input);
// A short name of a desktop key ("Alt", "Space", "F5", "a").
const char* desktop_key_name(SDLKey key);
