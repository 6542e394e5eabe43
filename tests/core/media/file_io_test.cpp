#include "FileIo.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include "TestSupport.h"

namespace {

using test::Bytes;

std::vector<std::string> folderNames(const std::string& folder) {
  std::vector<std::string> names;
  DIR* listing = opendir(folder.c_str());
  while (dirent* entry = listing ? readdir(listing) : nullptr) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  if (listing) closedir(listing);
  return names;
}

TEST(FileIo, ReadersTakeOnlyRegularFilesAndNeverBlock) {
  test::TempDir dir;
  test::writeFile(dir.file("plain"), {1, 2, 3});
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);
  ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0755), 0);

  struct Case {
    std::string path;
    FileIo::ReadResult expected;
  };
  const Case cases[] = {
      {dir.file("plain"), FileIo::ReadResult::Ok},
      {dir.file("fifo"), FileIo::ReadResult::NotRegular},  // would wait for a writer forever
      {dir.file("folder"), FileIo::ReadResult::NotRegular},
      {"/dev/zero", FileIo::ReadResult::NotRegular},  // would never end
      {dir.file("missing"), FileIo::ReadResult::Missing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Bytes bytes{9};
    EXPECT_EQ(FileIo::readWholeFile(c.path, 1024, bytes), c.expected);
    EXPECT_EQ(bytes.empty(), c.expected != FileIo::ReadResult::Ok);
    FILE* stream = FileIo::openForReading(c.path);
    EXPECT_EQ(stream != nullptr, c.expected == FileIo::ReadResult::Ok);
    if (stream) std::fclose(stream);
  }
}

TEST(FileIo, ReadsWholeFilesUpToTheLimitOnly) {
  test::TempDir dir;
  Bytes content(5000);
  for (size_t i = 0; i < content.size(); ++i) content[i] = uint8_t(i * 7);
  test::writeFile(dir.file("data"), content);
  Bytes read;
  EXPECT_EQ(FileIo::readWholeFile(dir.file("data"), 5000, read), FileIo::ReadResult::Ok);
  EXPECT_EQ(read, content);
  EXPECT_EQ(FileIo::readWholeFile(dir.file("data"), 4999, read), FileIo::ReadResult::TooLarge);
  EXPECT_TRUE(read.empty());
}

TEST(FileIo, ReplacingWritesTheWholeFileAndLeavesNoTemporary) {
  test::TempDir dir;
  test::writeFile(dir.file("target"), {1});
  const uint8_t data[] = {4, 5, 6};
  ASSERT_TRUE(FileIo::replaceFile(dir.file("target"), data, sizeof data));
  EXPECT_EQ(test::readFile(dir.file("target")), (Bytes{4, 5, 6}));
  EXPECT_EQ(folderNames(dir.path()), std::vector<std::string>{"target"});
}

TEST(FileIo, TwoWritersGetTwoTemporaries) {
  test::TempDir dir;
  std::string first, second;
  FILE* a = FileIo::createTemporaryBeside(dir.file("slot"), first);
  FILE* b = FileIo::createTemporaryBeside(dir.file("slot"), second);
  ASSERT_TRUE(a && b);
  EXPECT_NE(first, second);
  EXPECT_TRUE(FileIo::isOurTemporaryName(first));
  std::fputs("a", a);
  std::fputs("b", b);
  EXPECT_TRUE(FileIo::commitTemporary(a, first, dir.file("slot")));
  EXPECT_TRUE(FileIo::commitTemporary(b, second, dir.file("slot")));
  EXPECT_EQ(test::readFile(dir.file("slot")), (Bytes{'b'}));
  EXPECT_EQ(folderNames(dir.path()), std::vector<std::string>{"slot"});
}

TEST(FileIo, AFailedCommitKeepsTheTargetAndRemovesTheTemporary) {
  test::TempDir dir;
  ASSERT_EQ(mkdir(dir.file("target").c_str(), 0755), 0);  // rename over a folder fails
  test::writeFile(dir.file("target/keep"), {1});
  std::string temporary;
  FILE* stream = FileIo::createTemporaryBeside(dir.file("target"), temporary);
  ASSERT_TRUE(stream);
  std::fputs("new", stream);
  EXPECT_FALSE(FileIo::commitTemporary(stream, temporary, dir.file("target")));
  EXPECT_FALSE(FileIo::isRegularFile(temporary));
  EXPECT_EQ(test::readFile(dir.file("target/keep")), (Bytes{1}));
}

TEST(FileIo, RecognisesOnlyItsOwnTemporaryNames) {
  const std::pair<const char*, bool> cases[] = {
      {"sav_Game_1.sta.tmp-a1B2c3", true}, {"x.tmp-abcdef", true},
      {"sav_Game_1.sta.tmp", false},       {".tmp-abcdef", false},
      {"game.tmp-abc", false},             {"notes.txt", false},
  };
  for (const auto& [name, ours] : cases) EXPECT_EQ(FileIo::isOurTemporaryName(name), ours) << name;
}

}  // namespace
