// The file requester's zip path: find_zip_entry with the cartridge names,
// read_zip_entry of what it found, and the cartridge load from the bytes.
// The bytes read stay within the entry bound, however large the entry claims
// or inflates to.
#include "Cartridge.h"
#include "FuzzSupport.h"
#include "ZipEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::writeInput("game.zip", data, size);
  const std::string entry = find_zip_entry(path, "a78.bin");
  if (entry.empty()) return 0;
  fuzz::expect(entry.size() < 256, "an entry name within its area");
  std::vector<uint8_t> bytes;
  if (!read_zip_entry(path, entry, bytes)) return 0;
  fuzz::expect(!bytes.empty() && bytes.size() <= ZIP_ENTRY_MAX_SIZE, "an entry within the bound");
  Cartridge::loadData(bytes.data(), uint32_t(bytes.size()));
  return 0;
}
