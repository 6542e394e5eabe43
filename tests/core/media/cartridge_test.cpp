#include "Cartridge.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include "Memory.h"
#include "Pokey.h"
#include "TestSupport.h"

namespace {

using test::Bytes;

// md5sum of 16384 zero bytes.
constexpr const char* ZEROS_16K_DIGEST = "ce338fe6899778aacfc28414f2d9498b";

// Every 8 KB piece of a test ROM is filled with its number plus one, so the
// byte at an address tells which piece of the image is mapped there. Bank b
// therefore shows as the markers 2b+1 and 2b+2; zero means nothing mapped.
Bytes markedRom(uint32_t size) {
  Bytes rom(size);
  for (uint32_t i = 0; i < size; ++i) rom[i] = uint8_t(1 + i / 0x2000);
  return rom;
}

constexpr int MIXED = -1;  // the 8 KB region is not one piece
constexpr int RAM = -2;    // zeros, writable

// What each 8 KB region of 0x4000-0xFFFF holds: a piece marker, 0 for
// read-only zeros, RAM or MIXED.
using Layout = std::array<int, 6>;
Layout layout() {
  Layout result;
  for (int r = 0; r < 6; ++r) {
    uint32_t start = 0x4000 + uint32_t(r) * 0x2000;
    const uint8_t* bytes = Memory::base() + start;
    const uint8_t* flags = Memory::readOnlyFlags() + start;
    bool uniform = true;
    for (uint32_t i = 0; i < 0x2000 && uniform; ++i) uniform = bytes[i] == bytes[0] && flags[i] == flags[0];
    if (!uniform)
      result[r] = MIXED;
    else if (!flags[0])
      result[r] = bytes[0] == 0 ? RAM : MIXED;
    else
      result[r] = bytes[0];
  }
  return result;
}

std::vector<std::string> cartridgeErrors(const test::LogCapture& log) {
  std::vector<std::string> result;
  for (const test::LogReport& report : log.reports())
    if (report.level == Log::Level::Error && report.source == "Cartridge") result.push_back(report.message);
  return result;
}

void expectSameInfo(const CartridgeInfo& actual, const CartridgeInfo& expected) {
  EXPECT_EQ(actual.title, expected.title);
  EXPECT_EQ(actual.digest, expected.digest);
  EXPECT_EQ(actual.fileName, expected.fileName);
  EXPECT_EQ(actual.type, expected.type);
  EXPECT_EQ(actual.region, expected.region);
  EXPECT_EQ(actual.pokey, expected.pokey);
  EXPECT_EQ(actual.controller1, expected.controller1);
  EXPECT_EQ(actual.controller2, expected.controller2);
  EXPECT_EQ(actual.flags, expected.flags);
}

// Offset of a zip's first central directory record.
size_t centralRecord(const Bytes& zip) {
  for (size_t i = 0; i + 4 <= zip.size(); ++i)
    if (zip[i] == 'P' && zip[i + 1] == 'K' && zip[i + 2] == 1 && zip[i + 3] == 2) return i;
  ADD_FAILURE() << "no central directory";
  return 0;
}

class CartridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Cartridge::release();
    Cartridge::info = CartridgeInfo{};
    Memory::reset();
  }
  void TearDown() override {
    Cartridge::release();
    Cartridge::info = CartridgeInfo{};
  }

  // A headerless marked image of the given type, as the database would set it, mapped.
  void storeTyped(uint8_t type, uint32_t size) {
    Bytes rom = markedRom(size);
    ASSERT_TRUE(Cartridge::loadData(rom.data(), uint32_t(rom.size())));
    Cartridge::info.type = type;
    Memory::reset();
    Cartridge::store();
  }

  test::TempDir dir;
};

// ---- Header

struct HeaderTypeCase {
  uint8_t high;
  uint8_t low;
  uint32_t romSize;
  uint8_t type;
  bool pokey;
};

