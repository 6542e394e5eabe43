#include "Database.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "Cartridge.h"
#include "TestSupport.h"

namespace {

using test::console;

// Both have 32 lower-case hex digits and differ from the first one on.
constexpr const char* DIGEST = "0123456789abcdef0123456789abcdef";
constexpr const char* OTHER = "fedcba9876543210fedcba9876543210";

// One record: the digest line and the seven property lines.
std::string record(const std::string& digest, const std::string& title = "Game",
                   const std::string& type = "1", const std::string& pokey = "true",
                   const std::string& controller1 = "2", const std::string& controller2 = "3",
                   const std::string& region = "1", const std::string& flags = "129") {
  // The line order matters more than the labels: a line added or left out would shift each later
  // value to another property.
  return "[" + digest + "]\n" + "title=" + title + "\ntype=" + type + "\npokey=" + pokey +
         "\ncontroller1=" + controller1 + "\ncontroller2=" + controller2 + "\nregion=" + region +
         "\nflags=" + flags + "\n";
}

test::Bytes bytesOf(const std::string& text) { return test::Bytes(text.begin(), text.end()); }

class DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console().database.setPath(dir.file("korvaxeon.dat"));
    console().cartridge.info = CartridgeInfo{};
    console().cartridge.info.title = "Loaded";
    console().cartridge.info.digest = DIGEST;
  }
  void TearDown() override {
    console().database.setPath(Database::DEFAULT_PATH);
    console().cartridge.info = CartridgeInfo{};
  }

  void writeDatabase(const std::string& text) { test::writeFile(console().database.path(), bytesOf(text)); }

  test::TempDir dir;
};

TEST_F(DatabaseTest, DefaultFileIsInTheWorkingDirectory) {
  console().database.setPath(Database::DEFAULT_PATH);
  EXPECT_EQ(console().database.path(), "./korvaxeon.dat");
}

TEST_F(DatabaseTest, MatchingRecordSetsEveryProperty) {
  writeDatabase("Some notes\n" + record(OTHER, "Other", "5") + "\n" + record(DIGEST));
  EXPECT_TRUE(console().database.load(DIGEST));
  const CartridgeInfo& info = console().cartridge.info;
  EXPECT_EQ(info.title, "Game");
  EXPECT_EQ(info.type, 1);
  EXPECT_TRUE(info.pokey);
  EXPECT_EQ(info.controller1, 2);
  EXPECT_EQ(info.controller2, 3);
  EXPECT_EQ(info.region, 1);
  EXPECT_EQ(info.flags, 129u);
  EXPECT_EQ(info.digest, DIGEST);
}

TEST_F(DatabaseTest, MissingFileOrNoMatchChangesNothing) {
  EXPECT_FALSE(console().database.load(DIGEST));
  EXPECT_EQ(console().cartridge.info.title, "Loaded");

  std::string upper = DIGEST;
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  writeDatabase(record(OTHER) + record(upper));
  EXPECT_TRUE(console().database.load(DIGEST));
  EXPECT_EQ(console().cartridge.info.title, "Loaded");
  EXPECT_EQ(console().cartridge.info.type, 0);
}

TEST_F(DatabaseTest, DigestSitsAtPositionsOneTo32) {
  writeDatabase(std::string("X") + DIGEST + " anything after it\ntitle=Found\n");
  EXPECT_TRUE(console().database.load(DIGEST));
  EXPECT_EQ(console().cartridge.info.title, "Found");

  console().cartridge.info.title = "Loaded";
  writeDatabase(std::string(DIGEST) + "\ntitle=Found\n");  // at position 0: no match
  EXPECT_TRUE(console().database.load(DIGEST));
  EXPECT_EQ(console().cartridge.info.title, "Loaded");
}

TEST_F(DatabaseTest, FirstRecordWithTheDigestWins) {
  writeDatabase(record(DIGEST, "First", "2") + record(DIGEST, "Second", "3"));
  EXPECT_TRUE(console().database.load(DIGEST));
  EXPECT_EQ(console().cartridge.info.title, "First");
  EXPECT_EQ(console().cartridge.info.type, 2);
}

TEST_F(DatabaseTest, ValueIsTheTextAfterTheLastEquals) {
  writeDatabase(std::string("[") + DIGEST + "]\ntitle=a=b\ntype=x=4\nTrue\n  7\n");
  EXPECT_TRUE(console().database.load(DIGEST));
  EXPECT_EQ(console().cartridge.info.title, "b");
  EXPECT_EQ(console().cartridge.info.type, 4);
  EXPECT_TRUE(console().cartridge.info.pokey);  // a line without '=' is all value
  EXPECT_EQ(console().cartridge.info.controller1, 7);
}

TEST_F(DatabaseTest, RecordCutShortLeavesTheMissingPropertiesAlone) {
  console().cartridge.info.controller1 = 9;
  console().cartridge.info.flags = 0x80;
  writeDatabase(std::string("[") + DIGEST + "]\ntitle=Short\ntype=3\npokey=1");
  EXPECT_TRUE(console().database.load(DIGEST));
  EXPECT_EQ(console().cartridge.info.title, "Short");
  EXPECT_EQ(console().cartridge.info.type, 3);
  EXPECT_TRUE(console().cartridge.info.pokey);
  EXPECT_EQ(console().cartridge.info.controller1, 9);
  EXPECT_EQ(console().cartridge.info.flags, 0x80u);
}

