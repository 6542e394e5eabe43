// Menu: the loop every screen of the front end runs on. A screen gives a
// drawing of itself and a step that takes one reading of the buttons; the
// runner draws, presents, reads the buttons by the screen's rule and steps
// until the step says to leave or the program is asked to quit.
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
};

// Runs the screen until its step leaves or quit_requested().
void menu_run(const MenuScreen& screen);

// The next reading of the running screen counts at once, whatever was held
// before. A screen run from inside a step does this for its caller by itself.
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
