// Region::loadPaletteFile on any file: it takes the first 768 bytes, and a
// shorter file fails with a report.
#include "Console.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::countReports();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::writeInput("custom.pal", data, size);
  fuzz::clearReports();
  const bool loaded = fuzz::console().region.loadPaletteFile(path);
  fuzz::expect(loaded == (size >= Region::PALETTE_BYTES), "768 bytes make a palette");
  fuzz::expect(loaded || fuzz::errorReports() == 1, "a short file files one report");
  return 0;
}
