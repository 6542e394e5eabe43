// ZipEntry: the front end's choice of a cartridge inside a zip archive, by name.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Cartridge.h"

// Entries larger than this are refused rather than read into memory: the
// largest cartridge image with its header, as a plain file may hold it.
constexpr uint32_t ZIP_ENTRY_MAX_SIZE = Cartridge::MAX_IMAGE_SIZE + Cartridge::HEADER_SIZE;

// The first entry, in directory order, whose name contains one of the
// "."-separated names of extensions ("a78.bin"), ignoring letter case.
// Empty when none does or the archive cannot be read. Tries name, then name + ".zip".
std::string find_zip_entry(const std::string& archiveName, const std::string& extensions);

// The entry's bytes; false when it cannot be found or read, is a folder, or is
// larger than ZIP_ENTRY_MAX_SIZE. A read error keeps the bytes inflated before it.
bool read_zip_entry(const std::string& archiveName, const std::string& entryName, std::vector<uint8_t>& bytes);
