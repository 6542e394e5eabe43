// Where the program keeps the player's files and finds its shipped ones: the
// user folder from XDG_DATA_HOME, HOME or --home, made with its folders on the
// first start; the data folder beside the program, installed or in the build
// tree; the core's own files following the user folder.
#include "Paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "App.h"
#include "HighScore.h"
#include "Log.h"
#include "Platform.h"
#include "Session.h"
#include "TestSupport.h"

namespace {

bool is_folder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Sets or unsets a variable for the scope, then puts the old value back.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~ScopedVariable() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A prefix as cmake --install lays it out: bin/korvaxeon and the shipped
// files in share/korvaxeon.
struct InstalledProgram {
  test::TempDir prefix;
  std::string program = prefix.file("bin/korvaxeon");
  std::string data = prefix.file("bin/../share/korvaxeon");
  InstalledProgram() {
    std::filesystem::create_directories(prefix.file("bin"));
    std::filesystem::create_directories(prefix.file("share/korvaxeon"));
    test::writeFile(program, {0});
    test::writeFile(prefix.file("share/korvaxeon/default.a78"), {1});
  }
};

// app_prepare on the words given after the program's name.
int prepare(const std::string& program, std::vector<std::string> words) {
  words.insert(words.begin(), program);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  return app_prepare(int(argv.size()), argv.data());
}

class PathsTest : public ::testing::Test {
 protected:
  void TearDown() override { paths_set(".", "."); }
  test::TempDir home;
  InstalledProgram installed;
};

TEST_F(PathsTest, DefaultUserFolderFollowsXdgDataHomeThenHome) {
  struct Case {
    const char* what;
    std::optional<std::string> xdg, home;
    std::string expected;
  };
  const Case cases[] = {
      {"XDG_DATA_HOME", "/data/me", "/home/me", "/data/me/korvaxeon"},
      {"a trailing slash", "/data/me/", "/home/me", "/data/me/korvaxeon"},
      {"a relative XDG_DATA_HOME is ignored", "data", "/home/me", "/home/me/.local/share/korvaxeon"},
      {"an empty XDG_DATA_HOME is ignored", "", "/home/me", "/home/me/.local/share/korvaxeon"},
      {"HOME alone", std::nullopt, "/home/me", "/home/me/.local/share/korvaxeon"},
      {"neither", std::nullopt, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    ScopedVariable xdg("XDG_DATA_HOME", c.xdg), home_variable("HOME", c.home);
    EXPECT_EQ(paths_default_user_folder(), c.expected) << c.what;
  }
}

TEST_F(PathsTest, FirstStartMakesTheUserFolderAndAnotherKeepsItsFiles) {
  ScopedVariable xdg("XDG_DATA_HOME", std::nullopt), home_variable("HOME", home.path());
  const std::string user = home.file(".local/share/korvaxeon");
  ASSERT_EQ(prepare(installed.program, {}), -1);
  EXPECT_EQ(user_folder(), user);
  EXPECT_EQ(data_folder(), installed.data);
  for (const char* folder : USER_SUBFOLDERS) EXPECT_TRUE(is_folder(user + "/" + folder)) << folder;

  test::writeFile(user + "/save/sav_game_0.sta", {7});
  ASSERT_EQ(prepare(installed.program, {}), -1);
  EXPECT_EQ(test::readFile(user + "/save/sav_game_0.sta"), test::Bytes{7});
}

TEST_F(PathsTest, HomeOptionPicksTheUserFolderAndItsParentsAreMade) {
  ScopedVariable home_variable("HOME", std::nullopt);  // not needed with --home
  const std::string user = home.file("a/b/mine");
  ASSERT_EQ(prepare(installed.program, {"--home", user, "game.a78"}), -1);
  EXPECT_EQ(user_folder(), user);
  EXPECT_TRUE(is_folder(user + "/roms"));
  EXPECT_EQ(user_file("savekey.eep"), user + "/savekey.eep");
}

TEST_F(PathsTest, AUserFolderThatCannotBeHadEndsWithCodeOneAndItsReason) {
  test::writeFile(home.file("plain"), {0});
  struct Case {
    const char* what;
    std::vector<std::string> words;
    std::optional<std::string> home;
    std::string program;
    const char* reason;
  };
  const Case cases[] = {
      {"a file in the way",
       {"--home", home.file("plain")},
       home.path(),
       installed.program,
       "can't make the folder"},
      {"below a file",
       {"--home", home.file("plain/sub")},
       home.path(),
       installed.program,
       "can't make the folder"},
      {"no HOME", {}, std::nullopt, installed.program, "--home DIR"},
      {"no data folder", {}, home.path(), home.file("elsewhere/korvaxeon"), "data folder"},
  };
  for (const Case& c : cases) {
    ScopedVariable xdg("XDG_DATA_HOME", std::nullopt), home_variable("HOME", c.home);
    testing::internal::CaptureStderr();
    EXPECT_EQ(prepare(c.program, c.words), 1) << c.what;
    EXPECT_NE(testing::internal::GetCapturedStderr().find(c.reason), std::string::npos) << c.what;
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(home.file("plain"))) << "the file in the way is left alone";
}

// Without a display SDL would draw on the terminal in characters: the
// desktop program ends with the reason instead, unless a driver is named.
TEST_F(PathsTest, WithoutADisplayTheDesktopProgramSaysSo) {
  if (platform_drives_hardware()) GTEST_SKIP() << "the handheld has its own screen";
  ScopedVariable display("DISPLAY", std::nullopt), driver("SDL_VIDEODRIVER", std::nullopt);
  ScopedVariable home_variable("HOME", home.path());
  testing::internal::CaptureStderr();
  EXPECT_EQ(prepare(installed.program, {}), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("no display"), std::string::npos);
  EXPECT_FALSE(is_folder(home.file(".local"))) << "nothing is made before the check";
  {
    ScopedVariable named("SDL_VIDEODRIVER", "dummy");
    EXPECT_EQ(prepare(installed.program, {}), -1);
  }
  ScopedVariable x("DISPLAY", ":0");
  EXPECT_EQ(prepare(installed.program, {}), -1);
}

TEST_F(PathsTest, HomeOptionWithoutAFolderIsBadUsage) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(prepare(installed.program, {"--home"}), 2);
  EXPECT_EQ(prepare(installed.program, {"--home", ""}), 2);
  testing::internal::GetCapturedStdout();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("--home needs a folder"), std::string::npos);
}

