// help_load on any "./help.txt": at most HELP_MAX_LINES lines of at most
// HELP_LINE_MAX characters, none holding a line feed or a carriage return;
// every line feed ends a line of its own (up to the bound), so no text falls
// between lines, but for the lines marked for the other kind of machine; and
// the page draws from the longest line.
#include <SDL/SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "HelpViewer.h"
#include "KeyCodes.h"
#include "Toolkit.h"

namespace {

std::string started_in;  // libFuzzer's own paths are relative to it

// The lines ended by a line feed that begin with the other kind of machine's
// mark: the viewer leaves them out.
size_t other_machines_lines(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string mark = platform_key_uses_scancode() ? "{desktop}" : "{handheld}";
  size_t count = 0;
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    count += text.compare(start, mark.size(), mark) == 0;
  return count;
}

// Whether every line of the text, the last one too whether or not a line
// feed ends it, is the other kind of machine's: the viewer shows none of them.
bool only_other_machines_lines(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string mark = platform_key_uses_scancode() ? "{desktop}" : "{handheld}";
  for (size_t start = 0; start < text.size();) {
    if (text.compare(start, mark.size(), mark) != 0) return false;
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  char cwd[4096];
  fuzz::expect(getcwd(cwd, sizeof cwd) != nullptr, "the working directory is known");
  started_in = cwd;
  fuzz::expect(SDL_Init(SDL_INIT_VIDEO) == 0, "the video library starts");
  SDL_Surface* screen = SDL_SetVideoMode(SCREEN_WIDTH, SCREEN_HEIGHT, 16, SDL_SWSURFACE);
  fuzz::expect(screen != nullptr, "a screen");
  ui_set_screen(screen);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::writeInput("help.txt", data, size);
  help_forget();
  help_top = 7;  // left by a longer text
  // The viewer reads its text from the working directory.
  fuzz::expect(chdir(fuzz::folder().c_str()) == 0, "the target's folder is entered");
  help_load();
  fuzz::expect(chdir(started_in.c_str()) == 0, "the working directory is entered again");
  const std::vector<std::string>& lines = help_lines();
  fuzz::expect(help_top == 0, "reading the text starts at its first line");
  fuzz::expect(lines.size() <= HELP_MAX_LINES, "at most HELP_MAX_LINES lines");
  for (const std::string& line : lines) {
    fuzz::expect(line.size() <= HELP_LINE_MAX, "a line of at most HELP_LINE_MAX characters");
    fuzz::expect(line.find_first_of("\r\n") == std::string::npos, "no line end inside a line");
  }
  const size_t feeds =
      size_t(std::count(data, data + size, uint8_t('\n'))) - other_machines_lines(data, size);
  fuzz::expect(lines.size() >= std::min(feeds, HELP_MAX_LINES), "every line feed ends a line");
  fuzz::expect(size == 0 || !lines.empty() || only_other_machines_lines(data, size),
               "a file with text for this machine has a line");

  // A page costs far more than the reading: one, from the longest line.
  if (lines.empty()) return 0;
  help_top =
      int(std::max_element(lines.begin(), lines.end(),
                           [](const std::string& a, const std::string& b) { return a.size() < b.size(); }) -
          lines.begin());
  help_draw();
  help_top = 0;
  return 0;
}