TEST_F(CartridgeTest, HeaderTypeFollowsValueRangesAndRomSize) {
  const HeaderTypeCase cases[] = {
      {0, 0, 16384, CART_PLAIN, false},
      {0, 1, 16384, CART_PLAIN, true},
      {0, 2, 131072, CART_BANKED, false},
      {0, 3, 131072, CART_BANKED, true},
      {0, 4, 131072, CART_BANKED_RAM, false},
      {0, 7, 131072, CART_BANKED_RAM, true},
      {0, 8, 131072, CART_BANKED_LOW_ROM, false},
      {0, 11, 131072, CART_BANKED_LOW_ROM, true},
      {0, 12, 131072, CART_PLAIN, false},
      {0, 0x12, 131072, CART_PLAIN, false},  // bits 4 and 1: ranges, not single bits
      {0, 2, 131073, CART_BANKED_LARGE, false},
      {0, 0, 131073, CART_BANKED_LARGE, false},
      {0, 9, 131073, CART_BANKED_LARGE, true},
      {1, 0, 65536, CART_LOW_WINDOW, false},
      {1, 9, 65536, CART_LOW_WINDOW, true},
      {2, 0, 131072, CART_HIGH_SELECT, false},
      {3, 2, 131072, CART_PLAIN, false},
      {0xFF, 4, 16384, CART_PLAIN, false},
  };
  for (const HeaderTypeCase& c : cases) {
    test::HeaderFields fields;
    fields.typeHigh = c.high;
    fields.typeLow = c.low;
    Bytes image = test::makeA78(Bytes(c.romSize, 0x55), fields);
    ASSERT_TRUE(Cartridge::loadData(image.data(), uint32_t(image.size())));
    std::string label = "high " + std::to_string(c.high) + " low " + std::to_string(c.low) + " size " +
                        std::to_string(c.romSize);
    EXPECT_EQ(Cartridge::info.type, c.type) << label;
    EXPECT_EQ(Cartridge::info.pokey, c.pokey) << label;
  }
}

TEST_F(CartridgeTest, HeaderGivesPropertiesAndClearsFlags) {
  Cartridge::info.flags = CART_FLAG_CYCLE_STEALING | CART_FLAG_NO_WSYNC_WRITE;
  test::HeaderFields fields;
  fields.title = "Thirty-two characters of a title";  // fills the field, no NUL
  fields.controller1 = 2;
  fields.controller2 = 3;
  fields.region = 1;
  Bytes image = test::makeA78(Bytes(16384, 0), fields);
  ASSERT_TRUE(Cartridge::loadData(image.data(), uint32_t(image.size())));
  EXPECT_EQ(Cartridge::info.title, "Thirty-two characters of a title");
  EXPECT_EQ(Cartridge::info.controller1, 2);
  EXPECT_EQ(Cartridge::info.controller2, 3);
  EXPECT_EQ(Cartridge::info.region, 1);
  EXPECT_EQ(Cartridge::info.flags, 0u);
  EXPECT_EQ(Cartridge::size(), 16384u);

  fields.title = "Short";
  image = test::makeA78(Bytes(16384, 0), fields);
  ASSERT_TRUE(Cartridge::loadData(image.data(), uint32_t(image.size())));
  EXPECT_EQ(Cartridge::info.title, "Short");
}

TEST_F(CartridgeTest, DigestCoversTheRomBytesOnly) {
  Bytes rom(16384, 0);
  ASSERT_TRUE(Cartridge::loadData(rom.data(), uint32_t(rom.size())));
  EXPECT_EQ(Cartridge::info.digest, ZEROS_16K_DIGEST);

  Cartridge::info = CartridgeInfo{};
  Bytes image = test::makeA78(rom);
  ASSERT_TRUE(Cartridge::loadData(image.data(), uint32_t(image.size())));
  EXPECT_EQ(Cartridge::info.digest, ZEROS_16K_DIGEST);

  // Bytes after the size the header gives are not part of the image.
  image.insert(image.end(), 100, 0xFF);
  Cartridge::info = CartridgeInfo{};
  ASSERT_TRUE(Cartridge::loadData(image.data(), uint32_t(image.size())));
  EXPECT_EQ(Cartridge::info.digest, ZEROS_16K_DIGEST);
  EXPECT_EQ(Cartridge::size(), 16384u);
  EXPECT_EQ(Cartridge::image()[0], 0);
}

