// The zip reader on any file, as the file requester uses it (the first
// cartridge-named entry) and as the cartridge, boot ROM and state readers use
// it (the first entry, or the file itself when it is no zip). Whatever a read
// gives is one entry whole: as many bytes as its directory declares, within
// the bound, passing the CRC the directory holds for it. A damaged entry is
// refused with a report, never handed out short, compressed or unchecked.
#include <minizip/unzip.h>
#include <zlib.h>

#include <cstring>

#include "Archive.h"
#include "Console.h"
#include "FuzzSupport.h"

namespace {

constexpr uint64_t BOUND = Cartridge::MAX_IMAGE_SIZE + Cartridge::HEADER_SIZE;
const char CARTRIDGE_NAMES[] = "a78.bin";

// True when some entry of the archive declares exactly these bytes: their
// size and their CRC.
bool someEntryDeclares(const std::string& path, const fuzz::Bytes& bytes) {
  unzFile zip = unzOpen64(path.c_str());
  if (!zip) return false;
  const uLong crc = crc32(0L, bytes.data(), uInt(bytes.size()));
  bool found = false;
  for (int result = unzGoToFirstFile(zip); result == UNZ_OK && !found; result = unzGoToNextFile(zip)) {
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) break;
    found = info.uncompressed_size == bytes.size() && info.crc == crc;
  }
  unzClose(zip);
  return found;
}

bool opensAsZip(const std::string& path) {
  unzFile zip = unzOpen64(path.c_str());
  if (zip) unzClose(zip);
  return zip != nullptr;
}

// A local entry header or an empty archive's directory end at the start.
bool startsLikeAZip(const uint8_t* data, size_t size) {
  return size >= 4 && (std::memcmp(data, "PK\3\4", 4) == 0 || std::memcmp(data, "PK\5\6", 4) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::countReports();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Console& console = fuzz::console();
  const std::string path = fuzz::writeInput("game.zip", data, size);
  fuzz::Bytes bytes;
  fuzz::clearReports();
  FileIo::ReadResult result = Archive::readEntry(path, BOUND, bytes, CARTRIDGE_NAMES, &console.log);
  if (result == FileIo::ReadResult::Ok) {
    fuzz::expect(!bytes.empty() && bytes.size() <= BOUND, "an entry within the bound");
    fuzz::expect(someEntryDeclares(path, bytes), "an entry whole, as its directory declares it");
    console.cartridge.loadData(bytes.data(), uint32_t(bytes.size()));
  } else {
    fuzz::expect(bytes.empty(), "a refused entry gives no bytes");
    fuzz::expect(result == FileIo::ReadResult::TooLarge || fuzz::errorReports() > 0,
                 "a refusal files a report");
  }

  fuzz::clearReports();
  result = Archive::readFileOrEntry(path, BOUND, bytes, Archive::EntryNames(), &console.log);
  const bool isZip = opensAsZip(path);
  if (result == FileIo::ReadResult::Ok && isZip) {
    fuzz::expect(someEntryDeclares(path, bytes), "the first entry whole, as its directory declares it");
  } else if (result == FileIo::ReadResult::Ok) {
    fuzz::expect(bytes == fuzz::Bytes(data, data + size), "a plain file gives its own bytes");
    fuzz::expect(!startsLikeAZip(data, size), "a damaged zip is no plain file");
  }
  return 0;
}
