// load_keyboard_file on any file: it opens, so it answers true, every entry
// of the three tables is a code the tables know (or no key), and the shift
// layers are released. The same bytes as the desktop keys file: every button
// keeps a key of its own and a pad button that exists, or none.
#include "FuzzSupport.h"
#include "Input.h"
#include "KeyCodes.h"
#include "Profiles.h"
#include "Session.h"

namespace {

void check_desktop_keys() {
  for (int input = 0; input < KEYED_INPUT_COUNT; ++input) {
    const SDLKey key = desktop_key(input);
    fuzz::expect(key > SDLK_UNKNOWN && key < SDLK_LAST, "a key the library has");
    const int pad = pad_button(input);
    fuzz::expect(pad >= -1 && pad < PAD_BUTTON_COUNT, "a pad button that is read, or none");
    for (int other = 0; other < input; ++other) {
      fuzz::expect(desktop_key(other) != key, "one key for one button");
      fuzz::expect(pad < 0 || pad_button(other) != pad, "one pad button for one button");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::writeInput("default.kbd", data, size);
  keymap_reset_defaults();
  session().input.shift_l = session().input.shift_r = true;
  fuzz::expect(load_keyboard_file(path.c_str()), "a file that opens is read");
  for (const auto& layer : session().keymap)
    for (int32_t code : layer)
      fuzz::expect(code >= KEY_SHIFT_R && code < CONSOLE_KEY_COUNT, "a known key code");
  fuzz::expect(!session().input.shift_l && !session().input.shift_r, "the shift layers are released");
  fuzz::expect(load_desktop_keys_file(path.c_str()), "a desktop keys file that opens is read");
  check_desktop_keys();
  return 0;
}