TEST_F(CartridgeTest, ImagesOfAHeaderOrLessAreRefused) {
  test::LogCapture log;
  Bytes header = test::makeHeader({});
  EXPECT_FALSE(Cartridge::loadData(header.data(), 128));
  Bytes plain(128, 0x11);
  EXPECT_FALSE(Cartridge::loadData(plain.data(), 128));
  EXPECT_FALSE(Cartridge::loadData(nullptr, 4096));
  EXPECT_EQ(cartridgeErrors(log), std::vector<std::string>(3, "Cartridge data is invalid."));
  EXPECT_FALSE(Cartridge::isLoaded());

  plain.push_back(0x22);
  ASSERT_TRUE(Cartridge::loadData(plain.data(), 129));
  EXPECT_EQ(Cartridge::size(), 129u);
  EXPECT_EQ(Cartridge::image()[128], 0x22);

  // A header with one ROM byte behind it is a 1-byte image.
  Bytes image = test::makeA78(Bytes(1, 0x33));
  ASSERT_EQ(image.size(), 129u);
  ASSERT_TRUE(Cartridge::loadData(image.data(), 129));
  EXPECT_EQ(Cartridge::size(), 1u);
  EXPECT_EQ(Cartridge::image()[0], 0x33);
}

TEST_F(CartridgeTest, HeaderPromisingMoreThanFollowsIsRefused) {
  test::LogCapture log;
  test::HeaderFields fields;
  fields.romSize = 16385;
  Bytes image = test::makeHeader(fields);
  image.resize(128 + 16384, 0);
  EXPECT_FALSE(Cartridge::loadData(image.data(), uint32_t(image.size())));
  EXPECT_EQ(cartridgeErrors(log), std::vector<std::string>{"Cartridge data is invalid."});
  EXPECT_FALSE(Cartridge::isLoaded());
}

TEST_F(CartridgeTest, HeaderlessImageStartsFromCleanProperties) {
  test::HeaderFields fields;
  fields.title = "Previous";
  fields.typeLow = 3;  // banked, POKEY
  fields.controller1 = 2;
  fields.controller2 = 2;
  fields.region = 1;
  Bytes image = test::makeA78(Bytes(131072, 0), fields);
  ASSERT_TRUE(Cartridge::loadData(image.data(), uint32_t(image.size())));
  Cartridge::info.flags = CART_FLAG_IGNORE_WSYNC;

  Bytes rom(16384, 0);
  ASSERT_TRUE(Cartridge::loadData(rom.data(), uint32_t(rom.size())));
  CartridgeInfo expected;
  expected.digest = ZEROS_16K_DIGEST;
  expectSameInfo(Cartridge::info, expected);
}

// ---- Failed loads

struct FailedLoadCase {
  const char* name;
  std::string (*prepare)(const test::TempDir& dir);  // the file name to load
  std::vector<std::string> errors;                   // the Cartridge reports; empty: not checked
};

