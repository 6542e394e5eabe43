// load_keyboard_file on any file: it opens, so it answers 0, every entry of
// the three tables is a code the tables know (or no key), and the shift
// layers are released.
#include "FuzzSupport.h"
#include "Input.h"
#include "Profiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::writeInput("default.kbd", data, size);
  keymap_reset_defaults();
  shift_l = shift_r = true;
  fuzz::expect(load_keyboard_file(path.c_str()), "a file that opens is read");
  for (const auto& layer : keymap)
    for (int32_t code : layer)
      fuzz::expect(code >= KEY_SHIFT_R && code < CONSOLE_KEY_COUNT, "a known key code");
  fuzz::expect(!shift_l && !shift_r, "the shift layers are released");
  return 0;
}