TEST_F(DatabaseTest, CarriageReturnLineEndsReadAsNewlines) {
  std::string text = record(DIGEST, "Crlf Game", "5", "true");
  std::string crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  writeDatabase(crlf);
  EXPECT_TRUE(console().database.load(DIGEST));
  EXPECT_EQ(console().cartridge.info.title, "Crlf Game");
  EXPECT_EQ(console().cartridge.info.type, 5);
  EXPECT_TRUE(console().cartridge.info.pokey);
  EXPECT_EQ(console().cartridge.info.flags, 129u);
}

TEST_F(DatabaseTest, LongLinesArriveIn255CharacterPieces) {
  // The title line is 300 characters; its last 45 become the type line and
  // every later property moves down by one.
  std::string title(294, 'A');
  writeDatabase(std::string("[") + DIGEST + "]\ntitle=" + title +
                "\ntype=1\npokey=true\ncontroller1=5\ncontroller2=6\nregion=7\nflags=1\n");
  EXPECT_TRUE(console().database.load(DIGEST));
  EXPECT_EQ(console().cartridge.info.title, std::string(249, 'A'));
  EXPECT_EQ(console().cartridge.info.type, 0);
  EXPECT_TRUE(console().cartridge.info.pokey);  // "type=1"
  EXPECT_EQ(console().cartridge.info.controller1, 0);
  EXPECT_EQ(console().cartridge.info.controller2, 5);
  EXPECT_EQ(console().cartridge.info.region, 6);
  EXPECT_EQ(console().cartridge.info.flags, 7u);
}

TEST_F(DatabaseTest, NumbersReadLikeDecimalIntegers) {
  const struct {
    const char* text;
    uint8_t byte;
    uint32_t word;
  } cases[] = {
      {"12", 12, 12},
      {"  +3", 3, 3},
      {"7x", 7, 7},
      {"x7", 0, 0},
      {"", 0, 0},
      {"256", 0, 256},
      {"-1", 255, 0xFFFFFFFFu},
      {"4294967295", 255, 0xFFFFFFFFu},
      {"0x10", 0, 0},
  };
  for (const auto& c : cases) {
    writeDatabase(record(DIGEST, "Game", c.text, "false", c.text, c.text, c.text, c.text));
    ASSERT_TRUE(console().database.load(DIGEST));
    EXPECT_EQ(console().cartridge.info.type, c.byte) << '"' << c.text << '"';
    EXPECT_EQ(console().cartridge.info.controller1, c.byte) << '"' << c.text << '"';
    EXPECT_EQ(console().cartridge.info.region, c.byte) << '"' << c.text << '"';
    EXPECT_EQ(console().cartridge.info.flags, c.word) << '"' << c.text << '"';
  }
}

TEST_F(DatabaseTest, TruthValues) {
  const struct {
    const char* text;
    bool value;
  } cases[] = {
      {"true", true},  {"TRUE", true}, {"True", true}, {"1", true}, {" 01", true},    {"false", false},
      {"tRUE", false}, {"yes", false}, {"2", false},   {"", false}, {"true ", false}, {"0", false},
  };
  for (const auto& c : cases) {
    console().cartridge.info.pokey = !c.value;
    writeDatabase(record(DIGEST, "Game", "0", c.text));
    ASSERT_TRUE(console().database.load(DIGEST));
    EXPECT_EQ(console().cartridge.info.pokey, c.value) << '"' << c.text << '"';
  }
}

}  // namespace

// A record whose type the loaded image cannot be mapped as would leave a
// blank cartridge: the type is ignored, with the reason in the log, and the
// record's other properties still apply.
TEST(DatabaseTypes, ATypeTheImageCannotTakeIsIgnoredWithItsReason) {
  test::TempDir dir;
  const test::Bytes image = test::makeA78(test::makeRom(0x8000, 0x8000, {0x4C, 0x00, 0x80}));
  struct Case {
    const char* type;
    const char* reason;  // empty: taken
  };
  const Case cases[] = {
      {"2", "is too small for its bank switching"},  // 32 KB with a fixed first bank and two more
      {"99", "names no layout this program knows"},
      {"14", "names no layout this program knows"},
      {"10", ""},  // plain with RAM at 0x4000: 32 KB leaves it free
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ASSERT_TRUE(console().cartridge.loadData(image.data(), uint32_t(image.size())));
    console().database.setPath(dir.file("korvaxeon.dat"));
    test::writeFile(console().database.path(),
                    bytesOf(record(console().cartridge.info.digest, "Named", c.type, "false")));
    test::LogCapture log;
    ASSERT_TRUE(console().database.load(console().cartridge.info.digest));
    EXPECT_EQ(console().cartridge.info.title, "Named");
    if (*c.reason) {
      EXPECT_EQ(console().cartridge.info.type, CART_PLAIN) << "the header's type stays";
      EXPECT_TRUE(log.hasError(
          std::string("Ignoring the record's cartridge type ") + c.type + ": the image " + c.reason + ".",
          "Database"))
          << (log.errors().empty() ? "" : log.errors().front());
    } else {
      EXPECT_EQ(console().cartridge.info.type, 10);
      EXPECT_TRUE(log.errors().empty());
    }
  }
  console().database.setPath(Database::DEFAULT_PATH);
}