TEST_F(CartridgeTest, FailedLoadKeepsTheRunningCartridge) {
  const FailedLoadCase cases[] = {
      {"empty name", [](const test::TempDir&) { return std::string(); }, {"Cartridge filename is invalid."}},
      {"missing file",
       [](const test::TempDir& d) { return d.file("missing.a78"); },
       {"Failed to open the cartridge file " + dir.file("missing.a78") + " for reading."}},
      {"too short",
       [](const test::TempDir& d) {
         test::writeFile(d.file("short.bin"), Bytes(100, 1));
         return d.file("short.bin");
       },
       {"Cartridge data is invalid.", "Failed to load the cartridge data into memory."}},
      {"header promises more",
       [](const test::TempDir& d) {
         test::HeaderFields fields;
         fields.romSize = 0x10000;
         Bytes image = test::makeHeader(fields);
         image.resize(128 + 0x8000, 0);
         test::writeFile(d.file("cut.a78"), image);
         return d.file("cut.a78");
       },
       {"Cartridge data is invalid.", "Failed to load the cartridge data into memory."}},
      {"file too large",
       [](const test::TempDir& d) {
         test::writeFile(d.file("huge.bin"), Bytes(200, 1));
         std::filesystem::resize_file(d.file("huge.bin"),
                                      Cartridge::MAX_IMAGE_SIZE + Cartridge::HEADER_SIZE + 1);
         return d.file("huge.bin");
       },
       {"Cartridge data is invalid."}},
      {"zip entry claims a huge size",
       [](const test::TempDir& d) {
         test::writeZip(d.file("huge.zip"), "game.a78", Bytes(4096, 7));
         Bytes zip = test::readFile(d.file("huge.zip"));
         size_t record = centralRecord(zip);
         for (int i = 0; i < 4; ++i) zip[record + 24 + i] = 0xFF;  // uncompressed size
         test::writeFile(d.file("huge.zip"), zip);
         return d.file("huge.zip");
       },
       {"Cartridge data is invalid."}},
      {"header promises no bytes",
       [](const test::TempDir& d) {
         Bytes image = test::makeHeader({});  // ROM size 0
         image.resize(128 + 0x8000, 0xEA);
         test::writeFile(d.file("none.a78"), image);
         return d.file("none.a78");
       },
       {"Cartridge data is invalid.", "Failed to load the cartridge data into memory."}},
      {"zip entry that cannot be inflated",
       [](const test::TempDir& d) {
         test::writeZip(d.file("damaged.zip"), "game.a78", test::makeA78(markedRom(0x8000)));
         Bytes zip = test::readFile(d.file("damaged.zip"));
         // The start of the deflated data, just past the entry's local header.
         for (size_t i = 40; i < 56; ++i) zip[i] ^= 0x5A;
         test::writeFile(d.file("damaged.zip"), zip);
         return d.file("damaged.zip");
       },
       {"Failed to read the cartridge data."}},
      {"a folder", [](const test::TempDir& d) { return d.path(); }, {}},
  };

  test::HeaderFields fields;
  fields.title = "Running";
  fields.typeLow = 3;
  fields.region = 1;
  Bytes running = test::makeA78(markedRom(131072), fields);
  test::writeFile(dir.file("running.a78"), running);
  ASSERT_TRUE(Cartridge::loadFile(dir.file("running.a78")));
  Cartridge::info.flags = CART_FLAG_CYCLE_STEALING;
  const CartridgeInfo before = Cartridge::info;

  for (const FailedLoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string name = c.prepare(dir);
    test::LogCapture log;
    EXPECT_FALSE(Cartridge::loadFile(name));
    if (!c.errors.empty()) {
      EXPECT_EQ(cartridgeErrors(log), c.errors);
    }
    EXPECT_FALSE(cartridgeErrors(log).empty());
    ASSERT_TRUE(Cartridge::isLoaded());
    ASSERT_EQ(Cartridge::size(), 131072u);
    EXPECT_EQ(std::memcmp(Cartridge::image(), running.data() + 128, 131072), 0);
    expectSameInfo(Cartridge::info, before);
  }

  Bytes tooShort(128, 0);
  EXPECT_FALSE(Cartridge::loadData(tooShort.data(), uint32_t(tooShort.size())));
  EXPECT_TRUE(Cartridge::isLoaded());
  expectSameInfo(Cartridge::info, before);
}

