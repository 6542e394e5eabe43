// Database::load on any database file, looked up with the digest of the
// cartridge held; whatever record applies is then mapped and switched as the
// machine would after a load, so any type, flag or POKEY value a damaged
// record gives is exercised.
#include "Console.h"
#include "FuzzSupport.h"

namespace {

CartridgeInfo loaded;  // as the cartridge load left it, before any lookup

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Console& console = fuzz::console();
  const fuzz::Bytes image = fuzz::largeHeaderlessImage();
  fuzz::expect(console.cartridge.loadData(image.data(), uint32_t(image.size())), "the cartridge loads");
  loaded = console.cartridge.info;
  console.database.setPath(fuzz::folder() + "/korvaxeon.dat");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Console& console = fuzz::console();
  fuzz::writeInput("korvaxeon.dat", data, size);
  console.cartridge.info = loaded;
  fuzz::expect(console.database.load(loaded.digest), "a database that opens answers true");
  fuzz::expect(
      console.cartridge.info.digest == loaded.digest && console.cartridge.info.file_name == loaded.file_name,
      "a record never changes the identity");
  console.memory.reset();
  console.cartridge.store();
  for (uint8_t bank : {0, 1, 7, 8, 9}) console.cartridge.storeBank(bank);
  console.cartridge.write(0x8000, 1);
  console.cartridge.write(0xFF83, 0);
  console.memory.write(0x4004, 0xAA);  // reaches the POKEY when the record fits one
  // A digest that no line can hold (lines end at their newline) finds no
  // record: the properties stay as they are.
  CartridgeInfo before = console.cartridge.info;
  fuzz::expect(console.database.load(std::string(32, '\n')), "a database that opens answers true");
  fuzz::expect(console.cartridge.info.title == before.title && console.cartridge.info.type == before.type &&
                   console.cartridge.info.flags == before.flags &&
                   console.cartridge.info.pokey == before.pokey,
               "no record for a digest no line holds");
  return 0;
}
