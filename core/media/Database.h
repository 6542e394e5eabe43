// Database: known cartridges, looked up by digest, correcting CartridgeInfo.
#pragma once
#include <string>

namespace Database {

constexpr const char* DEFAULT_PATH = "./korvaxeon.dat";

// Applies the first record with this digest; false only when the file cannot be opened.
bool load(const std::string& digest);

// The file looked up; the runner and the tests point it elsewhere.
void setPath(const std::string& path);
const std::string& path();

}  // namespace Database
