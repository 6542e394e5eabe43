// The recent-games list: the last ten games loaded, newest first, each once,
// without the files gone since, kept in the user folder across restarts; a
// damaged or unwritable list costs nothing else.
#include "RecentGames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "App.h"
#include "PlayedGame.h"
#include "TestSupport.h"

namespace {

class RecentGamesTest : public ::testing::Test {
 protected:
  // A file in the home's roms/ folder, by its full path.
  std::string game(const std::string& name) {
    const std::string path = std::filesystem::current_path().string() + "/roms/" + name;
    test::writeFile(path, test::Bytes(16, 0xEA));
    return path;
  }
  test::FrontEndHome home;
};

TEST_F(RecentGamesTest, KeepsTheLastTenNewestFirstEachOnce) {
  std::vector<std::string> games;
  for (int k = 1; k <= 12; ++k) {
    games.push_back(game("game" + std::to_string(k) + ".a78"));
    ASSERT_TRUE(recent_games_add(games.back()));
  }
  std::vector<std::string> expected;
  for (int k = 12; k > 2; --k) expected.push_back(games[size_t(k - 1)]);
  EXPECT_EQ(recent_games(), expected) << "the ten newest, newest first";

  // A game loaded again moves to the head and is not listed twice, even
  // when named by another path to the same file.
  ASSERT_TRUE(recent_games_add("./roms/game5.a78"));
  expected.clear();
  for (int k : {5, 12, 11, 10, 9, 8, 7, 6, 4, 3}) expected.push_back(games[size_t(k - 1)]);
  EXPECT_EQ(recent_games(), expected);
  EXPECT_EQ(recent_games_folder(), std::filesystem::current_path().string() + "/roms/");
}

TEST_F(RecentGamesTest, GamesWhoseFilesAreGoneAreDropped) {
  const std::string first = game("first.a78"), gone = game("gone.a78"), last = game("last.a78");
  for (const std::string& path : {first, gone, last}) ASSERT_TRUE(recent_games_add(path));
  std::filesystem::remove(gone);
  std::filesystem::create_directory(gone);  // a folder of its name is no game either
  EXPECT_EQ(recent_games(), (std::vector<std::string>{last, first}));
  EXPECT_FALSE(recent_games_add("./roms/never-there.a78")) << "a file that is not there is not listed";
  EXPECT_EQ(recent_games(), (std::vector<std::string>{last, first}));
}

TEST_F(RecentGamesTest, ADamagedListKeepsItsGoodLinesAndAnUnwritableOneChangesNothing) {
  const std::string kept = game("kept.a78"), other = game("other.a78");
  std::string text = "roms/kept.a78\n" + kept + "\r\n" + std::string(600, '/') + "\n\n" + kept + "\n";
  text += std::string("\x01\xff garbage\n") + other;  // the last line without its end
  test::writeFile(RECENT_GAMES_FILE, test::Bytes(text.begin(), text.end()));
  EXPECT_EQ(recent_games(), (std::vector<std::string>{kept, other}));

  // The list's file cannot be replaced: the add fails and the list stays.
  std::filesystem::remove(RECENT_GAMES_FILE);
  std::filesystem::create_directory(RECENT_GAMES_FILE);
  EXPECT_FALSE(recent_games_add(kept));
  EXPECT_TRUE(recent_games().empty());
  EXPECT_TRUE(std::filesystem::is_directory(RECENT_GAMES_FILE));
}

// Each game the program loads goes on the list, which a new start reads again.
TEST_F(RecentGamesTest, TheProgramListsEveryGameItLoadsAndANewStartReadsThemAgain) {
  test::startProgram();
  ASSERT_FALSE(test::playGame("buttons.a78").empty());
  ASSERT_FALSE(test::playGame("mouse.a78").empty());
  test::writeFile("./roms/noise.a78", test::Bytes(4096, 0x55));
  testing::internal::CaptureStderr();
  EXPECT_EQ(load_game_file("./roms/noise.a78"), -1);
  testing::internal::GetCapturedStderr();
  test::stopProgram();

  app_new_session();  // the program started again
  const std::string roms = std::filesystem::current_path().string() + "/roms/";
  EXPECT_EQ(recent_games(), (std::vector<std::string>{roms + "mouse.a78", roms + "buttons.a78"}))
      << "a file that did not load is not listed";
}

}  // namespace
