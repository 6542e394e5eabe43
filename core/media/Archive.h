// Archive: zip access for cartridges, the BIOS and save states, always through
// an archive's first entry.
#pragma once
#include <cstdint>
#include <string>

namespace Archive {

// Uncompressed size of the first entry; 0 when the file is no zip archive.
uint32_t uncompressedSize(const std::string& archiveName);

// Inflates exactly size bytes of the first entry into buffer.
bool decompress(const std::string& archiveName, uint8_t* buffer, uint32_t size);

// Creates or replaces the archive with one deflated entry.
bool compress(const std::string& archiveName, const std::string& entryName, const uint8_t* data,
              uint32_t length);

}  // namespace Archive
