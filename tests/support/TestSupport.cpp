#include "TestSupport.h"

#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "FileIo.h"

namespace test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "korvaxeon-test-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so it needs a writable, NUL-terminated copy of the
  // pattern.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buffer.data();
}

TempDir::~TempDir() {
  // With an error code passed in, a failed removal is ignored instead of throwing out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

namespace {
// The sink is a free function with no object to store into, so the reports live at file level.
std::vector<LogReport> captured;
void captureSink(Log::Level level, const std::string& source, const std::string& message) {
  captured.push_back({level, source, message});
}
}  // namespace

LogCapture::LogCapture() : LogCapture(console().log) {}
LogCapture::LogCapture(Log& capturedLog) : log(&capturedLog) {
  captured.clear();
  log->setSink(captureSink);
}
LogCapture::~LogCapture() { log->setSink(nullptr); }
const std::vector<LogReport>& LogCapture::reports() const { return captured; }
std::vector<std::string> LogCapture::errors() const {
  std::vector<std::string> result;
  for (const LogReport& report : captured)
    if (report.level == Log::Level::Error) result.push_back(report.message);
  return result;
}
bool LogCapture::hasError(const std::string& message, const std::string& source) const {
  for (const LogReport& report : captured)
    if (report.level == Log::Level::Error && report.message == message && report.source == source)
      return true;
  return false;
}
void LogCapture::clear() { captured.clear(); }

Bytes readFile(const std::string& path) {
  Bytes bytes;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return bytes;
  uint8_t chunk[4096];
  size_t count;
  while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + count);
  std::fclose(file);
  return bytes;
}

void writeFile(const std::string& path, const Bytes& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  // Empty input still creates the file, or cuts an existing one to zero length.
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

Bytes makeHeader(const HeaderFields& fields) {
  Bytes header(128, 0);
  header[0] = 1;
  std::memcpy(&header[1], "ATARI7800", 9);
  // The title occupies bytes 17 to 48: longer ones are cut at 32 characters, shorter ones keep the
  // zero padding.
  for (size_t i = 0; i < fields.title.size() && i < 32; ++i) header[17 + i] = uint8_t(fields.title[i]);
  // The size is stored high byte first: 0x4000 becomes 00 00 40 00.
  header[49] = uint8_t(fields.romSize >> 24);
  header[50] = uint8_t(fields.romSize >> 16);
  header[51] = uint8_t(fields.romSize >> 8);
  header[52] = uint8_t(fields.romSize);
  header[53] = fields.typeHigh;
  header[54] = fields.typeLow;
  header[55] = fields.controller1;
  header[56] = fields.controller2;
  header[57] = fields.region;
  return header;
}

Bytes makeA78(const Bytes& rom, HeaderFields fields) {
  // Any size the caller set is replaced in this by-value copy, so the header matches the ROM.
  fields.romSize = uint32_t(rom.size());
  Bytes image = makeHeader(fields);
  image.insert(image.end(), rom.begin(), rom.end());
  return image;
}

Bytes makeRom(uint32_t size, uint16_t resetAddress, const Bytes& program, uint8_t fill) {
  Bytes rom(size, fill);
  // For a size of 0x4000 the image starts at 0xC000, and a reset address of 0xC010 puts the
  // program at offset 0x10.
  uint32_t start = 65536 - size;  // a plain image ends at 0xFFFF
  // An address below the image places no program, though the vector is still written. A program
  // running past the end is cut.
  if (resetAddress >= start) {
    for (size_t i = 0; i < program.size() && resetAddress - start + i < size; ++i)
      rom[resetAddress - start + i] = program[i];
  }
  // These bytes map to 0xFFFC and 0xFFFD, low byte first. They are written last, so they win over
  // program bytes there; size must be at least 4.
  rom[size - 4] = uint8_t(resetAddress);
  rom[size - 3] = uint8_t(resetAddress >> 8);
  return rom;
}

void writeZip(const std::string& path, const std::string& entryName, const Bytes& content) {
  zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zip, nullptr);
  zip_fileinfo info{};
  ASSERT_EQ(zipOpenNewFileInZip(zip, entryName.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION),
            ZIP_OK);
  if (!content.empty()) zipWriteInFileInZip(zip, content.data(), unsigned(content.size()));
  zipCloseFileInZip(zip);
  zipClose(zip, nullptr);
}

std::vector<std::string> folderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

Bytes withoutStateCheck(Bytes state) {
  constexpr size_t CHECK_BLOCK = 12;  // "CRC ", the length 4, the CRC-32
  const size_t at = state.size() - CHECK_BLOCK;
  if (state.size() >= CHECK_BLOCK && std::memcmp(&state[at], "CRC \x04\0\0\0", 8) == 0) state.resize(at);
  return state;
}

void killWriterHalfWay(const std::string& target) {
  pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    std::string temporary;
    FILE* stream = FileIo::createTemporaryBeside(target, temporary);
    if (stream) {
      std::fputs("half a file", stream);
      std::fflush(stream);
    }
    kill(getpid(), SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(waitpid(writer, &status, 0), writer);
  ASSERT_TRUE(WIFSIGNALED(status));
}

namespace {

std::unique_ptr<Console> running_test_console;

// Drops the console a test made once the test is over.
class ConsoleReset : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override { running_test_console.reset(); }
};

const bool console_reset_installed = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new ConsoleReset);
  return true;
}();

}  // namespace

Console& console() {
  if (!running_test_console) running_test_console = std::make_unique<Console>();
  return *running_test_console;
}

}  // namespace test
