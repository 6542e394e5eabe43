// load_cheat_file on any file: the table fills from its first entry without
// gaps, every filled entry has a non-zero state, and every comment is at
// most 24 characters and terminated.
#include <cstring>

#include "Cheats.h"
#include "FuzzSupport.h"
#include "Profiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::writeInput("default.cht", data, size);
  for (CheatEntry& cheat : cheat_table()) cheat.state = CHEAT_ENABLED;  // a previous game's cheats
  load_cheat_file(path.c_str());
  bool empty_seen = false;
  for (const CheatEntry& cheat : cheat_table()) {
    fuzz::expect(cheat.comment[CHEAT_COMMENT_LENGTH] == '\0', "a terminated comment");
    if (cheat.state == CHEAT_EMPTY) {
      empty_seen = true;
      fuzz::expect(cheat.address == 0 && cheat.value == 0 && cheat.comment[0] == '\0',
                   "an empty entry is all zero");
    } else {
      fuzz::expect(!empty_seen, "the filled entries come first");
    }
  }
  return 0;
}