TEST_F(PathsTest, DataFolderIsFoundInstalledOrInTheBuildTree) {
  EXPECT_EQ(paths_find_data_folder(installed.program), installed.data);

  // The build tree: the program beside its staged folder, home/.
  test::TempDir tree;
  std::filesystem::create_directories(tree.file("home"));
  test::writeFile(tree.file("korvaxeon"), {0});
  test::writeFile(tree.file("home/default.a78"), {1});
  EXPECT_EQ(paths_find_data_folder(tree.file("korvaxeon")), tree.file("home"));

  // A folder without the default cartridge is no data folder.
  std::filesystem::remove(tree.file("home/default.a78"));
  EXPECT_EQ(paths_find_data_folder(tree.file("korvaxeon")), "");
}

TEST_F(PathsTest, TheHighScoreCartridgeIsReadFromTheUserFolder) {
  paths_set(home.path(), installed.data);
  EXPECT_FALSE(session().console().high_score.map()) << "no ROM in the user folder";
  test::writeFile(home.file(SaveDeviceFiles::HIGH_SCORE_ROM_FILE), test::Bytes(HighScore::ROM_SIZE, 0xEA));
  save_device_files().beforeReset(session().console());  // a ROM put in place is fitted by the next reset
  EXPECT_TRUE(session().console().high_score.map());
  session().console().high_score.release();
}

}  // namespace
