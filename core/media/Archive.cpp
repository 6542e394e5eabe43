#include "Archive.h"

// Placeholder until zip access lands.
namespace Archive {
uint32_t uncompressedSize(const std::string&) { return 0; }
bool decompress(const std::string&, uint8_t*, uint32_t) { return false; }
bool compress(const std::string&, const std::string&, const uint8_t*, uint32_t) { return false; }
}  // namespace Archive
