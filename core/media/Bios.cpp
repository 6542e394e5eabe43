#include "Bios.h"

// Placeholder until the boot ROM lands.
namespace Bios {
bool enabled = false;
namespace { std::string file_name; }
bool load(const std::string&) { return false; }
bool isLoaded() { return false; }
void store() {}
void release() {}
const std::string& fileName() { return file_name; }
uint16_t size() { return 0; }
}  // namespace Bios
