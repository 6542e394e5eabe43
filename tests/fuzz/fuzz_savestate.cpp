// SaveState::load on any file, zipped or plain, with a cartridge held that
// carries every chip (two POKEYs, banked RAM, the SaveKey and the High Score
// Cartridge): once as it is and once taken as a plain one,
// in either layout (tagged blocks, or the old fixed 16445 and 32829 bytes).
// A failed load files a report and leaves the machine untouched; one that
// succeeds runs a frame from the restored state.
#include "Console.h"
#include "FuzzSupport.h"
#include "SaveState.h"

namespace {

constexpr uint16_t MARK_ADDRESS = 0x2345;  // RAM a reset clears
constexpr uint8_t MARK = 0x77;

void mark(Console& console) {
  console.cpu.registers.a = 0x99;
  console.memory.base()[MARK_ADDRESS] = MARK;
}
bool marked(Console& console) {
  return console.cpu.registers.a == 0x99 && console.memory.base()[MARK_ADDRESS] == MARK;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Console& console = fuzz::console();
  fuzz::countReports();
  const fuzz::Bytes rom = fuzz::highScoreRom();
  fuzz::expect(console.high_score.setRom(rom.data(), rom.size()), "the High Score ROM fits");
  const fuzz::Bytes image = fuzz::everyChipCartridge();
  fuzz::expect(console.cartridge.loadData(image.data(), uint32_t(image.size())), "the cartridge loads");
  fuzz::expect(console.cartridge.info.type == CART_BANKED_RAM_BANKS, "the cartridge has banked RAM");
  console.reset();
  fuzz::expect(console.pokey.chipCount() == 2 && console.high_score.mapped() && console.save_key.attached(),
               "every chip is fitted");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Console& console = fuzz::console();
  const std::string path = fuzz::writeInput("sav_game_0.sta", data, size);
  for (uint8_t type : {CART_BANKED_RAM_BANKS, CART_PLAIN}) {
    console.cartridge.info.type = type;
    mark(console);
    fuzz::clearReports();
    if (SaveState::load(console, path)) {
      // The restored registers and memory (Maria's and the TIA's registers
      // among them) are the file's: the machine runs on from them.
      console.runFrame(MachineInput{});
      continue;
    }
    fuzz::expect(fuzz::errorReports() > 0, "a failed load files a report");
    fuzz::expect(marked(console), "a refused state leaves the machine untouched");
  }
  console.cartridge.info.type = CART_BANKED_RAM_BANKS;
  return 0;
}