TEST_F(CartridgeTest, SizeLimitAdmitsTheLargestImageWithItsHeader) {
  test::HeaderFields fields;
  fields.romSize = Cartridge::MAX_IMAGE_SIZE;
  test::writeFile(dir.file("largest.a78"), test::makeHeader(fields));
  std::filesystem::resize_file(dir.file("largest.a78"), Cartridge::MAX_IMAGE_SIZE + Cartridge::HEADER_SIZE);
  ASSERT_TRUE(Cartridge::loadFile(dir.file("largest.a78")));
  EXPECT_EQ(Cartridge::size(), Cartridge::MAX_IMAGE_SIZE);

  // Without a header the same file length is an image beyond the limit.
  test::LogCapture log;
  Bytes headerless(Cartridge::MAX_IMAGE_SIZE + 1, 0);
  EXPECT_FALSE(Cartridge::loadData(headerless.data(), uint32_t(headerless.size())));
  EXPECT_EQ(cartridgeErrors(log), std::vector<std::string>{"Cartridge data is invalid."});
  EXPECT_EQ(Cartridge::size(), Cartridge::MAX_IMAGE_SIZE);
}

// ---- Loading from files

TEST_F(CartridgeTest, LoadFileRecordsTheNameAndLoadDataClearsIt) {
  test::LogCapture log;
  Bytes image = test::makeA78(Bytes(16384, 0));
  test::writeFile(dir.file("game.a78"), image);
  ASSERT_TRUE(Cartridge::loadFile(dir.file("game.a78")));
  EXPECT_EQ(Cartridge::info.fileName, dir.file("game.a78"));
  EXPECT_EQ(Cartridge::info.digest, ZEROS_16K_DIGEST);
  ASSERT_FALSE(log.reports().empty());
  EXPECT_EQ(log.reports()[0].level, Log::Level::Info);
  EXPECT_EQ(log.reports()[0].message, "Opening cartridge file " + dir.file("game.a78") + ".");
  EXPECT_TRUE(cartridgeErrors(log).empty());

  ASSERT_TRUE(Cartridge::loadData(image.data(), uint32_t(image.size())));
  EXPECT_EQ(Cartridge::info.fileName, "");
}

TEST_F(CartridgeTest, ZippedImageLoadsFromTheFirstEntryWhateverItsName) {
  Bytes rom(16384, 0);
  test::writeZip(dir.file("game.zip"), "notes.txt", test::makeA78(rom));
  ASSERT_TRUE(Cartridge::loadFile(dir.file("game.zip")));
  EXPECT_EQ(Cartridge::info.digest, ZEROS_16K_DIGEST);
  EXPECT_EQ(Cartridge::info.title, "TEST");
  EXPECT_EQ(Cartridge::info.fileName, dir.file("game.zip"));
  EXPECT_EQ(Cartridge::size(), 16384u);
}

TEST_F(CartridgeTest, ZipWithoutAFileEntryIsRefusedNotLoadedAsItsOwnBytes) {
  Bytes running = test::makeA78(Bytes(16384, 0));
  ASSERT_TRUE(Cartridge::loadData(running.data(), uint32_t(running.size())));
  // A long folder name makes the archive itself longer than a header.
  test::writeZip(dir.file("folder.zip"), "a-folder-with-a-rather-long-name-for-this/", {});
  ASSERT_GT(test::readFile(dir.file("folder.zip")).size(), 128u);
  EXPECT_FALSE(Cartridge::loadFile(dir.file("folder.zip")));
  EXPECT_EQ(Cartridge::info.digest, ZEROS_16K_DIGEST);
}

TEST_F(CartridgeTest, ReleaseDropsTheImageAndKeepsTheProperties) {
  Bytes image = test::makeA78(Bytes(16384, 0));
  ASSERT_TRUE(Cartridge::loadData(image.data(), uint32_t(image.size())));
  Cartridge::release();
  EXPECT_FALSE(Cartridge::isLoaded());
  EXPECT_EQ(Cartridge::size(), 0u);
  EXPECT_EQ(Cartridge::image(), nullptr);
  EXPECT_EQ(Cartridge::info.digest, ZEROS_16K_DIGEST);
  EXPECT_EQ(Cartridge::info.title, "TEST");

  Memory::reset();
  Cartridge::store();
  Cartridge::storeBank(0);
  EXPECT_EQ(layout(), (Layout{0, 0, 0, 0, 0, 0}));
}

