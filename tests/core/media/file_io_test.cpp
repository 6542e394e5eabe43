#include "FileIo.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TestSupport.h"

namespace {

using test::Bytes;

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
      {dir.file(std::string(300, 'n')), FileIo::ReadResult::CannotOpen},  // a name no folder holds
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
  EXPECT_EQ(test::folderNames(dir.path()), std::vector<std::string>{"target"});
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
  EXPECT_EQ(test::folderNames(dir.path()), std::vector<std::string>{"slot"});
}

TEST(FileIo, AFailedWriteKeepsTheTargetAndLeavesNoTemporary) {
  test::TempDir dir;
  test::writeFile(dir.file("target"), {1, 2});
  const uint8_t data[] = {7, 7, 7};
  const FileIo::FailureStage stages[] = {FileIo::FailureStage::Create, FileIo::FailureStage::Complete};
  for (FileIo::FailureStage stage : stages) {
    SCOPED_TRACE(int(stage));
    FileIo::injectWriteFailure("/target", stage);
    EXPECT_FALSE(FileIo::replaceFile(dir.file("target"), data, sizeof data));
    FileIo::injectWriteFailure("", FileIo::FailureStage::None);
    EXPECT_EQ(test::readFile(dir.file("target")), (Bytes{1, 2}));
    EXPECT_EQ(test::folderNames(dir.path()), std::vector<std::string>{"target"});
  }
  EXPECT_TRUE(FileIo::replaceFile(dir.file("target"), data, sizeof data));
}

TEST(FileIo, OnlyMissingOrRegularTargetsAreReplaced) {
  test::TempDir dir;
  ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);
  const uint8_t data[] = {1};
  for (const char* name : {"folder", "fifo"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(FileIo::replaceFile(dir.file(name), data, sizeof data));
    EXPECT_FALSE(FileIo::isRegularFile(dir.file(name)));
  }
  EXPECT_EQ(test::folderNames(dir.path()).size(), 2u) << "no temporary is left beside them";
}

TEST(FileIo, TargetsWithTheLongestNamesGetTemporariesThatFit) {
  test::TempDir dir;
  const std::string target = dir.file(std::string(255, 'n'));
  const uint8_t data[] = {3};
  ASSERT_TRUE(FileIo::replaceFile(target, data, sizeof data));
  EXPECT_EQ(test::readFile(target), Bytes{3});
  EXPECT_EQ(test::folderNames(dir.path()), std::vector<std::string>{std::string(255, 'n')});
}

// A writer killed half-way leaves its temporary; the next start-up removes
// it, and the old fixed-name ones where asked, but never a temporary that a
// running writer still holds, nor any other file.
TEST(FileIo, StaleTemporariesAreRemovedAndLiveOnesKept) {
  test::TempDir dir;
  test::killWriterHalfWay(dir.file("sav_Game_1.sta"));
  ASSERT_EQ(test::folderNames(dir.path()).size(), 1u) << "the killed writer left its temporary";

  std::string live;
  FILE* writing = FileIo::createTemporaryBeside(dir.file("sav_Game_2.sta"), live);
  ASSERT_TRUE(writing);
  test::writeFile(dir.file("sav_Game_3.sta.tmp"), {1});
  test::writeFile(dir.file("notes.txt"), {2});
  test::writeFile(dir.file("game.tmp-abc"), {3});

  EXPECT_EQ(FileIo::removeStaleTemporaries(dir.path(), false), 1);
  EXPECT_TRUE(FileIo::isRegularFile(dir.file("sav_Game_3.sta.tmp")));
  EXPECT_EQ(FileIo::removeStaleTemporaries(dir.path(), true), 1);
  EXPECT_FALSE(FileIo::isRegularFile(dir.file("sav_Game_3.sta.tmp")));
  EXPECT_TRUE(FileIo::isRegularFile(live));
  EXPECT_TRUE(FileIo::commitTemporary(writing, live, dir.file("sav_Game_2.sta")));
  EXPECT_EQ(test::folderNames(dir.path()),
            (std::vector<std::string>{"game.tmp-abc", "notes.txt", "sav_Game_2.sta"}));
}

TEST(FileIo, RecognisesOnlyItsOwnTemporaryNames) {
  const std::pair<const char*, bool> cases[] = {
      {"sav_Game_1.sta.tmp-a1B2c3", true},
      {"x.tmp-abcdef", true},
      {"sav_Game_1.sta.tmp", false},
      {".tmp-abcdef", false},
      {"game.tmp-abc", false},
      {"notes.txt", false},
  };
  for (const auto& [name, ours] : cases) EXPECT_EQ(FileIo::isOurTemporaryName(name), ours) << name;
}

}  // namespace
