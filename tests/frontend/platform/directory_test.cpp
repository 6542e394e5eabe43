// Folder listings: which entries count as subfolders, their order and the limit.
#include "Directory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "TestSupport.h"

namespace {

void makeFolders(const test::TempDir& dir, std::initializer_list<const char*> names) {
  for (const char* name : names) std::filesystem::create_directories(dir.file(name));
}

TEST(ListSubdirectories, TakesVisibleFoldersInListingOrder) {
  test::TempDir dir;
  makeFolders(dir, {"zeta", "Alpha", "beta", "ab", "a_b", "ABC", ".hidden", "beta/inner"});
  test::writeFile(dir.file("file.png"), {'x'});
  test::writeFile(dir.file(".profile"), {'x'});
  ASSERT_EQ(symlink("beta", dir.file("linked").c_str()), 0);
  ASSERT_EQ(symlink("file.png", dir.file("linkedfile").c_str()), 0);
  // Capitals compare: "AB" before "ABC" before "ALPHA", and "A_B" after
  // them all since '_' comes after the capitals.
  const std::vector<std::string> want = {"ab/", "ABC/", "Alpha/", "a_b/", "beta/", "linked/", "zeta/"};
  EXPECT_EQ(list_subdirectories(dir.path() + "/", 128), want);
  EXPECT_EQ(list_subdirectories(dir.path(), 128), want);
}

TEST(ListSubdirectories, StopsAtTheCapacity) {
  test::TempDir dir;
  makeFolders(dir, {"e", "d", "c", "b", "a"});
  const std::vector<std::string> names = list_subdirectories(dir.path(), 3);
  ASSERT_EQ(names.size(), 3u);
  const std::set<std::string> all = {"a/", "b/", "c/", "d/", "e/"};
  for (const std::string& name : names) EXPECT_TRUE(all.count(name)) << name;
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_TRUE(list_subdirectories(dir.path(), 0).empty());
}

TEST(ListSubdirectories, MissingOrEmptyFolderGivesNothing) {
  test::TempDir dir;
  EXPECT_TRUE(list_subdirectories(dir.file("absent"), 128).empty());
  EXPECT_TRUE(list_subdirectories(dir.path(), 128).empty());
}

TEST(CompareEntryNames, OrdersAsTheListingDoes) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  const Case cases[] = {
      {"apple.a78", "Banana.a78", -1},
      {"AB.a78", "ABC.a78", -1},
      {"abc", "ABC", 0},
      {"a_b", "AB", 1},
      {"\xE9t\xE9", "A", -1},   // high bytes before ASCII
      {"\202a", "\202A", 1},    // the byte after a double-byte lead (0x82) keeps its case
      {"\340bx", "\340bX", 0},  // and only that one byte (lead 0xE0)
      {"", "", 0},
      {"", "a", -1},
  };
  for (const Case& c : cases) {
    const int result = compare_entry_names(c.a, c.b);
    EXPECT_EQ((result > 0) - (result < 0), c.sign)
        << testing::PrintToString(std::string(c.a)) << " vs " << testing::PrintToString(std::string(c.b));
    const int reverse = compare_entry_names(c.b, c.a);
    EXPECT_EQ((reverse > 0) - (reverse < 0), -c.sign);
  }
}

}  // namespace
