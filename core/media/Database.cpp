#include "Database.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "Console.h"
#include "FileIo.h"

namespace {

constexpr size_t DIGEST_LENGTH = 32;
constexpr int PROPERTY_COUNT = 7;  // title, type, POKEY, controller 1 and 2, region, flags

// Lines longer than the buffer arrive in pieces, each piece counting as a line.
constexpr int READ_LINE_SIZE = 256;

// Strips the line end: the newline and, for files saved with CRLF line ends,
// the carriage return before it.
std::string stripLineEnd(const char* line) {
  std::string text(line);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (!text.empty() && text.back() == '\r') text.pop_back();
  return text;
}

// The value is what follows the last '='; the name before it is not examined.
std::string valueOf(const std::string& line) {
  size_t equals = line.rfind('=');
  return equals == std::string::npos ? line : line.substr(equals + 1);
}

// Leading blanks, an optional sign and decimal digits; no digits read as 0.
// The result wraps modulo 2^32, so -1 gives all ones and callers keep low bits.
uint32_t toNumber(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint32_t number = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    number = number * 10 + uint32_t(text[i] - '0');
  return negative ? 0u - number : number;
}

bool toTruth(const std::string& text) {
  return text == "true" || text == "TRUE" || text == "True" || toNumber(text) == 1;
}

bool isDigestLine(const char* line, const std::string& digest) {
  return std::strlen(line) > DIGEST_LENGTH && std::memcmp(line + 1, digest.data(), DIGEST_LENGTH) == 0;
}

}  // namespace

bool Database::load(const std::string& digest) {
  FILE* file = FileIo::openForReading(file_path, true);
  if (!file) return false;

  char line[READ_LINE_SIZE];
  bool found = false;
  if (digest.size() == DIGEST_LENGTH) {
    while (!found && std::fgets(line, sizeof line, file)) found = isDigestLine(line, digest);
  }
  if (!found) {
    std::fclose(file);
    return true;
  }

  // A record cut short by the end of the file leaves its missing properties alone.
  std::string values[PROPERTY_COUNT];
  int count = 0;
  while (count < PROPERTY_COUNT && std::fgets(line, sizeof line, file))
    values[count++] = valueOf(stripLineEnd(line));
  std::fclose(file);

  CartridgeInfo& info = console.cartridge.info;
  if (count > 0) info.title = values[0];
  if (count > 1) {
    // A type the image cannot be mapped as would leave a blank cartridge:
    // the record's other properties still apply, the type the header gave stays.
    const uint8_t type = uint8_t(toNumber(values[1]));
    if (const char* problem = console.cartridge.typeProblem(type))
      console.log.error(
          "Ignoring the record's cartridge type " + std::to_string(type) + ": the image " + problem + ".",
          "Database");
    else
      console.cartridge.setType(type);
  }
  if (count > 2) console.cartridge.setPokey(toTruth(values[2]));
  if (count > 3) info.controller1 = uint8_t(toNumber(values[3]));
  if (count > 4) info.controller2 = uint8_t(toNumber(values[4]));
  if (count > 5) info.region = uint8_t(toNumber(values[5]));
  if (count > 6) info.flags = toNumber(values[6]);
  return true;
}

void Database::setPath(const std::string& path) { file_path = path; }
const std::string& Database::path() const { return file_path; }
