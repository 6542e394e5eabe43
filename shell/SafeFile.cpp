/*
 * Builds length-checked paths and writes files through a temporary sibling, so a failure before
 * the rename leaves the old target untouched.
 */
#include "SafeFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>

bool format_path(std::string& out, const char* format, ...) {
  char buffer[PATH_MAX_LENGTH + 2];
  va_list arguments;
  va_start(arguments, format);
  int length = std::vsnprintf(buffer, sizeof buffer, format, arguments);
  va_end(arguments);
  // vsnprintf returns the full length even when it cuts the text, so a 256-character path is
  // refused, not shortened.
  if (length < 0 || size_t(length) > PATH_MAX_LENGTH) {
    out.clear();
    return false;
  }
  out.assign(buffer, size_t(length));
  return true;
}

ReplacingFile::ReplacingFile(const std::string& path) : path_(path), temporary_(path + ".tmp") {
  stream_ = std::fopen(temporary_.c_str(), "wb");
}

ReplacingFile::~ReplacingFile() {
  if (stream_) {
    std::fclose(stream_);
    std::remove(temporary_.c_str());
  }
}

bool ReplacingFile::commit() {
  if (!stream_) return false;
  bool written = std::fflush(stream_) == 0 && !std::ferror(stream_);
  // Closed even after a failed flush; clearing stream_ then keeps the destructor from closing it
  // again or removing anything.
  bool closed = std::fclose(stream_) == 0;
  stream_ = nullptr;
  if (!written || !closed || std::rename(temporary_.c_str(), path_.c_str()) != 0) {
    std::remove(temporary_.c_str());
    return false;
  }
  return true;
}

bool file_exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

bool ensure_folder(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  // EEXIST covers a folder created between the stat and the mkdir.
  return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}
