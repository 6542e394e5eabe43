// Database: known cartridges, looked up by digest, correcting CartridgeInfo.
#pragma once
#include <string>

class Console;

class Database {
 public:
  explicit Database(Console& console) : console(console) {}
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  static constexpr const char* DEFAULT_PATH = "./korvaxeon.dat";

  // Applies the first record with this digest; false only when the file cannot be opened.
  bool load(const std::string& digest);

  // The file looked up; the runner and the tests point it elsewhere.
  void setPath(const std::string& path);
  const std::string& path() const;

 private:
  Console& console;
  std::string file_path = DEFAULT_PATH;
};
