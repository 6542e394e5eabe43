// Menu: the screens of the front end and the one runner they all go through.
// The open screens form a stack; only the top one is drawn and stepped. A
// screen gives a drawing of itself and a step that takes one reading of the
// buttons; a step opens another screen by pushing it, not by running it, so
// control always comes back to the one loop that steps the top screen. No
// step waits: a wait for the buttons to be let go, a message's second on
// the screen and the key repeat are the runner's, one pass at a time.
#pragma once
#include <cstdint>
#include <string>

#include "Buttons.h"
#include "Toolkit.h"

// Quit: the player asked the program to end from the screen (its exit
// combination). The runner closes nothing for it and hands it on
// (menu_take_quit); the application ends the program, and every open
// screen's leave runs then.
enum class MenuStep { Stay, Leave, Quit };

enum class MenuReading {
  // Counts a reading with a button down, reading again 100 ms after each
  // empty one. Every key that goes down counts, however fast the presses
  // come; a combination held on counts again every 150 ms.
  Presses,
  // Every change of the buttons counts at once, a release, a typed
  // character and any key or pad button that goes down too; a held
  // combination counts again after 150 ms. Nothing is redrawn while the
  // buttons stay as they are, and with none held the buttons are read every
  // 50 ms.
  Changes,
  // As Changes, and a redraw every 150 ms while nothing is held (the text
  // cursor blinks); a combination held through a slow pass repeats fast.
  Typing,
};

struct MenuScreen {
  MenuReading reading;
  void (*draw)();                              // the whole screen, not yet presented
  MenuStep (*step)(const ButtonState& state);  // one accepted reading
  // Once the screen has left (its step said so, or the program is quitting;
  // a step that opens a screen and leaves closes when that one has):
  // what it keeps or saves, before the screen under it goes on.
  void (*leave)() = nullptr;
  // When a screen this one opened has left: reads what it brought back and
  // may leave as well. Not called once the program is quitting.
  MenuStep (*resume)() = nullptr;
};

// The most screens open at once; an opening beyond it is refused.
constexpr int MENU_STACK_DEPTH = 8;

// Pushes the screen on top of the open ones; its first reading counts at
// once. False (nothing opened) when the stack is full.
bool menu_open(const MenuScreen& screen);
// How many screens are open; 0 while the game plays.
int menu_depth();
// The top screen, or nullptr when none is open.
const MenuScreen* menu_top();
// One pass of the runner: while a message is up, lets its time run; while a
// release is awaited, reads the buttons for it; otherwise
// draws and presents the top screen when it has changed, takes one reading
// of the buttons and, when the reading counts by the screen's rule, steps
// it; a screen that leaves is closed. A pass that found nothing to do sleeps
// a few milliseconds, so a loop of passes does not spin. Does nothing when
// no screen is open, no message up and no release awaited, or a quit is
// pending.
void menu_step_top();
// True, once, after a step asked the program to end (MenuStep::Quit).
bool menu_take_quit();
// True while a message is up or a release is awaited: the passes are not
// done with, even once every screen has closed (play waits for them).
bool menu_busy();
// Closes the top screen at once.
void menu_close_top();
// Closes the top screen as its step leaving does: at once, or once the
// message up has had its time.
void menu_leave_top();
// Closes every open screen above depth, top first (the program is quitting).
void menu_close_above(int depth);

// The next reading of the top screen counts at once, whatever was held
// before. A screen opened from a step does this for its opener when it leaves.
void menu_forget_repeat();
// The next passes wait until the buttons are up, then the top screen's next
// reading counts at once: a press that opened, closed or answered something
// is not taken again by the screen that comes next.
void menu_await_release();

// The key the player presses for a button (BUTTON_B ...): the button's own
// label on the handheld, its desktop key on the desktop. Every hint and prompt
// names buttons through this.
const char* menu_key_name(uint32_t button);
// "press <B's key> to confirm !", for the prompts that ask before acting.
const char* menu_confirm_prompt();

// (value mod count), never negative: the highlight and the slots wrap round.
int menu_wrap(int value, int count);
// UP or DOWN moves the highlight round the count entries; false for any other buttons.
bool menu_move_highlight(uint32_t buttons, int& item, int count);
// Leaves a menu on a working copy: Y throws it away (discard is set), SELECT
// applies it.
MenuStep menu_leave_applying(uint32_t buttons, bool& discard);

// Draws the screen, writes the text over it at (x, y) and presents it; the
// next passes keep it up for one second on the clock, taking no reading
// meanwhile, so presses made while it is up are the next readings. A screen
// that leaves with a message up ("Recording input !") closes once it has had
// its second.
void menu_show_message(void (*draw)(), int x, int y, const char* text, UiColour colour);
// The same with the screen drawn before change runs, as it was.
void menu_show_while(void (*draw)(), int x, int y, const char* text, UiColour colour, void (*change)());
// A message as it was put up.
struct MenuMessage {
  std::string text;
  int x = 0, y = 0;
  UiColour colour = {};
  uint32_t shown_ms = 0;  // when it went up, on the millisecond clock
};
// The message up now, or nullptr.
const MenuMessage* menu_message();
// No screen, message or awaited release, as at program start (a fresh
// session; the screens have been closed).
void menu_reset();
