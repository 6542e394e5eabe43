#include "Directory.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

namespace {

// Lead bytes of a double-byte character: it and the byte after it keep their case.
bool is_double_byte_lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xEF); }

// The name as the listing order compares it.
std::string sort_key(const char* name) {
  std::string key;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
    if (is_double_byte_lead(*p)) {
      key.push_back(static_cast<char>(*p));
      if (!p[1]) break;
      key.push_back(static_cast<char>(*++p));
    } else {
      key.push_back(static_cast<char>((*p >= 'a' && *p <= 'z') ? *p - 'a' + 'A' : *p));
    }
  }
  return key;
}

// d_type says it on most file systems; the others (and links) are asked with stat.
bool is_directory(const std::string& folder, const dirent* entry) {
  if (entry->d_type == DT_DIR) return true;
  if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) return false;
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path.push_back('/');
  path += entry->d_name;
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

int compare_entry_names(const char* a, const char* b) {
  const std::string keyA = sort_key(a);
  const std::string keyB = sort_key(b);
  // Up to and including the first key's terminator, as signed bytes.
  for (size_t i = 0;; ++i) {
    const signed char ca = static_cast<signed char>(i < keyA.size() ? keyA[i] : 0);
    const signed char cb = static_cast<signed char>(i < keyB.size() ? keyB[i] : 0);
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}

std::vector<std::string> list_subdirectories(const std::string& path, size_t capacity) {
  std::vector<std::string> names;
  const size_t limit = std::min(capacity, LISTING_MAX_ENTRIES);
  DIR* folder = opendir(path.c_str());
  if (!folder) return names;
  while (names.size() < limit) {
    const dirent* entry = readdir(folder);
    if (!entry) break;
    if (entry->d_name[0] == '.') continue;  // ".", ".." and hidden folders
    if (!is_directory(path, entry)) continue;
    names.push_back(std::string(entry->d_name) + "/");
  }
  closedir(folder);
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return compare_entry_names(a.c_str(), b.c_str()) < 0;
  });
  return names;
}
