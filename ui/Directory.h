// Directory: listings of folders for the file requester and the skin list.
#pragma once
#include <string>
#include <vector>

// The subfolders of path not starting with ".", each with "/" appended,
// sorted, at most min(capacity, 2048).
std::vector<std::string> list_subdirectories(const std::string& path, size_t capacity);
