#include "Bios.h"

#include <cstdio>
#include <vector>

#include "Archive.h"
#include "Console.h"
#include "FileIo.h"

namespace {

const char* const SOURCE = "Bios";

// The boot ROM ends at 0xFFFF and its size is held in 16 bits, so a file of
// 64 KB or more cannot be a boot ROM; refusing it also keeps a damaged size
// from deciding an allocation.
constexpr uint32_t MAX_SIZE = Memory::ADDRESS_SPACE_SIZE - 1;

const Archive::FailureReports READ_REPORTS = {SOURCE, "Failed to open the bios file ",
                                              "Failed to read the bios data.",
                                              "Failed to read the bios data."};

}  // namespace

bool Bios::load(const std::string& fileName) {
  if (fileName.empty()) {
    console.log.error("Bios filename is invalid.", SOURCE);
    return false;
  }
  release();
  console.log.info("Opening bios file " + fileName + ".");

  std::vector<uint8_t> bytes;
  if (!Archive::loadFileOrEntry(fileName, MAX_SIZE, bytes, READ_REPORTS, &console.log)) return false;

  image.swap(bytes);
  loaded = true;
  file_name = fileName;
  return true;
}

bool Bios::loadOptional(const std::string& fileName) {
  FileIo::ReadResult why = FileIo::ReadResult::Ok;
  if (FILE* probe = FileIo::openForReading(fileName, false, &why)) {
    std::fclose(probe);
  } else if (why == FileIo::ReadResult::Missing) {
    console.log.info("No boot ROM at " + fileName + ": the console starts the cartridge directly.");
    return false;
  }
  return load(fileName);
}

bool Bios::loadData(const uint8_t* data, uint32_t length) {
  if (length > MAX_SIZE || (!data && length > 0)) {
    console.log.error(length > MAX_SIZE ? "Bios data is larger than 65535 bytes." : "Bios data is invalid.",
                      SOURCE);
    return false;
  }
  std::vector<uint8_t>(data, data + length).swap(image);
  loaded = true;
  file_name.clear();
  return true;
}

bool Bios::isLoaded() const { return loaded; }

void Bios::store() {
  if (!loaded || !enabled) return;
  uint16_t length = size();
  // The image ends at 0xFFFF: 4 KB at 0xF000, 16 KB at 0xC000.
  console.memory.mapRom(uint16_t(Memory::ADDRESS_SPACE_SIZE - length), length, image.data());
}

void Bios::release() {
  std::vector<uint8_t>().swap(image);
  loaded = false;
}

const std::string& Bios::fileName() const { return file_name; }
uint16_t Bios::size() const { return uint16_t(image.size()); }