// ---- Mapping

struct StoreCase {
  const char* name;
  uint8_t type;
  uint32_t size;
  Layout layout;  // 0x4000, 0x6000, 0x8000, 0xA000, 0xC000, 0xE000
};

TEST_F(CartridgeTest, StoreMapsEachTypesInitialLayout) {
  const StoreCase cases[] = {
      {"plain 16 KB ends at 0xFFFF", CART_PLAIN, 0x4000, {0, 0, 0, 0, 1, 2}},
      {"plain 48 KB", CART_PLAIN, 0xC000, {1, 2, 3, 4, 5, 6}},
      {"plain 64 KB wraps to nothing", CART_PLAIN, 0x10000, {0, 0, 0, 0, 0, 0}},
      {"banked: bank 7 high", CART_BANKED, 0x20000, {0, 0, 0, 0, 15, 16}},
      {"banked at 112 KB maps nothing", CART_BANKED, 114688, {0, 0, 0, 0, 0, 0}},
      {"large: bank 8 high, bank 0 low", CART_BANKED_LARGE, 0x24000, {1, 2, 0, 0, 17, 18}},
      {"large at 128 KB maps nothing", CART_BANKED_LARGE, 0x20000, {0, 0, 0, 0, 0, 0}},
      {"ram: RAM low", CART_BANKED_RAM, 0x20000, {RAM, RAM, 0, 0, 15, 16}},
      {"low rom: bank 6 low", CART_BANKED_LOW_ROM, 0x20000, {13, 14, 0, 0, 15, 16}},
      {"low window", CART_LOW_WINDOW, 0x10000, {1, 2, 5, 6, 7, 8}},
      {"low window 16 KB pads with zeros", CART_LOW_WINDOW, 0x4000, {1, 2, 0, 0, 0, 0}},
      {"high select", CART_HIGH_SELECT, 0x20000, {14, 13, 16, 1, 2, 15}},
      {"high select at 120 KB maps nothing", CART_HIGH_SELECT, 122880, {0, 0, 0, 0, 0, 0}},
      {"unknown type maps nothing", 7, 0x20000, {0, 0, 0, 0, 0, 0}},
  };
  for (const StoreCase& c : cases) {
    SCOPED_TRACE(c.name);
    storeTyped(c.type, c.size);
    EXPECT_EQ(layout(), c.layout);
  }
}

struct SwitchCase {
  const char* name;
  uint8_t type;
  uint32_t banks;
  std::vector<std::pair<uint16_t, uint8_t>> writes;
  int bank;  // the bank in the window afterwards; -1: nothing changed
};

uint16_t windowOf(uint8_t type) {
  if (type == CART_LOW_WINDOW) return 0x4000;
  if (type == CART_HIGH_SELECT) return 0xA000;
  return 0x8000;
}

