/*
 * Reads and writes zip archives through minizip; each call opens and closes the archive itself, so
 * nothing is kept between calls. A loader asks uncompressedSize first, allocates that many bytes
 * and hands them to decompress, while a size of 0 makes it try the file as a plain image. compress
 * builds a new archive around one entry. Failures are logged and returned as 0 or false, and every
 * exit after a successful open closes the handle.
 */
#include "Archive.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <limits>

#include "Log.h"

namespace Archive {
namespace {

const char* const SOURCE = "Archive";

void reportResult(long code) { Log::error("Result: " + std::to_string(code), SOURCE); }

}  // namespace

uint32_t uncompressedSize(const std::string& archiveName) {
  if (archiveName.empty()) {
    Log::error("Zip filename is invalid.", SOURCE);
    return 0;
  }
  unzFile zip = unzOpen(archiveName.c_str());
  if (!zip) {
    // A plain, unzipped image ends up here too, so this report can precede a load that succeeds.
    Log::error("Filename " + archiveName + " is not a valid zip file.", SOURCE);
    return 0;
  }
  int result = unzGoToFirstFile(zip);
  if (result != UNZ_OK) {
    Log::error("Failed to find the first file within the zip file.", SOURCE);
    reportResult(result);
    unzClose(zip);
    return 0;
  }
  unz_file_info entry;
  char entryName[128];
  result = unzGetCurrentFileInfo(zip, &entry, entryName, sizeof entryName, nullptr, 0, nullptr, 0);
  if (result != UNZ_OK) {
    Log::error("Failed to retrieve the current zipped file info.", SOURCE);
    reportResult(result);
    unzClose(zip);
    return 0;
  }
  // entry is a copy, so its size stays usable after the archive is closed.
  unzClose(zip);
  // A zip64 entry may claim more than 32 bits hold; saturate so that the
  // callers' size limits refuse it instead of a wrapped, harmless-looking size.
  if (entry.uncompressed_size > std::numeric_limits<uint32_t>::max())
    return std::numeric_limits<uint32_t>::max();
  // An empty first entry also gives 0, which callers treat like a file that is no archive.
  return uint32_t(entry.uncompressed_size);
}

// The caller owns buffer, which must have room for size bytes. After a failure it may be partly
// filled and has to be discarded.
bool decompress(const std::string& archiveName, uint8_t* buffer, uint32_t size) {
  if (archiveName.empty()) {
    Log::error("Zip filename is invalid.", SOURCE);
    return false;
  }
  if (!buffer) {
    Log::error("Data parameter is invalid.", SOURCE);
    return false;
  }
  unzFile zip = unzOpen(archiveName.c_str());
  if (!zip) {
    Log::error("Filename " + archiveName + " is not a valid zip file.", SOURCE);
    return false;
  }
  int result = unzGoToFirstFile(zip);
  if (result != UNZ_OK) {
    Log::error("Failed to find the first file within the zip file " + archiveName + ".", SOURCE);
    reportResult(result);
    unzClose(zip);
    return false;
  }
  result = unzOpenCurrentFile(zip);
  if (result != UNZ_OK) {
    Log::error("Failed to open the first file within the zip file " + archiveName + ".", SOURCE);
    reportResult(result);
    unzClose(zip);
    return false;
  }
  int count = unzReadCurrentFile(zip, buffer, size);
  // Asking for more than the entry holds fails: 16385 bytes wanted from a 16384-byte entry gives a
  // count of 16384. Asking for less succeeds with the leading bytes. The number reported is
  // minizip's negative code or the short count.
  if (count < 0 || uint32_t(count) != size) {
    Log::error("Failed to read first file data within the zip file " + archiveName + ".", SOURCE);
    reportResult(count);
    unzCloseCurrentFile(zip);
    unzClose(zip);
    return false;
  }
  // The close carries the CRC verdict; a whole read is taken as good.
  unzCloseCurrentFile(zip);
  unzClose(zip);
  return true;
}

bool compress(const std::string& archiveName, const std::string& entryName, const uint8_t* data,
              uint32_t length) {
  if (archiveName.empty()) {
    Log::error("Zip filename is invalid.", SOURCE);
    return false;
  }
  if (entryName.empty()) {
    Log::error("Filename is invalid.", SOURCE);
    return false;
  }
  if (!data) {
    Log::error("Data parameter is invalid.", SOURCE);
    return false;
  }
  // Create mode empties an existing file at once, so the arguments are checked first; a later
  // failure does not bring the old archive back.
  zipFile zip = zipOpen(archiveName.c_str(), APPEND_STATUS_CREATE);
  if (!zip) {
    Log::error("Failed to create the zip file " + archiveName + ".", SOURCE);
    return false;
  }
  // A fixed, zero date keeps the archive's bytes the same for the same data.
  zip_fileinfo fileInfo{};
  // minizip works the date out from tmz_date when dosDate is 0; a non-zero value is stored as it
  // stands.
  fileInfo.dosDate = 1;
  int result =
      zipOpenNewFileInZip(zip, entryName.c_str(), &fileInfo, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9);
  if (result != ZIP_OK) {
    Log::error("Failed to open a new file within the zip file " + entryName + ".", SOURCE);
    reportResult(result);
    zipClose(zip, "Failed to compress.");
    return false;
  }
  if (zipWriteInFileInZip(zip, data, length) != ZIP_OK) {
    Log::error("Failed to write data to the zip file " + entryName + ".", SOURCE);
    zipCloseFileInZip(zip);
    zipClose(zip, "Failed to compress.");
    return false;
  }
  // Small entries reach the disk only when they are closed: a failure there
  // (a full disk) is a failed save, not a successful one.
  result = zipCloseFileInZip(zip);
  // Runs even if closing the entry failed, because it also frees the handle. It writes the central
  // directory, which readers need to find the entry, so its result counts too; the earlier failure
  // is the one reported.
  int closed = zipClose(zip, "Comment");
  if (result == ZIP_OK) result = closed;
  if (result != ZIP_OK) {
    Log::error("Failed to write data to the zip file " + entryName + ".", SOURCE);
    reportResult(result);
    return false;
  }
  return true;
}

}  // namespace Archive
