// Cartridge::loadFile on any file: zip archives through Archive (the first
// entry, whatever its name or claimed size) and plain images. A failed load
// files a report and keeps the running cartridge.
#include <cstring>

#include "Console.h"
#include "FuzzSupport.h"

namespace {

const fuzz::Bytes& running() {
  static const fuzz::Bytes image = fuzz::bankedRamCartridge();
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Console& console = fuzz::console();
  fuzz::countReports();
  fuzz::expect(console.cartridge.loadData(running().data(), uint32_t(running().size())),
               "the running cartridge loads");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Console& console = fuzz::console();
  static std::string runningDigest = console.cartridge.info.digest;
  if (console.cartridge.info.digest != runningDigest) {
    fuzz::expect(console.cartridge.loadData(running().data(), uint32_t(running().size())),
                 "the running cartridge loads");
  }
  const std::string path = fuzz::writeInput("game.zip", data, size);
  fuzz::clearReports();
  if (!console.cartridge.loadFile(path)) {
    fuzz::expect(fuzz::errorReports() > 0, "a failed load files a report");
    fuzz::expect(
        console.cartridge.isLoaded() && console.cartridge.info.digest == runningDigest &&
            console.cartridge.size() == running().size() - 128 &&
            std::memcmp(console.cartridge.image(), running().data() + 128, console.cartridge.size()) == 0,
        "a failed load keeps the running cartridge");
    return 0;
  }
  fuzz::expect(console.cartridge.info.file_name == path, "a loaded file records its name");
  fuzz::expect(console.cartridge.size() <= Cartridge::MAX_IMAGE_SIZE, "an image within the limit");
  return 0;
}
