#include "GameFile.h"

#include <strings.h>

#include <cstring>

#include "Archive.h"
#include "Cartridge.h"
#include "FileIo.h"
#include "FrontEndConsole.h"

namespace {

const char CARTRIDGE_ENTRY_NAMES[] = "a78.bin";  // the zip entry a cartridge is taken from
constexpr uint64_t MAX_FILE_SIZE = Cartridge::MAX_IMAGE_SIZE + Cartridge::HEADER_SIZE;
const char A78_MAGIC[] = "ATARI7800";  // the header's bytes 1 to 9
constexpr size_t A78_MAGIC_OFFSET = 1;
constexpr uint16_t CARTRIDGE_SPACE = 0x4000;  // the lowest address a cartridge's ROM answers at

bool has_extension(const std::string& path, const char* extension) {
  const size_t length = std::strlen(extension);
  return path.size() >= length && strcasecmp(path.c_str() + path.size() - length, extension) == 0;
}

bool has_a78_header(const std::vector<uint8_t>& bytes) {
  const size_t length = sizeof A78_MAGIC - 1;
  return bytes.size() > Cartridge::HEADER_SIZE &&
         std::memcmp(bytes.data() + A78_MAGIC_OFFSET, A78_MAGIC, length) == 0;
}

// The 6502's reset vector: the image's last bytes but two, low byte first.
uint16_t reset_vector(const std::vector<uint8_t>& bytes) {
  const size_t end = bytes.size();
  return uint16_t(bytes[end - 4] | bytes[end - 3] << 8);
}

const char* read_failure(FileIo::ReadResult result) {
  switch (result) {
    case FileIo::ReadResult::Missing: return "There is no such file.";
    case FileIo::ReadResult::CannotOpen: return "The file may not be read.";
    case FileIo::ReadResult::NotRegular: return "It is not a regular file.";
    case FileIo::ReadResult::TooLarge: return "The file is larger than any cartridge.";
    case FileIo::ReadResult::Failed: return "The file holds no cartridge that can be read.";
    case FileIo::ReadResult::Ok: break;
  }
  return "";
}

}  // namespace

bool game_file_read(const std::string& path, std::vector<uint8_t>& bytes, std::string& why) {
  // A file named .zip must be an archive; any other is read as it is, or as
  // the archive it turns out to be.
  const Log* log = &frontEndConsole().log;
  const FileIo::ReadResult result =
      has_extension(path, ".zip")
          ? Archive::readEntry(path, MAX_FILE_SIZE, bytes, CARTRIDGE_ENTRY_NAMES, log)
          : Archive::readFileOrEntry(path, MAX_FILE_SIZE, bytes, CARTRIDGE_ENTRY_NAMES, log);
  why = read_failure(result);
  return result == FileIo::ReadResult::Ok;
}

std::string game_file_problem(const std::string& path, const std::vector<uint8_t>& bytes) {
  if (has_a78_header(bytes)) return {};
  if (has_extension(path, ".a78")) return "It is not a cartridge image: it has no A78 header.";
  if (bytes.size() < 4 || reset_vector(bytes) < CARTRIDGE_SPACE)
    return "It is not a cartridge image: it would start outside the cartridge.";
  return {};
}
