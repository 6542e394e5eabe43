// Archive: the program's one zip reader and writer, for cartridges, the boot
// ROM and save states. A read takes one entry: the first that is a file with
// bytes in it (or, with names given, the first such whose name contains one of
// them or whose first bytes the reader's test accepts), stored or deflated,
// whose inflated bytes are as many as its directory declares and pass its CRC
// check. Anything else is refused.
//
// The functions file their reports to the log they are given, the console's
// for the core's reads; without one (nullptr) they report nothing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "FileIo.h"

class Log;

namespace Archive {

// "."-separated names of which an entry's name must contain one, letter case
// ignored ("a78.bin"); empty takes any entry.
using EntryNames = std::string;

// Names, and what else makes an entry wanted: an entry whose name holds none
// of the names is still taken when accepts (if given) says yes to its first
// head_size bytes (fewer, when the entry is shorter). Its bytes are peeked
// quietly; an entry that cannot be read is simply not taken for them.
struct EntryChoice {
  EntryNames names;
  uint32_t head_size = 0;
  bool (*accepts)(const uint8_t* head, uint32_t length) = nullptr;
};

// Reads the chosen entry of a plain file that may be a zip archive: a zip
// gives its entry, any other regular file its own bytes. Never blocks on a
// FIFO or a device (NotRegular). TooLarge when the file or the entry passes
// maxSize; Failed when a zip is damaged or holds no entry that can be read
// (reported to the log, source "Archive"). A plain file is probed quietly.
FileIo::ReadResult readFileOrEntry(const std::string& fileName, uint64_t maxSize, std::vector<uint8_t>& out,
                                   const EntryNames& names = EntryNames(), const Log* log = nullptr);

// The same for a file that must be a zip archive: a plain file is Failed.
FileIo::ReadResult readEntry(const std::string& archiveName, uint64_t maxSize, std::vector<uint8_t>& out,
                             const EntryNames& names = EntryNames(), const Log* log = nullptr);

// The same two reads choosing the entry by name or by its first bytes.
FileIo::ReadResult readFileOrEntry(const std::string& fileName, uint64_t maxSize, std::vector<uint8_t>& out,
                                   const EntryChoice& choice, const Log* log);
FileIo::ReadResult readEntry(const std::string& archiveName, uint64_t maxSize, std::vector<uint8_t>& out,
                             const EntryChoice& choice, const Log* log);

// The reports a reader files for each failure of readFileOrEntry, and its
// source; openFailed is followed by the file name and " for reading.".
struct FailureReports {
  const char* source;
  const char* openFailed;  // the file cannot be opened or is no regular file
  const char* tooLarge;
  const char* readFailed;
};

// Files the reader's report for a failed read of fileName; true when result is Ok.
bool reportRead(FileIo::ReadResult result, const std::string& fileName, const FailureReports& reports,
                const Log* log);

// readFileOrEntry, filing the reader's report for a failure.
bool loadFileOrEntry(const std::string& fileName, uint64_t maxSize, std::vector<uint8_t>& out,
                     const FailureReports& reports, const Log* log = nullptr);

// Declared size of the entry a read would take; 0 when the file is no zip
// archive or holds no such entry.
uint32_t uncompressedSize(const std::string& archiveName, const Log* log = nullptr);

// Reads the entry a read would take and copies its first size bytes into
// buffer; false when it cannot be read whole or holds fewer bytes.
bool decompress(const std::string& archiveName, uint8_t* buffer, uint32_t size, const Log* log = nullptr);

// Creates or replaces the archive with one deflated entry, through a
// temporary beside it: the old archive stays whole until the new one is.
bool compress(const std::string& archiveName, const std::string& entryName, const uint8_t* data,
              uint32_t length, const Log* log = nullptr);

}  // namespace Archive
