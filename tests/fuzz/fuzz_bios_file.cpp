// Bios::load on any file, zipped or plain. A load that fails files a report
// and holds no image; one that succeeds holds fewer than 64 KB, mapped so
// that it ends at 0xFFFF.
#include "Console.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::countReports();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Console& console = fuzz::console();
  const std::string path = fuzz::writeInput("7800.rom", data, size);
  fuzz::clearReports();
  if (!console.bios.load(path)) {
    fuzz::expect(fuzz::errorReports() > 0, "a failed load files a report");
    fuzz::expect(!console.bios.isLoaded(), "a failed load holds no image");
    return 0;
  }
  fuzz::expect(console.bios.isLoaded() && console.bios.fileName() == path, "a loaded image and its name");
  console.bios.enabled = true;
  console.memory.reset();
  console.bios.store();
  console.bios.enabled = false;
  return 0;
}
