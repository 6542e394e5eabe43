#include "Archive.h"

#include <minizip/ioapi.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>

#include "Log.h"

namespace Archive {
namespace {

using FileIo::ReadResult;

const char* const SOURCE = "Archive";
constexpr size_t NAME_AREA = 256;
constexpr uLong METHOD_STORED = 0;
constexpr uLong FLAG_ENCRYPTED = 1;

// Reports go to the log the caller gave, if any.
void report(const Log* log, const std::string& message) {
  if (log) log->error(message, SOURCE);
}

void reportResult(const Log* log, long code) { report(log, "Result: " + std::to_string(code)); }

void notAZip(const Log* log, const std::string& name) {
  report(log, "Filename " + name + " is not a valid zip file.");
}

// minizip reads and writes through a stream the caller opened (so that a
// FIFO is never opened, and a temporary is written in place of the target)
// and leaves the closing to the caller.
voidpf ZCALLBACK givenStream(voidpf opaque, const void*, int) { return opaque; }
int ZCALLBACK leaveOpen(voidpf, voidpf) { return 0; }

zlib_filefunc64_def onStream(FILE* stream) {
  zlib_filefunc64_def functions;
  fill_fopen64_filefunc(&functions);
  functions.zopen64_file = givenStream;
  functions.zclose_file = leaveOpen;
  functions.opaque = stream;
  return functions;
}

// A local entry header or an empty archive's directory end: a file that
// starts so but cannot be opened is a damaged archive, not a cartridge.
bool startsLikeAZip(FILE* stream) {
  uint8_t head[4];
  if (std::fseek(stream, 0, SEEK_SET) != 0 || std::fread(head, 1, sizeof head, stream) != sizeof head)
    return false;
  return std::memcmp(head, "PK\3\4", 4) == 0 || std::memcmp(head, "PK\5\6", 4) == 0;
}

std::string lowercase(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool containsAnyOf(const std::string& entry, const EntryNames& names) {
  std::string name = lowercase(entry);
  size_t start = 0;
  while (start <= names.size()) {
    size_t dot = names.find('.', start);
    std::string wanted =
        lowercase(names.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (!wanted.empty() && name.find(wanted) != std::string::npos) return true;
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return false;
}

bool isFolderName(const std::string& name) {
  return !name.empty() && (name.back() == '/' || name.back() == '\\');
}

struct Entry {
  std::string name;
  unz_file_info64 info;
};

bool isReadableMethod(const Entry& entry) {
  return !(entry.info.flag & FLAG_ENCRYPTED) &&
         (entry.info.compression_method == METHOD_STORED || entry.info.compression_method == Z_DEFLATED);
}

// Whether the choice's test takes the current entry for its first bytes. A
// peek that fails is no refusal of the archive: the entry is passed over.
bool headAccepted(unzFile zip, const Entry& entry, const EntryChoice& choice) {
  if (!choice.accepts || choice.head_size == 0 || !isReadableMethod(entry)) return false;
  const uint32_t length = uint32_t(std::min<uint64_t>(choice.head_size, entry.info.uncompressed_size));
  std::vector<uint8_t> head(length);
  if (unzOpenCurrentFile(zip) != UNZ_OK) return false;
  const int count = unzReadCurrentFile(zip, head.data(), unsigned(length));
  unzCloseCurrentFile(zip);
  return count == int(length) && choice.accepts(head.data(), length);
}

bool isWanted(unzFile zip, const Entry& entry, const EntryChoice& choice) {
  if (isFolderName(entry.name) || entry.info.uncompressed_size == 0) return false;
  return choice.names.empty() || containsAnyOf(entry.name, choice.names) || headAccepted(zip, entry, choice);
}

// Moves to the entry a read takes; false, reported, when there is none.
bool chooseEntry(unzFile zip, const std::string& archiveName, const EntryChoice& choice, Entry& entry,
                 const Log* log) {
  unz_global_info64 global;
  int result = unzGetGlobalInfo64(zip, &global);
  if (result == UNZ_OK && global.number_entry == 0) result = UNZ_END_OF_LIST_OF_FILE;
  if (result == UNZ_OK) result = unzGoToFirstFile(zip);
  if (result != UNZ_OK) {
    report(log, "Failed to find the first file within the zip file " + archiveName + ".");
    reportResult(log, result);
    return false;
  }
  for (;;) {
    char name[NAME_AREA];
    result = unzGetCurrentFileInfo64(zip, &entry.info, name, sizeof name, nullptr, 0, nullptr, 0);
    if (result != UNZ_OK) {
      report(log, "Failed to retrieve the current zipped file info.");
      reportResult(log, result);
      return false;
    }
    name[NAME_AREA - 1] = '\0';
    entry.name = name;
    if (isWanted(zip, entry, choice)) return true;
    result = unzGoToNextFile(zip);
    if (result == UNZ_END_OF_LIST_OF_FILE) {
      report(log, "The zip file " + archiveName + " holds no file to read.");
      return false;
    }
    if (result != UNZ_OK) {
      report(log, "Failed to find the next file within the zip file " + archiveName + ".");
      reportResult(log, result);
      return false;
    }
  }
}

// Without bzip2 or lzma built in, minizip would hand out such an entry's
// compressed bytes as if they were its content.
bool readableMethod(const Entry& entry, const std::string& archiveName, const Log* log) {
  const std::string where = "The entry " + entry.name + " of the zip file " + archiveName;
  if (entry.info.flag & FLAG_ENCRYPTED) {
    report(log, where + " is encrypted.");
    return false;
  }
  if (!isReadableMethod(entry)) {
    report(log, where + " uses compression method " + std::to_string(entry.info.compression_method) +
                    ", which cannot be read.");
    return false;
  }
  return true;
}

// Inflates the current entry whole: exactly its declared size, and a CRC that
// the closing confirms (minizip checks it only there).
ReadResult inflateEntry(unzFile zip, const std::string& archiveName, const Entry& entry,
                        std::vector<uint8_t>& out, const Log* log) {
  int result = unzOpenCurrentFile(zip);
  if (result != UNZ_OK) {
    report(log, "Failed to open the first file within the zip file " + archiveName + ".");
    reportResult(log, result);
    return ReadResult::Failed;
  }
  // The buffer grows with what really inflates, so that an entry merely
  // claiming megabytes costs none.
  constexpr size_t FIRST_CHUNK = 64 * 1024;
  const size_t declared = size_t(entry.info.uncompressed_size);
  size_t done = 0;
  int count = 0;
  while (done < declared) {
    out.resize(std::min(declared, std::max(FIRST_CHUNK, 2 * done)));
    size_t ask = std::min<size_t>(out.size() - done, std::numeric_limits<int>::max());
    count = unzReadCurrentFile(zip, out.data() + done, unsigned(ask));
    if (count <= 0) break;
    done += size_t(count);
  }
  uint8_t beyond;
  if (done == declared) count = unzReadCurrentFile(zip, &beyond, 1);
  int closed = unzCloseCurrentFile(zip);
  if (done != declared || count != 0) {
    report(log, "Failed to read first file data within the zip file " + archiveName + ".");
    reportResult(log, count < 0 ? count : long(done));
    return ReadResult::Failed;
  }
  if (closed != UNZ_OK) {
    report(log, "The entry " + entry.name + " of the zip file " + archiveName + " fails its CRC check.");
    reportResult(log, closed);
    return ReadResult::Failed;
  }
  return ReadResult::Ok;
}

ReadResult readChosenEntry(unzFile zip, const std::string& archiveName, uint64_t maxSize,
                           std::vector<uint8_t>& out, const EntryChoice& choice, const Log* log) {
  Entry entry;
  if (!chooseEntry(zip, archiveName, choice, entry, log) || !readableMethod(entry, archiveName, log))
    return ReadResult::Failed;
  if (entry.info.uncompressed_size > maxSize) return ReadResult::TooLarge;
  return inflateEntry(zip, archiveName, entry, out, log);
}

// Reads from a stream openForReading gave; a plain file only when plainAllowed.
ReadResult readOpened(FILE* stream, const std::string& fileName, uint64_t maxSize, std::vector<uint8_t>& out,
                      const EntryChoice& choice, bool plainAllowed, const Log* log) {
  zlib_filefunc64_def functions = onStream(stream);
  unzFile zip = unzOpen2_64(fileName.c_str(), &functions);
  if (!zip) {
    if (plainAllowed && !startsLikeAZip(stream)) return FileIo::readWholeStream(stream, maxSize, out);
    notAZip(log, fileName);
    return ReadResult::Failed;
  }
  ReadResult result = readChosenEntry(zip, fileName, maxSize, out, choice, log);
  unzClose(zip);
  if (result != ReadResult::Ok) out.clear();
  return result;
}

ReadResult readFromFile(const std::string& fileName, uint64_t maxSize, std::vector<uint8_t>& out,
                        const EntryChoice& choice, bool plainAllowed, const Log* log) {
  out.clear();
  ReadResult result;
  FILE* stream = FileIo::openForReading(fileName, false, &result);
  if (!stream) return result;
  result = readOpened(stream, fileName, maxSize, out, choice, plainAllowed, log);
  std::fclose(stream);
  return result;
}

}  // namespace

ReadResult readFileOrEntry(const std::string& fileName, uint64_t maxSize, std::vector<uint8_t>& out,
                           const EntryNames& names, const Log* log) {
  return readFromFile(fileName, maxSize, out, EntryChoice{names}, true, log);
}

ReadResult readEntry(const std::string& archiveName, uint64_t maxSize, std::vector<uint8_t>& out,
                     const EntryNames& names, const Log* log) {
  return readFromFile(archiveName, maxSize, out, EntryChoice{names}, false, log);
}

ReadResult readFileOrEntry(const std::string& fileName, uint64_t maxSize, std::vector<uint8_t>& out,
                           const EntryChoice& choice, const Log* log) {
  return readFromFile(fileName, maxSize, out, choice, true, log);
}

ReadResult readEntry(const std::string& archiveName, uint64_t maxSize, std::vector<uint8_t>& out,
                     const EntryChoice& choice, const Log* log) {
  return readFromFile(archiveName, maxSize, out, choice, false, log);
}

bool loadFileOrEntry(const std::string& fileName, uint64_t maxSize, std::vector<uint8_t>& out,
                     const FailureReports& reports, const Log* log) {
  return reportRead(readFileOrEntry(fileName, maxSize, out, EntryNames(), log), fileName, reports, log);
}

bool reportRead(ReadResult result, const std::string& fileName, const FailureReports& reports,
                const Log* log) {
  switch (result) {
    case ReadResult::Ok: return true;
    case ReadResult::Missing:
    case ReadResult::CannotOpen:
    case ReadResult::NotRegular:
      if (log) log->error(reports.openFailed + fileName + " for reading.", reports.source);
      return false;
    case ReadResult::TooLarge:
      if (log) log->error(reports.tooLarge, reports.source);
      return false;
    case ReadResult::Failed: break;
  }
  if (log) log->error(reports.readFailed, reports.source);
  return false;
}

uint32_t uncompressedSize(const std::string& archiveName, const Log* log) {
  if (archiveName.empty()) {
    report(log, "Zip filename is invalid.");
    return 0;
  }
  FILE* stream = FileIo::openForReading(archiveName);
  zlib_filefunc64_def functions = onStream(stream);
  unzFile zip = stream ? unzOpen2_64(archiveName.c_str(), &functions) : nullptr;
  Entry entry{};
  bool found = zip && chooseEntry(zip, archiveName, EntryChoice{}, entry, log);
  if (!zip) notAZip(log, archiveName);
  if (zip) unzClose(zip);
  if (stream) std::fclose(stream);
  if (!found) return 0;
  // A zip64 entry may claim more than 32 bits hold; saturate so that the
  // callers' size limits refuse it instead of a wrapped, harmless-looking size.
  return uint32_t(std::min<uint64_t>(entry.info.uncompressed_size, std::numeric_limits<uint32_t>::max()));
}

bool decompress(const std::string& archiveName, uint8_t* buffer, uint32_t size, const Log* log) {
  if (archiveName.empty()) {
    report(log, "Zip filename is invalid.");
    return false;
  }
  if (!buffer) {
    report(log, "Data parameter is invalid.");
    return false;
  }
  std::vector<uint8_t> bytes;
  if (readEntry(archiveName, std::numeric_limits<uint32_t>::max(), bytes, EntryNames(), log) !=
      ReadResult::Ok)
    return false;
  if (bytes.size() < size) {
    report(log, "Failed to read first file data within the zip file " + archiveName + ".");
    reportResult(log, long(bytes.size()));
    return false;
  }
  std::memcpy(buffer, bytes.data(), size);
  return true;
}

bool compress(const std::string& archiveName, const std::string& entryName, const uint8_t* data,
              uint32_t length, const Log* log) {
  if (archiveName.empty()) {
    report(log, "Zip filename is invalid.");
    return false;
  }
  if (entryName.empty()) {
    report(log, "Filename is invalid.");
    return false;
  }
  if (!data) {
    report(log, "Data parameter is invalid.");
    return false;
  }
  std::string temporary;
  FILE* stream = FileIo::createTemporaryBeside(archiveName, temporary);
  zlib_filefunc64_def functions = onStream(stream);
  zipFile zip =
      stream ? zipOpen2_64(archiveName.c_str(), APPEND_STATUS_CREATE, nullptr, &functions) : nullptr;
  if (!zip) {
    FileIo::abandonTemporary(stream, temporary);
    report(log, "Failed to create the zip file " + archiveName + ".");
    return false;
  }
  // A fixed, zero date keeps the archive's bytes the same for the same data.
  zip_fileinfo fileInfo{};
  fileInfo.dosDate = 1;
  int result =
      zipOpenNewFileInZip(zip, entryName.c_str(), &fileInfo, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9);
  if (result != ZIP_OK) {
    report(log, "Failed to open a new file within the zip file " + entryName + ".");
    reportResult(log, result);
    zipClose(zip, "Failed to compress.");
    FileIo::abandonTemporary(stream, temporary);
    return false;
  }
  if (zipWriteInFileInZip(zip, data, length) != ZIP_OK) {
    report(log, "Failed to write data to the zip file " + entryName + ".");
    zipCloseFileInZip(zip);
    zipClose(zip, "Failed to compress.");
    FileIo::abandonTemporary(stream, temporary);
    return false;
  }
  // Small entries reach the disk only when they are closed and flushed: a
  // failure there (a full disk) is a failed save, not a successful one.
  result = zipCloseFileInZip(zip);
  int closed = zipClose(zip, "Comment");
  if (result == ZIP_OK) result = closed;
  bool committed = result == ZIP_OK ? FileIo::commitTemporary(stream, temporary, archiveName)
                                    : (FileIo::abandonTemporary(stream, temporary), false);
  if (!committed) {
    report(log, "Failed to write data to the zip file " + entryName + ".");
    if (result != ZIP_OK) reportResult(log, result);
    return false;
  }
  return true;
}

}  // namespace Archive
