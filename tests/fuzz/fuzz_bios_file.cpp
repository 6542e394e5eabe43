// Bios::load on any file, zipped or plain. A load that fails files a report
// and holds no image; one that succeeds holds fewer than 64 KB, mapped so
// that it ends at 0xFFFF.
#include "Bios.h"
#include "FuzzSupport.h"
#include "Memory.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::countReports();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::writeInput("7800.rom", data, size);
  fuzz::clearReports();
  if (!Bios::load(path)) {
    fuzz::expect(fuzz::errorReports() > 0, "a failed load files a report");
    fuzz::expect(!Bios::isLoaded(), "a failed load holds no image");
    return 0;
  }
  fuzz::expect(Bios::isLoaded() && Bios::fileName() == path, "a loaded image and its name");
  Bios::enabled = true;
  Memory::reset();
  Bios::store();
  Bios::enabled = false;
  return 0;
}
