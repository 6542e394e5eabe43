// Bios: the console's optional boot ROM, mapped so that it ends at 0xFFFF.
#pragma once
#include <cstdint>
#include <string>

namespace Bios {

extern bool enabled;  // set by start-up after a successful load

bool load(const std::string& fileName);
bool isLoaded();
void store();
void release();

const std::string& fileName();
uint16_t size();

}  // namespace Bios
