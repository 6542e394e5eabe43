#include "Directory.h"

// Placeholder until the folder listings land.
std::vector<std::string> list_subdirectories(const std::string&, size_t) { return {}; }
