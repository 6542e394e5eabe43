#include "Bios.h"

#include <gtest/gtest.h>

#include "Memory.h"
#include "TestSupport.h"

namespace {

using test::Bytes;
using test::console;

// A boot ROM whose every byte tells its offset's low bits, never zero.
Bytes biosImage(uint32_t size) {
  Bytes image(size);
  // Offset 5 gives 0x85 and offset 0x7F gives 0xFF. The set top bit lets mappedFrom tell image
  // bytes from zeroed memory.
  for (uint32_t i = 0; i < size; ++i) image[i] = uint8_t(0x80 | (i & 0x7F));
  return image;
}

class BiosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console().bios.release();
    console().bios.enabled = false;
    console().memory.reset();
  }
  void TearDown() override {
    console().bios.release();
    console().bios.enabled = false;
  }

  // Where the block of image bytes at the top of memory starts; 0x10000 when nothing is mapped.
  static uint32_t mappedFrom() {
    uint32_t address = 0x10000;
    while (address > 0x4000 && console().memory.base()[address - 1] != 0) --address;
    return address;
  }

  test::TempDir dir;
};

TEST_F(BiosTest, StoreEndsTheImageAtTheTopOfMemory) {
  const struct {
    uint32_t size;
    uint32_t start;
  } cases[] = {{4096, 0xF000}, {16384, 0xC000}};
  for (const auto& c : cases) {
    Bytes image = biosImage(c.size);
    test::writeFile(dir.file("7800.rom"), image);
    ASSERT_TRUE(console().bios.load(dir.file("7800.rom")));
    EXPECT_EQ(console().bios.size(), c.size);
    EXPECT_EQ(console().bios.fileName(), dir.file("7800.rom"));
    console().bios.enabled = true;
    console().memory.reset();
    console().bios.store();
    EXPECT_EQ(mappedFrom(), c.start) << c.size;
    EXPECT_EQ(console().memory.readOnlyFlags()[c.start], 1);
    EXPECT_EQ(console().memory.base()[c.start + 5], image[5]);
    EXPECT_EQ(console().memory.base()[0xFFFF], image.back());
  }
}

TEST_F(BiosTest, StoreNeedsTheEnabledFlag) {
  test::writeFile(dir.file("7800.rom"), biosImage(4096));
  ASSERT_TRUE(console().bios.load(dir.file("7800.rom")));
  console().bios.store();
  EXPECT_EQ(mappedFrom(), 0x10000u);

  console().bios.enabled = true;
  console().bios.release();
  console().bios.store();
  EXPECT_EQ(mappedFrom(), 0x10000u);
  // Release keeps the flag and the name.
  EXPECT_TRUE(console().bios.enabled);
  EXPECT_EQ(console().bios.fileName(), dir.file("7800.rom"));
  EXPECT_FALSE(console().bios.isLoaded());
}

TEST_F(BiosTest, EmptyNameKeepsThePreviousImage) {
  test::writeFile(dir.file("7800.rom"), biosImage(4096));
  ASSERT_TRUE(console().bios.load(dir.file("7800.rom")));
  test::LogCapture log;
  EXPECT_FALSE(console().bios.load(""));
  EXPECT_EQ(log.errors(), std::vector<std::string>{"Bios filename is invalid."});
  EXPECT_TRUE(log.hasError("Bios filename is invalid.", "Bios"));
  EXPECT_TRUE(console().bios.isLoaded());
  EXPECT_EQ(console().bios.size(), 4096);
}

TEST_F(BiosTest, MissingFileLeavesNoImage) {
  test::writeFile(dir.file("7800.rom"), biosImage(4096));
  ASSERT_TRUE(console().bios.load(dir.file("7800.rom")));
  test::LogCapture log;
  std::string missing = dir.file("none.rom");
  EXPECT_FALSE(console().bios.load(missing));
  EXPECT_FALSE(console().bios.isLoaded());
  EXPECT_TRUE(log.hasError("Failed to open the bios file " + missing + " for reading.", "Bios"));
  ASSERT_FALSE(log.reports().empty());
  EXPECT_EQ(log.reports()[0].level, Log::Level::Info);
  EXPECT_EQ(log.reports()[0].message, "Opening bios file " + missing + ".");
}

TEST_F(BiosTest, ZippedImageComesFromTheFirstEntryWhateverItsName) {
  Bytes image = biosImage(4096);
  test::writeZip(dir.file("bios.zip"), "readme.txt", image);
  ASSERT_TRUE(console().bios.load(dir.file("bios.zip")));
  EXPECT_EQ(console().bios.size(), 4096);
  console().bios.enabled = true;
  console().bios.store();
  EXPECT_EQ(mappedFrom(), 0xF000u);
  EXPECT_EQ(console().memory.base()[0xF07F], image[0x7F]);
}

