// Menu: the screens of the front end and the one runner they all go through.
// The open screens form a stack; only the top one is drawn and stepped. A
// screen gives a drawing of itself and a step that takes one reading of the
// buttons; a step opens another screen by pushing it, not by running it, so
// control always comes back to the one loop that steps the top screen.
#pragma once
#include <cstdint>

#include "Buttons.h"
#include "Toolkit.h"

enum class MenuStep { Stay, Leave };

enum class MenuReading {
  // Waits for a press, sleeping 100 ms after each empty reading. Every key
  // that goes down counts, however fast the presses come; a combination
  // held on counts again every 150 ms.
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
// Draws and presents the top screen, takes one reading of the buttons by its
// rule and steps it; a screen that leaves is closed. Does nothing when no
// screen is open or a quit is pending.
void menu_step_top();
// Closes the top screen as if its step had left.
void menu_close_top();
// Closes every open screen above depth, top first (the program is quitting).
void menu_close_above(int depth);

// Steps the top screen, just opened with menu_open, and every screen it opens
// until it has left, or until quit_requested(), which closes it and every
// screen it opened. For the screens' own run-to-the-end entry points.
void menu_run_opened();

// The next reading of the top screen counts at once, whatever was held
// before. A screen opened from a step does this for its opener when it leaves.
void menu_forget_repeat();
// Waits until the buttons are up, then forgets the repeat.
void menu_wait_release();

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

// Draws the screen, writes the text over it at (x, y), presents it and holds
// it for one second; presses made meanwhile wait for the next reading.
void menu_show_message(void (*draw)(), int x, int y, const char* text, UiColour colour);
// The same with the text left up only while change runs, then one second.
void menu_show_while(void (*draw)(), int x, int y, const char* text, UiColour colour, void (*change)());
