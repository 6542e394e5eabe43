// Game files as a player picks them, each with what every loader of the
// program must make of it: the console's load (the runner's and the default
// cartridge's), the runner and the front end take the same cartridge, by its
// digest, or refuse the same files. Each test folder runs the table through
// its own loader.
#pragma once
#include <gtest/gtest.h>
#include <md5.h>
#include <minizip/zip.h>

#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"

namespace test {

// A zip archive of the entries, in their order, each deflated.
inline void writeZipOf(const std::string& path, const std::vector<std::pair<std::string, Bytes>>& entries) {
  zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zip, nullptr) << path;
  for (const auto& [name, bytes] : entries) {
    zip_fileinfo info{};
    ASSERT_EQ(zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION),
              ZIP_OK);
    if (!bytes.empty()) zipWriteInFileInZip(zip, bytes.data(), unsigned(bytes.size()));
    zipCloseFileInZip(zip);
  }
  zipClose(zip, nullptr);
}

// MD5 of the bytes in lowercase hex, worked out here rather than by the core.
inline std::string md5Of(const Bytes& bytes) {
  MD5_CTX context;
  MD5Init(&context);
  MD5Update(&context, bytes.data(), bytes.size());
  uint8_t digest[MD5_DIGEST_LENGTH];
  MD5Final(digest, &context);
  static const char HEX[] = "0123456789abcdef";
  std::string text;
  for (uint8_t byte : digest) {
    text += HEX[byte >> 4];
    text += HEX[byte & 15];
  }
  return text;
}

struct GameFileCase {
  const char* what;
  std::string path;  // written into the folder given
  Bytes rom;         // the ROM bytes a load holds; empty when every loader refuses the file
  // The front end's words for a refusal; the console's refusal() says the
  // same when the bytes were read and judged no image, and nothing when the
  // file could not be read.
  std::string reason;
  bool judged = false;  // refused for its bytes, not for its reading
};

// A headerless image of size bytes filled with fill whose reset vector is resetAt.
inline Bytes headerless(uint32_t size, uint16_t resetAt, uint8_t fill) {
  Bytes rom(size, fill);
  rom[size - 4] = uint8_t(resetAt);
  rom[size - 3] = uint8_t(resetAt >> 8);
  return rom;
}

// Writes the files into folder and returns what a load of each must give.
inline std::vector<GameFileCase> writeGameFiles(const TempDir& folder) {
  const char* const NO_HEADER = "It is not a cartridge image: it has no A78 header.";
  const char* const OUTSIDE = "It is not a cartridge image: it would start outside the cartridge.";
  const char* const UNREADABLE = "The file holds no cartridge that can be read.";
  // A readme that is itself a loadable headerless image ('r' is 0x72: a reset
  // vector of 0x7272): taken in the cartridge's place, it would load, with
  // another digest.
  const Bytes readme(16384, 'r');
  const Bytes game = makeRom(0x8000, 0xC000, {0x4C, 0x00, 0xC0}, 0x11);
  const Bytes headed = makeA78(game);
  const Bytes plain = headerless(0x4000, 0xC000, 0x22);
  const Bytes lowest = headerless(0x4000, 0x4000, 0x33);
  const Bytes below = headerless(0x4000, 0x3FFF, 0x44);

  std::vector<GameFileCase> cases = {
      {"a zip holding readme.txt, then game.a78", "readme-first.zip", game, "", false},
      {"a zip holding readme.txt, then a cartridge named for neither kind but with the A78 header",
       "header-named.zip", game, "", false},
      {"a zip holding readme.txt, then a headerless Game.BIN", "bin.zip", plain, "", false},
      {"a zip holding only readme.txt", "readme-only.zip", {}, UNREADABLE, false},
      {"a file named .zip that is no archive", "not-a-zip.zip", {}, UNREADABLE, false},
      {"a headerless image starting at 0xC000", "plain.bin", plain, "", false},
      {"a headerless image starting at 0x4000, the cartridge's first address", "lowest.bin", lowest, "",
       false},
      {"a headerless image starting at 0x3FFF, below the cartridge", "below.bin", {}, OUTSIDE, true},
      {"two bytes: no room for a reset vector", "short.bin", {}, OUTSIDE, true},
      {"a headerless image named .a78", "plain.a78", {}, NO_HEADER, true},
      {"a zip holding a headerless image that starts below the cartridge", "below.zip", {}, OUTSIDE, true},
  };
  auto at = [&](const char* name) { return folder.file(name); };
  writeZipOf(at("readme-first.zip"), {{"readme.txt", readme}, {"game.a78", headed}});
  writeZipOf(at("header-named.zip"), {{"readme.txt", readme}, {"GAME.ROM", headed}});
  writeZipOf(at("bin.zip"), {{"readme.txt", readme}, {"Game.BIN", plain}});
  writeZipOf(at("readme-only.zip"), {{"readme.txt", readme}});
  writeFile(at("not-a-zip.zip"), plain);
  writeFile(at("plain.bin"), plain);
  writeFile(at("lowest.bin"), lowest);
  writeFile(at("below.bin"), below);
  writeFile(at("short.bin"), Bytes{0x00, 0xC0});
  writeFile(at("plain.a78"), plain);
  writeZipOf(at("below.zip"), {{"readme.txt", readme}, {"below.bin", below}});
  for (GameFileCase& c : cases) c.path = at(c.path.c_str());
  return cases;
}

}  // namespace test
