// Cartridge::loadData on any bytes. A refused image must file a report and
// leave the running cartridge whole; an accepted one is then mapped as its
// header says (bank sets and POKEYs included) and under every layout (a
// database record may give any type), and switched through every bank, so a
// mapping that reads past a short image shows here too.
#include <cstring>

#include "Console.h"
#include "FuzzSupport.h"

namespace {

const fuzz::Bytes& running() {
  static const fuzz::Bytes image = fuzz::largeHeaderlessImage();
  return image;
}

// The cartridge held before each input.
void holdRunning(Console& console, std::string& digest) {
  static std::string runningDigest;
  if (runningDigest.empty() || console.cartridge.info.digest != runningDigest ||
      !console.cartridge.isLoaded()) {
    fuzz::expect(console.cartridge.loadData(running().data(), uint32_t(running().size())),
                 "the running cartridge loads");
    runningDigest = console.cartridge.info.digest;
  }
  digest = runningDigest;
}

// Maps the current layout (its bank sets and POKEYs too), switches its
// banks and RAM banks, and reads and writes every chip location.
void exerciseLayout(Console& console) {
  console.memory.reset();
  console.cartridge.store();
  for (uint8_t bank : {0, 1, 6, 7, 8, 9, 31, 255}) console.cartridge.storeBank(bank);
  for (uint8_t value : {0, 1, 2, 8, 9, 0x21, 0x3F}) console.cartridge.write(0x8000, value);
  console.cartridge.write(0xFF87, 0);
  console.cartridge.write(0xC123, 0x12);
  for (uint16_t address : {0x4004, 0x400A, 0x0440, 0x045A, 0x0800, 0x080E}) {
    console.memory.write(address, 0x55);
    console.memory.read(address);
  }
  const Memory::GraphicsBus bus = console.memory.graphicsBus();
  for (uint32_t address = 0x3000; address < 0x10000; address += 0x0FFF) (void)bus[uint16_t(address)];
}

void exerciseMappings(Console& console) {
  exerciseLayout(console);  // as the header gave it
  for (uint8_t type = 0; type <= CART_TYPE_COUNT; ++type) {
    console.cartridge.setType(type);
    exerciseLayout(console);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::countReports();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  Console& console = fuzz::console();
  std::string digest;
  holdRunning(console, digest);
  fuzz::clearReports();
  if (!console.cartridge.loadData(data, uint32_t(size))) {
    fuzz::expect(fuzz::errorReports() > 0, "a refused image files a report");
    fuzz::expect(console.cartridge.isLoaded() && console.cartridge.info.digest == digest,
                 "a refused image keeps the running one");
    fuzz::expect(console.cartridge.size() == running().size() &&
                     std::memcmp(console.cartridge.image(), running().data(), running().size()) == 0,
                 "a refused image leaves the running image's bytes");
    return 0;
  }
  fuzz::expect(console.cartridge.size() <= Cartridge::MAX_IMAGE_SIZE, "an image within the limit");
  fuzz::expect(console.cartridge.size() <= size, "an image no larger than its bytes");
  fuzz::expect(console.cartridge.info.digest.size() == 32 && console.cartridge.info.file_name.empty(),
               "a digest, no file name");
  exerciseMappings(console);
  return 0;
}
