// Directory: listings of folders for the file requester and the skin list.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// The most entries any listing holds.
constexpr size_t LISTING_MAX_ENTRIES = 2048;

// The subfolders of path not starting with ".", each with "/" appended,
// sorted, at most min(capacity, 2048).
std::vector<std::string> list_subdirectories(const std::string& path, size_t capacity);

// The listing order of two names, as strcmp: compared with a to z taken as
// capitals (the two bytes of a double-byte character left as they are), byte
// by byte as signed values, so bytes 0x80 and above come before ASCII.
int compare_entry_names(const char* a, const char* b);
