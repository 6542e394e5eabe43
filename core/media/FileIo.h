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

// True for an existing regular file (symbolic links followed).
bool isRegularFile(const std::string& path);

// Opens a regular file for reading without ever blocking on the open;
// nullptr for anything else (missing, a folder, a FIFO, a device).
FILE* openForReading(const std::string& path, bool text = false);

enum class ReadResult { Ok, Missing, NotRegular, TooLarge, Failed };

// Reads a whole regular file of at most maxSize bytes into out (emptied first).
ReadResult readWholeFile(const std::string& path, uint64_t maxSize, std::vector<uint8_t>& out);

// Creates a new, empty temporary beside target (same folder, unique name)
// and opens it for writing; nullptr when it cannot be created.
FILE* createTemporaryBeside(const std::string& target, std::string& temporaryPath);

// Flushes, syncs and closes the temporary, then renames it over target. On any
// failure the temporary is removed and target keeps its old content.
bool commitTemporary(FILE* stream, const std::string& temporaryPath, const std::string& target);

// Writes data to target through a temporary beside it.
bool replaceFile(const std::string& target, const void* data, size_t size);

// True when name is a temporary of ours: "<something>.tmp-XXXXXX".
bool isOurTemporaryName(const std::string& name);

}  // namespace FileIo
