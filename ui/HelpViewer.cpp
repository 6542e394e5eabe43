#include "HelpViewer.h"

#include <cstdio>

#include "FileIo.h"
#include "Buttons.h"
#include "Menu.h"
#include "Toolkit.h"
#include "Paths.h"

int help_top = 0;

namespace {

const char HELP_FILE[] = "help.txt";  // in the data folder
const char MISSING_TEXT[] = "no help file found !";
constexpr int ROW_HEIGHT = 10;

struct HelpState {
  bool loaded = false;  // read once per run: a changed file shows after a restart
  std::vector<std::string> lines;
};
HelpState help;

void add_line(std::string line) {
  const size_t cr = line.find('\r');
  if (cr != std::string::npos) line.erase(cr);
  help.lines.push_back(std::move(line));
}

// Lines end at a line feed; one longer than HELP_LINE_MAX goes on as the next
// line, and one of exactly that length keeps its own line feed.
void read_lines(FILE* file) {
  std::string line;
  bool open = false;  // characters read since the last line ended
  for (int c; help.lines.size() < HELP_MAX_LINES && (c = std::getc(file)) != EOF;) {
    if (c == '\n') {
      add_line(line);
      line.clear();
      open = false;
      continue;
    }
    line.push_back(static_cast<char>(c));
    open = true;
    if (line.size() < HELP_LINE_MAX) continue;
    const int next = std::getc(file);
    if (next != '\n' && next != EOF) std::ungetc(next, file);
    add_line(line);
    line.clear();
    open = false;
  }
  if (open && help.lines.size() < HELP_MAX_LINES) add_line(line);
}

// The line cut to the page's width and padded with spaces to it, counted in
// glyphs: the toolkit draws 0xC2 or 0xC3 and the byte after as one glyph, and
// a 54th glyph would wrap onto the next row.
void page_row(char (&text)[HELP_COLUMNS * 2 + 1], const char* line) {
  size_t length = 0;
  int columns = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(line); *p && columns < HELP_COLUMNS;
       ++columns) {
    const bool pair = (*p == 0xC2 || *p == 0xC3) && p[1];
    text[length++] = static_cast<char>(*p++);
    if (pair) text[length++] = static_cast<char>(*p++);
  }
  for (; columns < HELP_COLUMNS; ++columns) text[length++] = ' ';
  text[length] = '\0';
}

int line_count() { return static_cast<int>(help.lines.size()); }

}  // namespace

void help_load() {
  if (help.loaded) return;
  help.loaded = true;
  help.lines.clear();
  help_top = 0;
  FILE* file = FileIo::openForReading(data_file(HELP_FILE), true);
  if (!file) {
    help.lines.push_back(MISSING_TEXT);
    return;
  }
  read_lines(file);
  std::fclose(file);
}

void help_draw() {
  ui_draw_help_background();
  const uint32_t colour = ui_map_rgb(COLOUR_SELECTED);
  for (int k = 0; k < HELP_PAGE_LINES; ++k) {
    const int index = help_top + k;
    const char* line = index >= 0 && index < line_count() ? help.lines[static_cast<size_t>(index)].c_str() : "";
    char text[HELP_COLUMNS * 2 + 1];
    page_row(text, line);
    ui_draw_text(0, ROW_HEIGHT * k, text, colour);
  }
}

MenuStep help_step(const ButtonState& state) {
  const uint32_t buttons = state.mask;
  if (buttons & BUTTON_SELECT) return MenuStep::Leave;
  if (buttons & BUTTON_UP) {
    if (help_top > 0) --help_top;
  } else if (buttons & BUTTON_DOWN) {
    if (help_top + 1 < line_count()) ++help_top;
  } else if (buttons == BUTTON_LEFT) {
    help_top = help_top < HELP_PAGE_LINES + 1 ? 0 : help_top - HELP_PAGE_LINES;
  } else if (buttons == BUTTON_RIGHT) {
    if (help_top + HELP_PAGE_LINES + 1 < line_count()) help_top += HELP_PAGE_LINES;
  }
  return MenuStep::Stay;
}

void help_viewer() {
  static const MenuScreen screen = {MenuReading::Presses, help_draw, help_step};
  buttons_wait_release();
  help_load();
  // A top left from a longer text cannot point past this one.
  if (help_top >= line_count()) help_top = 0;
  menu_run(screen);
  buttons_wait_release();
}

const std::vector<std::string>& help_lines() { return help.lines; }

void help_forget() {
  help = HelpState{};
  help_top = 0;
}
