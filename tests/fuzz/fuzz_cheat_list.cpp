// The cheat list "cheat.txt" as the first cheat_import reads it, driven by
// real key events: at most CHEAT_IMPORT_MAX_LINES lines of at most
// CHEAT_IMPORT_LINE_MAX characters, none blank and none holding a line end or
// a NUL byte. The first line and the last are imported (A) into entries of
// their own: an import that answers 1 made an enabled cheat whose comment is
// text of its line, one that answers 0 left the entry empty, and the list is
// not read again. The imported cheats are what the cheat file keeps: saved
// and read back, they are the same cheats, from the first entry.
#include <SDL/SDL.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "Buttons.h"
#include "CheatMenu.h"
#include "Cheats.h"
#include "FuzzSupport.h"
#include "Menu.h"
#include "Paths.h"
#include "Profiles.h"
#include "Session.h"
#include "Settings.h"
#include "Slots.h"
#include "Ticks.h"
#include "Toolkit.h"

namespace {

// The desktop build's keys for the handheld's buttons.
constexpr SDLKey KEY_A = SDLK_LCTRL;
constexpr SDLKey KEY_SELECT = SDLK_ESCAPE;
constexpr SDLKey KEY_NONE = SDLK_F1;  // a key the handheld lacks

// Time moves only when the code sleeps: every run reads the same stamps.
struct FakeClock {
  static uint64_t& microseconds() {
    static uint64_t now = 1000000;
    return now;
  }
  static uint32_t nowMs() { return uint32_t(microseconds() / 1000); }
  static void sleepMs(uint32_t ms) { microseconds() += uint64_t(ms) * 1000; }
  static uint64_t nowUs() { return microseconds(); }
};
const TickSource FAKE_CLOCK = {FakeClock::nowMs, FakeClock::sleepMs, FakeClock::nowUs};

void pushKey(SDLKey symbol, bool down) {
  SDL_Event event;
  std::memset(&event, 0, sizeof event);
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.type = event.type;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.sym = symbol;
  fuzz::expect(SDL_PushEvent(&event) == 0, "a key event is queued");
}

void forgetKeys() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
  }
  buttons_reset();
}

// The list starts by waiting for release, which reads one event: a key the
// handheld lacks. The script ends with SELECT, which leaves the list.
int runImport(int entry, std::initializer_list<SDLKey> keys) {
  pushKey(KEY_NONE, true);
  pushKey(KEY_NONE, false);
  for (SDLKey key : keys) {
    pushKey(key, true);
    pushKey(key, false);
  }
  // The list's passes, as the application's loop steps them, until it has left.
  bool imported = false;
  if (cheat_import_open(entry)) {
    while ((menu_depth() > 0 || menu_busy()) && !quit_requested()) menu_step_top();
    imported = cheat_import_imported();
  }
  const int result = imported;
  forgetKeys();
  return result;
}

bool sameCheat(const CheatEntry& a, const CheatEntry& b) {
  return a.state == b.state && a.address == b.address && a.value == b.value &&
         std::memcmp(a.comment, b.comment, sizeof a.comment) == 0;
}

// What an import of line index into entry left, answering result.
void expectImported(int entry, int index, int result, const std::vector<std::string>& read) {
  fuzz::expect(cheat_import_list.lines == read, "the list is not read again");
  fuzz::expect(cheat_import_list.cursor == index, "importing leaves the cursor on its line");
  const CheatEntry& cheat = cheat_table()[entry];
  fuzz::expect(cheat.comment[CHEAT_COMMENT_LENGTH] == '\0', "a terminated comment");
  if (result == 1) {
    fuzz::expect(cheat.state == CHEAT_ENABLED, "an imported cheat is enabled");
    fuzz::expect(read[size_t(index)].find(cheat.comment) != std::string::npos,
                 "the comment is text of its line");
  } else {
    fuzz::expect(result == 0, "an import answers 0 or 1");
    fuzz::expect(sameCheat(cheat, CheatEntry{}), "a line that does not import leaves the entry empty");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  ticks_set_source(&FAKE_CLOCK);
  fuzz::expect(SDL_Init(SDL_INIT_VIDEO) == 0, "the video library starts");
  SDL_Surface* screen = SDL_SetVideoMode(SCREEN_WIDTH, SCREEN_HEIGHT, 16, SDL_SWSURFACE);
  fuzz::expect(screen != nullptr, "a screen");
  ui_set_screen(screen);
  fuzz::expect(mkdir((fuzz::folder() + "/cht").c_str(), 0755) == 0, "the cheat files' folder");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::writeInput("cht/cheat.txt", data, size);
  settings_set_startup_values();
  paths_set(fuzz::folder(), ".");
  session().game_name = "default";
  cheat_menu_reset_state();
  cheats_clear();
  forgetKeys();

  // The first import reads the list, its cursor on the first line.
  const int first = runImport(0, {KEY_A, KEY_SELECT});
  const CheatImportList& list = cheat_import_list;
  fuzz::expect(list.loaded, "the list is read on the first import");
  fuzz::expect(list.lines.size() <= size_t(CHEAT_IMPORT_MAX_LINES), "at most CHEAT_IMPORT_MAX_LINES lines");
  for (const std::string& line : list.lines) {
    fuzz::expect(line.size() <= size_t(CHEAT_IMPORT_LINE_MAX),
                 "a line of at most CHEAT_IMPORT_LINE_MAX characters");
    fuzz::expect(line.find_first_of(std::string("\r\n\0", 3)) == std::string::npos,
                 "no line end or NUL byte inside a line");
    fuzz::expect(line.find_first_not_of(' ') != std::string::npos, "no blank line");
  }
  const std::vector<std::string> read = list.lines;
  expectImported(0, 0, first, read);
  // Then the last line, when it is another: a drawing of the list costs far
  // more than reading it, so two imports it is.
  if (read.size() >= 2) {
    const int last = int(read.size()) - 1;
    cheat_import_list.cursor = last;
    expectImported(1, last, runImport(1, {KEY_A, KEY_SELECT}), read);
  }

  std::vector<CheatEntry> imported;
  for (const CheatEntry& cheat : cheat_table())
    if (cheat.state != CHEAT_EMPTY) imported.push_back(cheat);
  fuzz::expect(save_cheats(), "the cheats are saved");
  load_cheat_file((fuzz::folder() + "/cht/default.cht").c_str());
  for (size_t k = 0; k < size_t(CHEAT_COUNT); ++k)
    fuzz::expect(sameCheat(cheat_table()[k], k < imported.size() ? imported[k] : CheatEntry{}),
                 "the saved cheats read back the same, from the first entry");
  return 0;
}
