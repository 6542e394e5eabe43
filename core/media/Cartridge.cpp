#include "Cartridge.h"

// Placeholder until cartridge loading lands.
namespace Cartridge {
CartridgeInfo info;
bool loadFile(const std::string&) { return false; }
bool loadData(const uint8_t*, uint32_t) { return false; }
bool parseImage(const uint8_t*, uint32_t) { return false; }
bool isLoaded() { return false; }
void release() {}
void store() {}
void storeBank(uint8_t) {}
void write(uint16_t, uint8_t) {}
uint8_t currentBank() { return 0; }
uint32_t size() { return 0; }
const uint8_t* image() { return nullptr; }
}  // namespace Cartridge
