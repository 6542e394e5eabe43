#include "SafeFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "App.h"
#include "FileIo.h"
#include "FrontEndHome.h"
#include "Screen.h"
#include "Toolkit.h"

namespace {

std::vector<std::string> filesBelow(const std::string& folder) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (!entry.is_directory()) files.push_back(entry.path().lexically_relative(folder).string());
  std::sort(files.begin(), files.end());
  return files;
}

// A save killed half-way (as kill -9 or a power cut would stop it) leaves a
// temporary beside its target; the next start-up's cleanup removes it, and the
// fixed-name temporaries of older versions in the player's folders, but never
// a file of the player's nor one of another copy that is still writing.
TEST(StaleTemporaries, AnInterruptedSaveLeavesNothingAfterTheNextStartUp) {
  test::FrontEndHome home;
  test::FakeClock::install();
  test::writeFile("./save/sav_Game_1.sta", {1});
  test::writeFile("./roms/game.tmp", {3});  // the player's, outside our folders
  const std::vector<std::string> before = filesBelow(".");

  test::killWriterHalfWay("./save/sav_Game_1.sta");
  test::writeFile("./set/default.set.tmp", {2});  // an older version's fixed name
  std::string live;
  FILE* writing = FileIo::createTemporaryBeside("./scr/screenshot_0.png", live);
  ASSERT_TRUE(writing);
  ASSERT_EQ(filesBelow(".").size(), before.size() + 3);

  app_init();
  ticks_set_source(nullptr);
  screen_close();
  ui_set_screen(nullptr);
  std::vector<std::string> expected = before;
  expected.push_back(std::filesystem::path(live).lexically_relative(".").string());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(filesBelow("."), expected);
  EXPECT_TRUE(FileIo::commitTemporary(writing, live, "./scr/screenshot_0.png"));
}

TEST(ReplacingFile, CommitsWholeOrLeavesTheOldFileAndNoTemporary) {
  test::TempDir dir;
  const std::string target = dir.file("game.kbd");
  test::writeFile(target, {'o', 'l', 'd'});
  {
    ReplacingFile file(target);
    ASSERT_TRUE(file.stream());
    std::fputs("half", file.stream());
  }  // dropped before its commit, as a failed encoder drops it
  EXPECT_EQ(test::readFile(target), (test::Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(filesBelow(dir.path()), std::vector<std::string>{"game.kbd"});

  ReplacingFile file(target);
  ASSERT_TRUE(file.stream());
  std::fputs("new", file.stream());
  EXPECT_TRUE(file.commit());
  EXPECT_EQ(test::readFile(target), (test::Bytes{'n', 'e', 'w'}));
  EXPECT_EQ(filesBelow(dir.path()), std::vector<std::string>{"game.kbd"});
}

}  // namespace
