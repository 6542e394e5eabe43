// Whole cartridges as regression tests: every test cartridge and the default
// cartridge play 300 frames of one recorded input, and the hashes of their
// pictures must match the ones stored beside this file. A change meant to
// alter the pictures regenerates them with tools/update-frame-hashes.sh.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"

#if !defined(KORVAXEON_RUNNER) || !defined(KORVAXEON_FRAME_HASHES_DIR) || !defined(KORVAXEON_CARTS_DIR)
#error "carts/CMakeLists.txt defines the runner, the stored hashes and the cartridges"
#endif

namespace {

const std::string STORED = KORVAXEON_FRAME_HASHES_DIR;
const char* const REGENERATE =
    "if the change is meant to alter the pictures, run tools/update-frame-hashes.sh and commit "
    "tests/tools/frame_hashes";

std::vector<std::string> filesEndingIn(const std::string& folder, const std::string& suffix) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.size() > suffix.size() &&
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        names.push_back(name.substr(0, name.size() - suffix.size()));
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string readText(const std::string& path) {
  const test::Bytes bytes = test::readFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// The frames whose picture differs from the frame before, as the update script keeps them.
std::string pictureChanges(const std::string& everyFrame) {
  std::istringstream lines(everyFrame);
  std::string frame, hash, last, kept;
  while (lines >> frame >> hash) {
    if (hash != last) kept += frame + " " + hash + "\n";
    last = hash;
  }
  return kept;
}

std::string firstDifference(const std::string& want, const std::string& got) {
  std::istringstream a(want), b(got);
  std::string lineA, lineB;
  while (true) {
    const bool moreA = bool(std::getline(a, lineA)), moreB = bool(std::getline(b, lineB));
    if (!moreA && !moreB) return "";
    if (!moreA || !moreB || lineA != lineB)
      return "stored \"" + (moreA ? lineA : "end") + "\", now \"" + (moreB ? lineB : "end") + "\"";
  }
}

TEST(FrameHashes, EveryCartridgeDrawsTheStoredPictures) {
  std::vector<std::pair<std::string, std::string>> cartridges;  // name, file
  for (const std::string& name : filesEndingIn(KORVAXEON_CARTS_DIR, ".a78"))
    cartridges.emplace_back(name, std::string(KORVAXEON_CARTS_DIR) + "/" + name + ".a78");
  cartridges.emplace_back("default", std::string(KORVAXEON_HOME_DIR) + "/default.a78");
  ASSERT_GT(cartridges.size(), 10u);

  test::TempDir dir;
  std::set<std::string> names;
  for (const auto& [name, file] : cartridges) {
    SCOPED_TRACE(name);
    names.insert(name);
    const std::string hashes = dir.file(name + ".all");
    const std::string command = std::string(KORVAXEON_RUNNER) + " --frames 300 --input '" + STORED +
                                "/input.txt' --frame-hashes '" + hashes + "' '" + file + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string stored = STORED + "/" + name + ".hashes";
    if (!test::readFile(stored).size()) {
      ADD_FAILURE() << "no stored hashes for " << name << "; " << REGENERATE;
      continue;
    }
    const std::string got = pictureChanges(readText(hashes));
    const std::string difference = firstDifference(readText(stored), got);
    EXPECT_EQ(difference, "") << name << " draws other pictures: " << REGENERATE;
  }
  for (const std::string& name : filesEndingIn(STORED, ".hashes"))
    EXPECT_TRUE(names.count(name)) << "stored hashes of a cartridge that is gone: " << name << "; "
                                   << REGENERATE;
}

}  // namespace
