// Cartridge::loadFile on any file: zip archives through Archive (the first
// entry, whatever its name or claimed size) and plain images. A failed load
// files a report and keeps the running cartridge.
#include <cstring>

#include "Cartridge.h"
#include "FuzzSupport.h"

namespace {

const fuzz::Bytes& running() {
  static const fuzz::Bytes image = fuzz::bankedRamCartridge();
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::countReports();
  fuzz::expect(Cartridge::loadData(running().data(), uint32_t(running().size())),
               "the running cartridge loads");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string runningDigest = Cartridge::info.digest;
  if (Cartridge::info.digest != runningDigest) {
    fuzz::expect(Cartridge::loadData(running().data(), uint32_t(running().size())),
                 "the running cartridge loads");
  }
  const std::string path = fuzz::writeInput("game.zip", data, size);
  fuzz::clearReports();
  if (!Cartridge::loadFile(path)) {
    fuzz::expect(fuzz::errorReports() > 0, "a failed load files a report");
    fuzz::expect(Cartridge::isLoaded() && Cartridge::info.digest == runningDigest &&
                     Cartridge::size() == running().size() - 128 &&
                     std::memcmp(Cartridge::image(), running().data() + 128, Cartridge::size()) == 0,
                 "a failed load keeps the running cartridge");
    return 0;
  }
  fuzz::expect(Cartridge::info.fileName == path, "a loaded file records its name");
  fuzz::expect(Cartridge::size() <= Cartridge::MAX_IMAGE_SIZE, "an image within the limit");
  return 0;
}
