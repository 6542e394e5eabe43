// Shared fixtures for the core's tests: a temporary working folder, a capture
// of the log's reports, and builders for tiny cartridge images.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Console.h"
#include "Log.h"

namespace test {

using Bytes = std::vector<uint8_t>;

// A fresh folder under the system's temporary directory, removed with its
// contents when the object goes out of scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Installs itself as the log's sink for its lifetime and keeps every report.
struct LogReport {
  Log::Level level;
  std::string source;
  std::string message;
};

class LogCapture {
 public:
  // Captures the reports of the log given, by default the test console's.
  LogCapture();
  explicit LogCapture(Log& log);
  ~LogCapture();
  const std::vector<LogReport>& reports() const;
  std::vector<std::string> errors() const;  // messages of error reports, in order
  bool hasError(const std::string& message, const std::string& source) const;
  void clear();

 private:
  Log* log;
};

// The console of the test that is running: made afresh for each test on its
// first use, and dropped when the test ends, so no test sees what another
// left in a console.
Console& console();

Bytes readFile(const std::string& path);
void writeFile(const std::string& path, const Bytes& bytes);

// A 128-byte .a78 header for a ROM of romSize bytes.
struct HeaderFields {
  std::string title = "TEST";
  uint32_t romSize = 0;
  uint8_t typeHigh = 0;
  uint8_t typeLow = 0;
  uint8_t controller1 = 1;
  uint8_t controller2 = 1;
  uint8_t region = 0;
};
Bytes makeHeader(const HeaderFields& fields);

// A headered image: the header followed by rom.
Bytes makeA78(const Bytes& rom, HeaderFields fields = {});

// A ROM of size bytes filled with fill, whose reset vector points at
// resetAddress and whose bytes at program (placed at the address) form its code.
Bytes makeRom(uint32_t size, uint16_t resetAddress, const Bytes& program, uint8_t fill = 0xEA);

// Writes a one-entry zip archive through minizip.
void writeZip(const std::string& path, const std::string& entryName, const Bytes& content);

// The names in a folder, sorted, without "." and "..".
std::vector<std::string> folderNames(const std::string& folder);

// A version-2 state as a program from before the check block wrote it: the
// bytes without their last "CRC " block, which an edit would no longer
// match. Tests that craft states from saved ones edit these; unchanged when
// there is no check block.
Bytes withoutStateCheck(Bytes state);

// A writer in another process starts replacing target and is killed with
// SIGKILL half-way, as kill -9 or a power cut stops a save: its temporary
// stays beside target.
void killWriterHalfWay(const std::string& target);

}  // namespace test
