#include "Directory.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>

namespace {

struct KindExtension {
  const char* extension;  // with its "."
  FileKind kind;
};
constexpr KindExtension KIND_EXTENSIONS[] = {
    {".rom", FILE_KIND_CARTRIDGE}, {".a78", FILE_KIND_CARTRIDGE}, {".bin", FILE_KIND_CARTRIDGE},
    {".kbd", FILE_KIND_KEYBOARD},  {".joy", FILE_KIND_JOYSTICK},  {".cht", FILE_KIND_CHEAT},
    {".set", FILE_KIND_SETTINGS},  {".zip", FILE_KIND_ARCHIVE},
};

const char PARENT_ENTRY[] = "..";
const char ROOT_FOLDER[] = "./";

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

// What stat says of the entry; false when it cannot be followed.
bool stat_entry(const std::string& folder, const dirent* entry, struct stat& info) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path.push_back('/');
  path += entry->d_name;
  return stat(path.c_str(), &info) == 0;
}

// d_type says it on most file systems; the others (and links) are asked with stat.
bool needs_stat(const dirent* entry) { return entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK; }

bool is_directory(const std::string& folder, const dirent* entry) {
  if (entry->d_type == DT_DIR) return true;
  struct stat info;
  return needs_stat(entry) && stat_entry(folder, entry, info) && S_ISDIR(info.st_mode);
}

// Only plain files can be picked: a FIFO, a device or a socket in the folder
// is not shown, so nothing can block on opening one. A link that leads
// nowhere stays, and fails to load with the requester's message.
bool is_offered_file(const std::string& folder, const dirent* entry) {
  if (entry->d_type == DT_REG) return true;
  struct stat info;
  return needs_stat(entry) && (!stat_entry(folder, entry, info) || S_ISREG(info.st_mode));
}

// Archives may hold a cartridge, a cheat list or a settings file, never a
// mapping or a joystick profile, so those two requesters leave them out.
bool is_offered(FileKind entry_kind, FileKind asked) {
  if (entry_kind == FILE_KIND_NONE) return false;
  if (entry_kind == asked) return true;
  return entry_kind == FILE_KIND_ARCHIVE && asked != FILE_KIND_KEYBOARD && asked != FILE_KIND_JOYSTICK;
}

}  // namespace

FileKind file_kind_of(const std::string& name) {
  const size_t slash = name.rfind('/');
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return FILE_KIND_NONE;
  const char* extension = name.c_str() + dot;
  for (const KindExtension& entry : KIND_EXTENSIONS)
    if (strcasecmp(extension, entry.extension) == 0) return entry.kind;
  return FILE_KIND_NONE;
}

int compare_entry_names(const char* a, const char* b) {
  const std::string key_a = sort_key(a);
  const std::string key_b = sort_key(b);
  // Byte by byte as signed values; where one key ends the shorter one comes
  // first, also when the longer goes on with a byte of 0x80 or above. Taking
  // the terminator as the lowest value keeps this a total order that also
  // puts "AB" before "ABC" and "AB\xE9".
  const size_t common = std::min(key_a.size(), key_b.size());
  for (size_t i = 0; i < common; ++i) {
    const signed char ca = static_cast<signed char>(key_a[i]);
    const signed char cb = static_cast<signed char>(key_b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (key_a.size() == key_b.size()) return 0;
  return key_a.size() < key_b.size() ? -1 : 1;
}

int compare_entries(const ListingEntry& a, const ListingEntry& b) {
  if (a.directory != b.directory) return a.directory ? -1 : 1;
  return compare_entry_names(a.name.c_str(), b.name.c_str());
}

void list_directory(Listing& listing, const std::string& path, FileKind kind) {
  listing.clear();
  if (path != ROOT_FOLDER) listing.push_back({FILE_KIND_NONE, true, PARENT_ENTRY});
  const size_t sorted_from = listing.size();
  DIR* folder = opendir(path.c_str());
  if (!folder) return;
  // Every entry: a listing cut at a count would leave out whatever readdir
  // happened to return last, and the sort would never see it.
  while (const dirent* entry = readdir(folder)) {
    if (entry->d_name[0] == '.') continue;  // ".", ".." and hidden names
    if (is_directory(path, entry)) {
      listing.push_back({FILE_KIND_NONE, true, std::string(entry->d_name) + "/"});
      continue;
    }
    const FileKind entry_kind = file_kind_of(entry->d_name);
    if (is_offered(entry_kind, kind) && is_offered_file(path, entry))
      listing.push_back({entry_kind, false, entry->d_name});
  }
  closedir(folder);
  // Introsort keeps an already ordered folder from the quadratic worst case.
  std::sort(listing.begin() + static_cast<std::ptrdiff_t>(sorted_from), listing.end(),
            [](const ListingEntry& a, const ListingEntry& b) { return compare_entries(a, b) < 0; });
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
