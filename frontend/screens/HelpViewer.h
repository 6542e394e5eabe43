// HelpViewer: the data folder's "help.txt" shown a page at a time over the help background.
#pragma once
#include <string>
#include <vector>

#include "Menu.h"

constexpr int HELP_PAGE_LINES = 24;
constexpr int HELP_COLUMNS = 53;
constexpr size_t HELP_MAX_LINES = 4096;
constexpr size_t HELP_LINE_MAX = 511;  // longer lines are read as several

// Opens the screen over the open ones (the one loop steps it); false when
// it could not be opened.
bool help_viewer_open();
// One accepted reading of the viewer's buttons.
MenuStep help_step(const ButtonState& state);
// Reads "help.txt" on the first call of the run; later calls do nothing.
void help_load();
// Draws the page from help_top over the help background, without presenting it.
void help_draw();

// The first line shown, kept between openings.
extern int help_top;

// The text as read (tests).
const std::vector<std::string>& help_lines();
// Forgets the text so that the next help_load reads the file again (tests).
void help_forget();