TEST_F(BiosTest, ZipEntryThatCannotBeInflatedLeavesNoImage) {
  test::writeZip(dir.file("bios.zip"), "bios.rom", biosImage(16384));
  Bytes zip = test::readFile(dir.file("bios.zip"));
  // The start of the deflated data, just past the entry's local header.
  for (size_t i = 40; i < 56; ++i) zip[i] ^= 0x5A;
  test::writeFile(dir.file("bios.zip"), zip);
  test::LogCapture log;
  EXPECT_FALSE(console().bios.load(dir.file("bios.zip")));
  EXPECT_FALSE(console().bios.isLoaded());
  EXPECT_TRUE(log.hasError("Failed to read the bios data.", "Bios"));
}

TEST_F(BiosTest, ZipWithoutAFileEntryIsRefusedNotLoadedAsItsOwnBytes) {
  test::writeZip(dir.file("empty.zip"), "folder/", {});
  EXPECT_FALSE(console().bios.load(dir.file("empty.zip")));
  EXPECT_FALSE(console().bios.isLoaded());
}

TEST_F(BiosTest, ImagesOf64KOrMoreAreRefused) {
  struct SizeCase {
    const char* name;
    bool zipped;
    uint32_t size;
    bool loads;
  };
  const SizeCase cases[] = {
      {"plain, largest", false, 65535, true}, {"plain, 64 KB", false, 65536, false},
      {"plain, 1 MB", false, 1 << 20, false}, {"zipped, largest", true, 65535, true},
      {"zipped, 64 KB", true, 65536, false},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string name = dir.file(c.zipped ? "big.zip" : "big.rom");
    if (c.zipped)
      test::writeZip(name, "big.rom", Bytes(c.size, 0x42));
    else
      test::writeFile(name, Bytes(c.size, 0x42));
    test::LogCapture log;
    EXPECT_EQ(console().bios.load(name), c.loads);
    EXPECT_EQ(console().bios.isLoaded(), c.loads);
    if (c.loads)
      EXPECT_EQ(console().bios.size(), c.size);
    else
      EXPECT_TRUE(log.hasError("Failed to read the bios data.", "Bios"));
  }
}

// A boot ROM from bytes maps as the same bytes read from a file do; a refused
// one keeps the image held before.
TEST_F(BiosTest, ImageFromBytesMapsAsItsFileDoesAndARefusalKeepsTheOneHeld) {
  const Bytes image = biosImage(16384);
  test::writeFile(dir.file("7800.rom"), image);
  ASSERT_TRUE(console().bios.load(dir.file("7800.rom")));
  console().bios.enabled = true;
  console().bios.store();
  const Bytes fromFile(console().memory.base(), console().memory.base() + 0x10000);

  console().memory.reset();
  ASSERT_TRUE(console().bios.loadData(image.data(), uint32_t(image.size())));
  EXPECT_EQ(console().bios.fileName(), "") << "bytes come from no file";
  console().bios.store();
  EXPECT_EQ(Bytes(console().memory.base(), console().memory.base() + 0x10000), fromFile);
  EXPECT_EQ(mappedFrom(), 0xC000u);

  const Bytes largest(65535, 0x42), tooLarge(65536, 0x42);
  const struct {
    const char* what;
    const uint8_t* data;
    uint32_t length;
    bool loads;
    uint16_t size;  // the image held afterwards
  } cases[] = {
      {"64 KB: no image of 16-bit size ends at 0xFFFF", tooLarge.data(), 65536, false, 16384},
      {"no bytes behind a length", nullptr, 4096, false, 16384},
      {"the largest", largest.data(), 65535, true, 65535},
      {"none at all", nullptr, 0, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(console().bios.loadData(image.data(), uint32_t(image.size())));
    test::LogCapture log;
    EXPECT_EQ(console().bios.loadData(c.data, c.length), c.loads);
    EXPECT_TRUE(console().bios.isLoaded());
    EXPECT_EQ(console().bios.size(), c.size);
    EXPECT_EQ(log.errors().empty(), c.loads);
  }
}

// The player's boot ROM is optional: its absence is information, not a
// failure, while a file that is there and cannot be read is a failure.
TEST_F(BiosTest, AnOptionalBootRomThatIsAbsentIsNoError) {
  test::writeFile(dir.file("7800.rom"), biosImage(4096));
  const struct {
    const char* what;
    std::string path;
    bool loads;
    bool error;
  } cases[] = {
      {"absent", dir.file("none.rom"), false, false},
      {"there", dir.file("7800.rom"), true, false},
      {"a folder in its place", dir.path(), false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    console().bios.release();
    test::LogCapture log;
    EXPECT_EQ(console().bios.loadOptional(c.path), c.loads);
    EXPECT_EQ(console().bios.isLoaded(), c.loads);
    EXPECT_EQ(!log.errors().empty(), c.error);
    if (!c.loads && !c.error) {
      ASSERT_EQ(log.reports().size(), 1u);
      EXPECT_EQ(log.reports()[0].level, Log::Level::Info);
      EXPECT_NE(log.reports()[0].message.find(c.path), std::string::npos) << log.reports()[0].message;
    }
  }
}

}  // namespace
