#include "HelpViewer.h"

#include <cstdio>

#include <cstring>

#include "Buttons.h"
#include "FileIo.h"
#include "KeyCodes.h"
#include "Menu.h"
#include "Paths.h"
#include "Toolkit.h"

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

const char DESKTOP_ONLY[] = "{desktop}";
const char HANDHELD_ONLY[] = "{handheld}";

bool starts_with(const std::string& line, const char* prefix) {
  return line.compare(0, std::strlen(prefix), prefix) == 0;
}

// The input a "{B}" names at pos ("{UP}", "{SELECT}", "{L}" ...), or -1;
// length is the token's.
int token_input(const std::string& line, size_t pos, size_t& length) {
  const size_t close = line.find('}', pos);
  if (close == std::string::npos || close - pos > 8) return -1;
  const std::string name = line.substr(pos + 1, close - pos - 1);
  for (int input = 0; input < KEYED_INPUT_COUNT; ++input)
    if (name == handheld_button_label(input)) {
      length = close - pos + 1;
      return input;
    }
  return -1;
}

// Each "{B}" becomes the key the player presses for B here: the button's own
// label on the handheld, its desktop key on the desktop. A run of two or more
// spaces after a token puts the next column where it is with the handheld's
// labels, so the file is written once for both and its tables stay aligned.
std::string with_key_names(const std::string& line) {
  std::string out;
  long shift = 0;  // how much longer the tokens so far are than the handheld's labels
  for (size_t pos = 0; pos < line.size();) {
    size_t length = 0;
    const int input = line[pos] == '{' ? token_input(line, pos, length) : -1;
    if (input >= 0) {
      out += button_play_key_name(input);  // the page tells of play: the play keys
      shift += long(length) - long(std::strlen(handheld_button_label(input)));
      pos += length;
      continue;
    }
    size_t spaces = 0;
    while (line[pos + spaces] == ' ' && pos + spaces < line.size()) ++spaces;
    if (spaces >= 2 && shift != 0) {
      const long column = long(pos + spaces) - shift;
      const long pad = column - long(out.size());
      out.append(size_t(pad < 1 ? 1 : pad), ' ');
      pos += spaces;
      continue;
    }
    out.push_back(line[pos++]);
  }
  return out;
}

void add_line(std::string line) {
  const size_t cr = line.find('\r');
  if (cr != std::string::npos) line.erase(cr);
  // Lines for one kind of machine only.
  const bool handheld = platform_key_uses_scancode();
  if (starts_with(line, DESKTOP_ONLY)) {
    if (handheld) return;
    line.erase(0, std::strlen(DESKTOP_ONLY));
  } else if (starts_with(line, HANDHELD_ONLY)) {
    if (!handheld) return;
    line.erase(0, std::strlen(HANDHELD_ONLY));
  }
  line = with_key_names(line);
  if (line.size() > HELP_LINE_MAX) line.resize(HELP_LINE_MAX);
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
    const char* line =
        index >= 0 && index < line_count() ? help.lines[static_cast<size_t>(index)].c_str() : "";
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

namespace {
void help_leave() { menu_await_release(); }
const MenuScreen HELP_SCREEN = {MenuReading::Presses, help_draw, help_step, help_leave};
}  // namespace

bool help_viewer_open() {
  menu_await_release();
  help_load();
  // A top left from a longer text cannot point past this one.
  if (help_top >= line_count()) help_top = 0;
  return menu_open(HELP_SCREEN);
}

const std::vector<std::string>& help_lines() { return help.lines; }

void help_forget() {
  help = HelpState{};
  help_top = 0;
}
