#include "SafeFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>

#include "FileIo.h"

bool format_path(std::string& out, const char* format, ...) {
  char buffer[PATH_MAX_LENGTH + 2];
  va_list arguments;
  va_start(arguments, format);
  int length = std::vsnprintf(buffer, sizeof buffer, format, arguments);
  va_end(arguments);
  if (length < 0 || size_t(length) > PATH_MAX_LENGTH) {
    out.clear();
    return false;
  }
  out.assign(buffer, size_t(length));
  return true;
}

ReplacingFile::ReplacingFile(const std::string& path) : path_(path) {
  stream_ = FileIo::createTemporaryBeside(path_, temporary_);
}

ReplacingFile::~ReplacingFile() { FileIo::abandonTemporary(stream_, temporary_); }

bool ReplacingFile::commit() {
  FILE* stream = stream_;
  stream_ = nullptr;
  return FileIo::commitTemporary(stream, temporary_, path_);
}

bool file_exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

bool ensure_folder(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

void remove_stale_temporaries(const std::string& home) {
  // The folders the program alone writes in: there the old fixed "<name>.tmp"
  // temporaries are ours as well.
  static const char* const PLAYER_FOLDERS[] = {"save", "scr", "set", "kbd", "joy", "cht", "txt"};
  FileIo::removeStaleTemporaries(home, false);
  for (const char* folder : PLAYER_FOLDERS) FileIo::removeStaleTemporaries(home + "/" + folder, true);
}