TEST_F(CartridgeTest, WritesSwitchBanksByTypeRule) {
  const SwitchCase cases[] = {
      {"banked: value selects", CART_BANKED, 10, {{0x8000, 3}}, 3},
      {"banked: anywhere in the window", CART_BANKED, 10, {{0xBFFF, 5}}, 5},
      {"banked: 9 is no bank", CART_BANKED, 10, {{0x8000, 9}}, -1},
      {"banked: below the window", CART_BANKED, 10, {{0x7FFF, 2}}, -1},
      {"banked: above the window", CART_BANKED, 10, {{0xC000, 2}}, -1},
      {"banked: bank beyond the image", CART_BANKED, 8, {{0x8000, 8}}, -1},
      {"large: one bank up", CART_BANKED_LARGE, 10, {{0x8000, 2}}, 3},
      {"large: 8 reaches bank 9", CART_BANKED_LARGE, 10, {{0x8000, 8}}, 9},
      {"large: 9 is no bank", CART_BANKED_LARGE, 10, {{0x8000, 9}}, -1},
      {"ram: as banked", CART_BANKED_RAM, 8, {{0x9000, 4}}, 4},
      {"low rom: as banked", CART_BANKED_LOW_ROM, 8, {{0xA000, 1}}, 1},
      {"low window: 2 maps bank 1", CART_LOW_WINDOW, 4, {{0x8000, 2}}, 1},
      {"low window: 1 maps bank 0", CART_LOW_WINDOW, 4, {{0x8000, 2}, {0x8000, 1}}, 0},
      {"low window: 3 ignored", CART_LOW_WINDOW, 4, {{0x8000, 2}, {0x8000, 3}}, 1},
      {"low window: only 0x8000", CART_LOW_WINDOW, 4, {{0x8000, 2}, {0x8001, 1}}, 1},
      {"high select: address selects", CART_HIGH_SELECT, 8, {{0xFF83, 0}}, 3},
      {"high select: value ignored", CART_HIGH_SELECT, 8, {{0xFF8D, 0xAB}}, 5},
      {"high select: below 0xFF80", CART_HIGH_SELECT, 8, {{0xFF7F, 1}}, -1},
      {"plain never switches", CART_PLAIN, 3, {{0x8000, 1}, {0xFF83, 0}}, -1},
      {"unknown type never switches", 7, 8, {{0x8000, 1}, {0xFF83, 0}}, -1},
  };
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.name);
    storeTyped(c.type, c.banks * Cartridge::BANK_SIZE);
    Layout expected = layout();
    uint8_t bankBefore = Cartridge::currentBank();
    for (const auto& [address, value] : c.writes) Cartridge::write(address, value);
    if (c.bank < 0) {
      EXPECT_EQ(Cartridge::currentBank(), bankBefore);
    } else {
      int region = (windowOf(c.type) - 0x4000) / 0x2000;
      expected[region] = 2 * c.bank + 1;
      expected[region + 1] = 2 * c.bank + 2;
      EXPECT_EQ(Cartridge::currentBank(), c.bank);
    }
    EXPECT_EQ(layout(), expected);
  }
}

TEST_F(CartridgeTest, StoreBankHonoursTheImageEnd) {
  // Eight and a half banks: bank 8 is half image, half padding.
  storeTyped(CART_BANKED, 8 * Cartridge::BANK_SIZE + 0x2000);
  Cartridge::storeBank(8);
  EXPECT_EQ(Cartridge::currentBank(), 8);
  EXPECT_EQ(layout(), (Layout{0, 0, 17, 0, 15, 16}));

  Cartridge::storeBank(9);
  EXPECT_EQ(Cartridge::currentBank(), 8);
  EXPECT_EQ(layout(), (Layout{0, 0, 17, 0, 15, 16}));

  // A type without a window has no bank to map.
  Cartridge::info.type = CART_PLAIN;
  Cartridge::storeBank(2);
  EXPECT_EQ(Cartridge::currentBank(), 8);
  EXPECT_EQ(layout(), (Layout{0, 0, 17, 0, 15, 16}));
}

TEST_F(CartridgeTest, StoreLeavesTheCurrentBank) {
  storeTyped(CART_BANKED, 0x20000);
  Cartridge::storeBank(4);
  Memory::reset();
  Cartridge::store();
  EXPECT_EQ(Cartridge::currentBank(), 4);
}

TEST_F(CartridgeTest, PokeyRegistersReachThePokeyOnlyWhenFitted) {
  storeTyped(CART_PLAIN, 0xC000);
  Pokey::reset();
  Cartridge::write(0x4004, 0x37);
  EXPECT_EQ(Pokey::state.audf[2], 0);

  // Through the bus, as the processor writes: the ROM byte stays.
  Cartridge::info.pokey = true;
  Memory::write(0x4004, 0x37);
  EXPECT_EQ(Pokey::state.audf[2], 0x37);
  EXPECT_EQ(Memory::base()[0x4004], 1);
  Pokey::reset();
}

}  // namespace
