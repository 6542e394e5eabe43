// SafeFile: bounded path building and files that replace their old version
// only once the new one is complete.
#pragma once
#include <cstdio>
#include <string>

constexpr size_t PATH_MAX_LENGTH = 255;

// printf-style; false (and out empty) when the result would pass PATH_MAX_LENGTH.
bool format_path(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Writes a temporary of a unique name beside the target (two copies of the
// program never share one); commit() renames it over the target. Destroying
// an uncommitted file removes the partial copy.
class ReplacingFile {
 public:
  explicit ReplacingFile(const std::string& path);
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  FILE* stream() const { return stream_; }
  bool commit();  // closes the stream; true when the target now holds the new file

 private:
  std::string path_;
  std::string temporary_;
  FILE* stream_ = nullptr;
};

bool file_exists(const std::string& path);

// Removes the temporaries that a killed or crashed save left in the home
// folder and the player's folders below it; start-up calls it once.
void remove_stale_temporaries(const std::string& home);

// Creates the folder when it is missing; true when it exists afterwards.
bool ensure_folder(const std::string& path);
