/*
 * Finds a cartridge in a zip archive by part of its name and inflates it into memory through
 * minizip. The two public functions share no open handle: each opens and closes the archive
 * itself, and the name that the search returns is located afresh when the entry is read.
 */
#include "ZipEntry.h"

#include <minizip/unzip.h>

#include <cctype>

namespace {

constexpr size_t NAME_AREA = 256;
constexpr size_t READ_CHUNK = 8192;

unzFile openArchive(const std::string& name) {
  if (name.empty()) return nullptr;
  unzFile zip = unzOpen(name.c_str());
  if (!zip) zip = unzOpen((name + ".zip").c_str());
  return zip;
}

std::string lowercase(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Looks for each dot-separated piece anywhere in the name, not just at its end: "a78.bin" gives
// "a78" and "bin", so "Cabin.txt" matches. Empty pieces, as from ".bin", are skipped because an
// empty string is found in every name.
bool containsAnyOf(const std::string& entry, const std::string& extensions) {
  std::string name = lowercase(entry);
  size_t start = 0;
  while (start <= extensions.size()) {
    size_t dot = extensions.find('.', start);
    std::string wanted = lowercase(extensions.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (!wanted.empty() && name.find(wanted) != std::string::npos) return true;
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return false;
}

bool isFolderName(const std::string& name) {
  size_t slash = name.find_last_of("/\\");
  return slash != std::string::npos && slash + 1 == name.size();
}

}  // namespace

std::string find_zip_entry(const std::string& archiveName, const std::string& extensions) {
  unzFile zip = openArchive(archiveName);
  if (!zip) return std::string();
  unz_global_info global;
  std::string found;
  if (unzGetGlobalInfo(zip, &global) == UNZ_OK && unzGoToFirstFile(zip) == UNZ_OK) {
    for (uLong examined = 0; examined < global.number_entry; ++examined) {
      char name[NAME_AREA];
      unz_file_info info;
      if (unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
      // minizip adds no terminator when the name fills the buffer.
      name[NAME_AREA - 1] = '\0';
      // A folder named like an extension ("bin/") holds no cartridge itself.
      if (!isFolderName(name) && containsAnyOf(name, extensions)) {
        found = name;
        break;
      }
      if (unzGoToNextFile(zip) != UNZ_OK) break;
    }
  }
  unzClose(zip);
  return found;
}

bool read_zip_entry(const std::string& archiveName, const std::string& entryName, std::vector<uint8_t>& bytes) {
  bytes.clear();
  unzFile zip = openArchive(archiveName);
  if (!zip) return false;
  bool ok = false;
  unz_file_info info;
  char name[NAME_AREA];
  // The 1 asks for a case-sensitive match, so entryName must be spelled as the archive has it.
  if (unzLocateFile(zip, entryName.c_str(), 1) == UNZ_OK &&
      unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK &&
      !isFolderName(name) && info.uncompressed_size <= ZIP_ENTRY_MAX_SIZE && unzOpenCurrentFile(zip) == UNZ_OK) {
    // The directory's size is only a claim: the reading is bounded as well.
    uint8_t chunk[READ_CHUNK];
    int count;
    // Zero marks the end of the entry and a negative count an error; both end the loop.
    while ((count = unzReadCurrentFile(zip, chunk, sizeof chunk)) > 0) {
      if (bytes.size() + size_t(count) > ZIP_ENTRY_MAX_SIZE) {
        bytes.clear();
        break;
      }
      bytes.insert(bytes.end(), chunk, chunk + count);
    }
    // An oversized entry was cleared above, so it fails here just as an empty one does.
    ok = !bytes.empty();
    unzCloseCurrentFile(zip);
  }
  unzClose(zip);
  return ok;
}
