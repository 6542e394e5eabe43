// FileIo: the one way the program opens outside files. Readers take only
// regular files (a FIFO or a device would block or never end) and never more
// bytes than they can use; writers replace a file only once its new copy is
// complete, through a temporary of a unique name beside it.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace FileIo {

// Temporaries are "<target>" + TEMPORARY_MARK + six random characters.
constexpr const char* TEMPORARY_MARK = ".tmp-";
// The fixed temporary name of older versions: "<target>.tmp".
constexpr const char* OLD_TEMPORARY_SUFFIX = ".tmp";

// True for an existing regular file (symbolic links followed).
bool isRegularFile(const std::string& path);

// CannotOpen: the file is there but may not be opened (its permissions);
// Failed: it was opened but could not be read whole, or is damaged.
enum class ReadResult { Ok, Missing, CannotOpen, NotRegular, TooLarge, Failed };

// Opens a regular file for reading without ever blocking on the open;
// nullptr for anything else (missing, a folder, a FIFO, a device), with the
// reason in why when it is given.
FILE* openForReading(const std::string& path, bool text = false, ReadResult* why = nullptr);

// Reads a whole regular file of at most maxSize bytes into out (emptied first).
ReadResult readWholeFile(const std::string& path, uint64_t maxSize, std::vector<uint8_t>& out);

// The same for a stream opened by openForReading, from its first byte.
ReadResult readWholeStream(FILE* stream, uint64_t maxSize, std::vector<uint8_t>& out);

// Creates a new, empty temporary beside target (same folder, unique name)
// and opens it for writing; nullptr when it cannot be created, or when target
// exists and is not a regular file (a device or a FIFO is never replaced).
// The temporary stays locked while it is open, so that removeStaleTemporaries
// of another copy of the program leaves it alone.
FILE* createTemporaryBeside(const std::string& target, std::string& temporaryPath);

// Flushes, syncs and closes the temporary, then renames it over target. On any
// failure the temporary is removed and target keeps its old content.
bool commitTemporary(FILE* stream, const std::string& temporaryPath, const std::string& target);

// Closes and removes a temporary that will not be committed.
void abandonTemporary(FILE* stream, const std::string& temporaryPath);

// Writes data to target through a temporary beside it.
bool replaceFile(const std::string& target, const void* data, size_t size);

// True when name is a temporary of ours: "<something>.tmp-XXXXXX".
bool isOurTemporaryName(const std::string& name);

// Removes from folder the temporaries a killed or crashed writer left: ours
// that no running writer holds, and with oldNames also "<name>.tmp" files of
// older versions. Returns how many were removed.
int removeStaleTemporaries(const std::string& folder, bool oldNames);

// For tests: writes (of the whole process) to a target whose path ends in
// targetEnd fail at the given step, as a read-only folder (Create) or a full disk (Complete)
// would make them, until injectWriteFailure("", FailureStage::None) clears it.
enum class FailureStage { None, Create, Complete };
void injectWriteFailure(const std::string& targetEnd, FailureStage stage);

}  // namespace FileIo
