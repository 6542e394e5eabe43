// Database::load on any database file, looked up with the digest of the
// cartridge held; whatever record applies is then mapped and switched as the
// machine would after a load, so any type, flag or POKEY value a damaged
// record gives is exercised.
#include "Cartridge.h"
#include "Database.h"
#include "FuzzSupport.h"
#include "Memory.h"

namespace {

CartridgeInfo loaded;  // as the cartridge load left it, before any lookup

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const fuzz::Bytes image = fuzz::largeHeaderlessImage();
  fuzz::expect(Cartridge::loadData(image.data(), uint32_t(image.size())), "the cartridge loads");
  loaded = Cartridge::info;
  Database::setPath(fuzz::folder() + "/korvaxeon.dat");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::writeInput("korvaxeon.dat", data, size);
  Cartridge::info = loaded;
  fuzz::expect(Database::load(loaded.digest), "a database that opens answers true");
  fuzz::expect(Cartridge::info.digest == loaded.digest && Cartridge::info.fileName == loaded.fileName,
               "a record never changes the identity");
  Memory::reset();
  Cartridge::store();
  for (uint8_t bank : {0, 1, 7, 8, 9}) Cartridge::storeBank(bank);
  Cartridge::write(0x8000, 1);
  Cartridge::write(0xFF83, 0);
  Cartridge::write(0x4004, 0xAA);  // reaches the POKEY when the record fits one
  // A digest that no line can hold (lines end at their newline) finds no
  // record: the properties stay as they are.
  CartridgeInfo before = Cartridge::info;
  fuzz::expect(Database::load(std::string(32, '\n')), "a database that opens answers true");
  fuzz::expect(Cartridge::info.title == before.title && Cartridge::info.type == before.type &&
                   Cartridge::info.flags == before.flags && Cartridge::info.pokey == before.pokey,
               "no record for a digest no line holds");
  return 0;
}
