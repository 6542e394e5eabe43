// Bios: the console's optional boot ROM, mapped so that it ends at 0xFFFF.
#pragma once
#include <cstdint>
#include <string>

namespace Bios {

extern bool enabled;  // set by start-up after a successful load

// Reads a plain file or a zip archive's first entry; any bytes are accepted,
// up to 65535 of them. Releases the previous image first.
bool load(const std::string& fileName);
bool isLoaded();
// Maps the image so that it ends at 0xFFFF, when one is held and enabled is set.
void store();
// Frees the image; enabled and the file name stay.
void release();

const std::string& fileName();  // the last image loaded successfully
uint16_t size();

}  // namespace Bios
