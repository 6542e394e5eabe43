#include "Cartridge.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <set>
#include <utility>
#include <vector>

#include "Memory.h"
#include "Pokey.h"
#include "TestSupport.h"

namespace {

using test::Bytes;
using test::console;

// md5sum of 16384 zero bytes.
constexpr const char* ZEROS_16K_DIGEST = "ce338fe6899778aacfc28414f2d9498b";

// Every 8 KB piece of a test ROM is filled with its number plus one, so the
// byte at an address tells which piece of the image is mapped there. Bank b
// therefore shows as the markers 2b+1 and 2b+2; zero means nothing mapped.
Bytes markedRom(uint32_t size) {
  Bytes rom(size);
  // A 128 KB image has sixteen pieces, marked 1 to 16. Bank 7 starts at offset 0x1C000, which is
  // piece 14, so it shows as 15 and 16.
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
    const uint8_t* bytes = console().memory.base() + start;
    const uint8_t* flags = console().memory.readOnlyFlags() + start;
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

// Keeps the error texts in the order they were reported and drops other levels and sources, so
// tests can compare the exact sequence without depending on what else is logged.
std::vector<std::string> cartridgeErrors(const test::LogCapture& log) {
  std::vector<std::string> result;
  for (const test::LogReport& report : log.reports())
    if (report.level == Log::Level::Error && report.source == "Cartridge") result.push_back(report.message);
  return result;
}

void expectSameInfo(const CartridgeInfo& actual, const CartridgeInfo& expected) {
  EXPECT_EQ(actual.title, expected.title);
  EXPECT_EQ(actual.digest, expected.digest);
  EXPECT_EQ(actual.file_name, expected.file_name);
  EXPECT_EQ(actual.type, expected.type);
  EXPECT_EQ(actual.region, expected.region);
  EXPECT_EQ(actual.pokey, expected.pokey);
  EXPECT_EQ(actual.controller1, expected.controller1);
  EXPECT_EQ(actual.controller2, expected.controller2);
  EXPECT_EQ(actual.flags, expected.flags);
}

// Offset of a zip's first central directory record.
size_t centralRecord(const Bytes& zip) {
  // Looks for the signature bytes P, K, 1, 2. Writing the bound as i + 4 <= size keeps the
  // unsigned arithmetic from wrapping on an archive shorter than four bytes.
  for (size_t i = 0; i + 4 <= zip.size(); ++i)
    if (zip[i] == 'P' && zip[i + 1] == 'K' && zip[i + 2] == 1 && zip[i + 3] == 2) return i;
  ADD_FAILURE() << "no central directory";
  return 0;
}

class CartridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console().cartridge.release();
    console().cartridge.info = CartridgeInfo{};
    console().memory.reset();
  }
  void TearDown() override {
    console().cartridge.release();
    console().cartridge.info = CartridgeInfo{};
  }

  // A headerless marked image of the given type, as the database would set it, mapped.
  void storeTyped(uint8_t type, uint32_t size) {
    Bytes rom = markedRom(size);
    ASSERT_TRUE(console().cartridge.loadData(rom.data(), uint32_t(rom.size())));
    console().cartridge.info.type = type;
    console().memory.reset();
    console().cartridge.store();
  }

  test::TempDir dir;
};

// ---- Header

// A header of `version` with the given bytes set, ahead of a zero image of romSize.
using HeaderBytes = std::vector<std::pair<int, uint8_t>>;
Bytes headered(uint32_t romSize, uint8_t version, const HeaderBytes& bytes) {
  Bytes image = test::makeA78(Bytes(romSize, 0x55));
  image[0] = version;
  for (const auto& [offset, value] : bytes) image[size_t(offset)] = value;
  return image;
}

// Offsets of the header's type fields.
constexpr int HIGH = 53, LOW = 54, MAPPER = 64, OPTIONS = 65, AUDIO = 67;

struct HeaderLayoutCase {
  const char* name;
  uint8_t version;
  HeaderBytes bytes;
  uint32_t romSize;
  uint8_t type;
  uint8_t options;  // mapperOptions
  uint8_t pokeys;   // pokeyLocations
};

TEST_F(CartridgeTest, HeaderBitsGiveTheLayout) {
  const uint8_t AT_4000 = CART_POKEY_AT_4000, AT_0450 = CART_POKEY_AT_0450, AT_0440 = CART_POKEY_AT_0440;
  const HeaderLayoutCase cases[] = {
      {"plain", 1, {}, 16384, CART_PLAIN, 0, 0},
      {"plain with POKEY", 3, {{LOW, 0x01}}, 16384, CART_PLAIN, 0, AT_4000},
      {"52 KB plain", 3, {}, 0xD000, CART_PLAIN, 0, 0},
      {"SuperGame", 3, {{LOW, 0x02}}, 131072, CART_BANKED, 0, 0},
      {"SuperGame, POKEY at 0x4000 (Commando)", 3, {{LOW, 0x03}}, 131072, CART_BANKED, 0, AT_4000},
      {"0x0046: SuperGame, RAM, POKEY at 0x0450",
       3,
       {{LOW, 0x46}},
       131072,
       CART_BANKED_RAM,
       CART_OPTION_RAM,
       AT_0450},
      {"SuperGame 512 KB", 4, {{LOW, 0x02}, {MAPPER, 0xFF}}, 0x80000, CART_BANKED, 0, 0},
      {"144 KB: the extra block is ROM at 0x4000",
       1,
       {{LOW, 0x02}},
       0x24000,
       CART_BANKED_LARGE,
       CART_OPTION_ROM,
       0},
      {"272 KB with the ROM bit", 3, {{LOW, 0x0A}}, 0x44000, CART_BANKED_LARGE, CART_OPTION_ROM, 0},
      {"ROM bit without an extra block is bank 6",
       1,
       {{LOW, 0x08}},
       131072,
       CART_BANKED_LOW_ROM,
       CART_OPTION_BANK6,
       0},
      {"bank 6 bit", 3, {{LOW, 0x12}}, 131072, CART_BANKED_LOW_ROM, CART_OPTION_BANK6, 0},
      {"RAM bit alone on a large image is SuperGame",
       1,
       {{LOW, 0x04}},
       131072,
       CART_BANKED_RAM,
       CART_OPTION_RAM,
       0},
      {"linear 32 KB with RAM", 3, {{LOW, 0x04}}, 0x8000, CART_PLAIN_RAM, CART_OPTION_RAM, 0},
      {"v4 linear 48 KB with ROM at 0x4000 is plain",
       4,
       {{MAPPER, 0}, {OPTIONS, 4}},
       0xC000,
       CART_PLAIN,
       0,
       0},
      {"banked RAM", 3, {{LOW, 0x22}}, 131072, CART_BANKED_RAM_BANKS, CART_OPTION_RAM_BANKS, 0},
      {"mirror RAM", 3, {{LOW, 0x80}}, 0x8000, CART_PLAIN_MIRROR_RAM, CART_OPTION_MIRROR_RAM, 0},
      {"old POKEY bit beside RAM gives way", 1, {{LOW, 0x07}}, 131072, CART_BANKED_RAM, CART_OPTION_RAM, 0},
      {"dual POKEY", 3, {{HIGH, 0x04}, {LOW, 0x42}}, 131072, CART_BANKED, 0, AT_0440 | AT_0450},
      {"POKEY at 0x0800",
       3,
       {{HIGH, 0x80}, {LOW, 0x22}},
       131072,
       CART_BANKED_RAM_BANKS,
       CART_OPTION_RAM_BANKS,
       CART_POKEY_AT_0800},
      {"version 3 bit 8 is Activision", 3, {{HIGH, 0x01}}, 0x40000, CART_HIGH_SELECT, 0, 0},
      {"version 1 value 1 is Absolute", 1, {{HIGH, 0x01}}, 0x40000, CART_LOW_WINDOW, 0, 0},
      {"64 KB is Absolute whatever the bits say", 3, {{HIGH, 0x01}}, 0x10000, CART_LOW_WINDOW, 0, 0},
      {"128 KB is Activision whatever the bits say", 1, {{HIGH, 0x01}}, 0x20000, CART_HIGH_SELECT, 0, 0},
      {"bank sets of two 48 KB halves", 3, {{HIGH, 0x20}}, 0x18000, CART_PLAIN, CART_OPTION_BANKSETS, 0},
      {"bank sets of SuperGame halves with halt RAM",
       3,
       {{HIGH, 0x60}, {LOW, 0x42}},
       0x40000,
       CART_BANKED_HALT_RAM,
       CART_OPTION_BANKSETS | CART_OPTION_HALT_RAM,
       AT_0450},
      // Version 4: the mapper bytes win over the word unless they are fill or a stale zero.
      {"v4 mapper bytes",
       4,
       {{LOW, 0x02}, {MAPPER, 1}, {OPTIONS, 0x06}, {AUDIO, 3}},
       131072,
       CART_BANKED_RAM_BANKS,
       CART_OPTION_RAM_BANKS,
       AT_0440 | AT_0450},
      {"v4 mapper 2 at any size is Activision",
       4,
       {{HIGH, 0x02}, {MAPPER, 2}},
       0x20000,
       CART_HIGH_SELECT,
       0,
       0},
      {"v4 fill falls back to the word",
       4,
       {{LOW, 0x03}, {MAPPER, 0xFF}, {OPTIONS, 0xFF}},
       131072,
       CART_BANKED,
       0,
       AT_4000},
      {"v4 all-zero bytes beside a real word", 4, {{LOW, 0x42}}, 131072, CART_BANKED, 0, AT_0450},
      {"v4 bank sets with POKEY at 0x4000",
       4,
       {{MAPPER, 1}, {OPTIONS, 0x80}, {AUDIO, 5}},
       0x40000,
       CART_BANKED,
       CART_OPTION_BANKSETS,
       AT_4000},
  };
  for (const HeaderLayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes image = headered(c.romSize, c.version, c.bytes);
    ASSERT_TRUE(console().cartridge.loadData(image.data(), uint32_t(image.size())))
        << console().cartridge.refusal();
    EXPECT_EQ(console().cartridge.info.type, c.type);
    EXPECT_EQ(console().cartridge.info.mapper_options, c.options);
    EXPECT_EQ(console().cartridge.info.pokey_locations, c.pokeys);
    EXPECT_EQ(console().cartridge.info.pokey, c.pokeys != 0);
  }
}

struct RefusedHeaderCase {
  const char* name;
  uint8_t version;
  HeaderBytes bytes;
  uint32_t romSize;
  const char* why;  // a word of the reason
};

TEST_F(CartridgeTest, HeadersThatCannotBeBuiltAreRefusedAndTheRunningCartridgeStays) {
  const RefusedHeaderCase cases[] = {
      {"SuperGame and Activision", 3, {{HIGH, 0x01}, {LOW, 0x02}}, 0x20000, "two bank-switching"},
      {"Absolute and Activision", 3, {{HIGH, 0x03}}, 0x20000, "two bank-switching"},
      {"RAM and ROM at 0x4000", 3, {{LOW, 0x0E}}, 0x24000, "two things"},
      {"SuperGame of one bank", 3, {{LOW, 0x02}}, 0x4000, "too small"},
      {"Activision in 64 KB (v4)", 4, {{MAPPER, 2}}, 0x10000, "too small"},
      {"Absolute in 32 KB", 3, {{HIGH, 0x02}}, 0x8000, "too small"},
      {"banked, not whole 4 KB units", 3, {{LOW, 0x02}}, 0x20000 - 100, "4 KB"},
      {"POKEY at 0x4000 over RAM", 3, {{LOW, 0x07}}, 0x20000, "0x4000"},
      {"POKEY at 0x4000 over Absolute's bank", 3, {{LOW, 0x01}, {HIGH, 0x02}}, 0x10000, "0x4000"},
      {"three POKEYs", 3, {{HIGH, 0x84}, {LOW, 0x42}}, 0x20000, "POKEYs"},
      {"Souper", 3, {{HIGH, 0x10}}, 0x20000, "Souper"},
      {"v4 unknown mapper", 4, {{MAPPER, 9}}, 0x20000, "unknown"},
      {"v4 reserved POKEY location", 4, {{MAPPER, 1}, {AUDIO, 6}}, 0x20000, "unknown"},
      {"word 0xFFFF before version 4", 3, {{HIGH, 0xFF}, {LOW, 0xFF}}, 0x8000, "no cartridge type"},
      {"Absolute with bank sets", 4, {{MAPPER, 3}, {OPTIONS, 0x80}}, 0x20000, "option"},
  };
  test::HeaderFields fields;
  fields.title = "Running";
  Bytes running = test::makeA78(markedRom(0x8000), fields);
  ASSERT_TRUE(console().cartridge.loadData(running.data(), uint32_t(running.size())));
  const CartridgeInfo before = console().cartridge.info;
  for (const RefusedHeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::LogCapture log;
    Bytes image = headered(c.romSize, c.version, c.bytes);
    EXPECT_FALSE(console().cartridge.loadData(image.data(), uint32_t(image.size())));
    EXPECT_EQ(cartridgeErrors(log), std::vector<std::string>{"Cartridge data is invalid."});
    EXPECT_NE(console().cartridge.refusal().find(c.why), std::string::npos) << console().cartridge.refusal();
    expectSameInfo(console().cartridge.info, before);
    EXPECT_EQ(console().cartridge.size(), 0x8000u);
  }
}

TEST_F(CartridgeTest, HeaderRecordsItsOtherFields) {
  // Version 3: controllers, the TV bits, both save devices, the expansion
  // module and the POKEY interrupt of byte 62.
  Bytes image =
      headered(0x8000, 3, {{55, 11}, {56, 13}, {57, 0x05}, {58, 0x03}, {62, 0x02}, {63, 0x01}, {LOW, 0x40}});
  ASSERT_TRUE(console().cartridge.loadData(image.data(), uint32_t(image.size())));
  const CartridgeInfo& info = console().cartridge.info;
  EXPECT_EQ(info.header_version, 3);
  EXPECT_EQ(info.controller1, 11);
  EXPECT_EQ(info.controller2, 1) << "numbers past the last device read as a joystick";
  EXPECT_EQ(info.tv_type, 0x05);
  EXPECT_EQ(info.region, 1);
  EXPECT_EQ(info.save_device, CART_SAVE_HIGH_SCORE | CART_SAVE_SAVEKEY);
  EXPECT_EQ(info.expansion, 1);
  EXPECT_EQ(info.interrupts, CART_IRQ_POKEY1);

  // Before version 3 the TV byte is NTSC or PAL only; version 4's interrupt byte.
  image = headered(0x8000, 2, {{57, 0x06}});
  ASSERT_TRUE(console().cartridge.loadData(image.data(), uint32_t(image.size())));
  EXPECT_EQ(console().cartridge.info.tv_type, 0);
  image = headered(0x20000, 4, {{MAPPER, 1}, {AUDIO, 3}, {69, 0x03}});
  ASSERT_TRUE(console().cartridge.loadData(image.data(), uint32_t(image.size())));
  EXPECT_EQ(console().cartridge.info.interrupts, CART_IRQ_POKEY1 | CART_IRQ_POKEY2);
  EXPECT_EQ(console().cartridge.mapperName(), "supergame");
  EXPECT_EQ(console().cartridge.pokeyName(), "0450+0440");
}

TEST_F(CartridgeTest, HeaderGivesPropertiesAndClearsFlags) {
  console().cartridge.info.flags = CART_FLAG_CYCLE_STEALING | CART_FLAG_NO_WSYNC_WRITE;
  test::HeaderFields fields;
  fields.title = "Thirty-two characters of a title";  // fills the field, no NUL
  fields.controller1 = 2;
  fields.controller2 = 3;
  fields.region = 1;
  Bytes image = test::makeA78(Bytes(16384, 0), fields);
  ASSERT_TRUE(console().cartridge.loadData(image.data(), uint32_t(image.size())));
  EXPECT_EQ(console().cartridge.info.title, "Thirty-two characters of a title");
  EXPECT_EQ(console().cartridge.info.controller1, 2);
  EXPECT_EQ(console().cartridge.info.controller2, 3);
  EXPECT_EQ(console().cartridge.info.region, 1);
  EXPECT_EQ(console().cartridge.info.flags, 0u);
  EXPECT_EQ(console().cartridge.size(), 16384u);

  fields.title = "Short";
  image = test::makeA78(Bytes(16384, 0), fields);
  ASSERT_TRUE(console().cartridge.loadData(image.data(), uint32_t(image.size())));
  EXPECT_EQ(console().cartridge.info.title, "Short");
}

TEST_F(CartridgeTest, DigestCoversTheRomBytesOnly) {
  Bytes rom(16384, 0);
  ASSERT_TRUE(console().cartridge.loadData(rom.data(), uint32_t(rom.size())));
  EXPECT_EQ(console().cartridge.info.digest, ZEROS_16K_DIGEST);

  console().cartridge.info = CartridgeInfo{};
  Bytes image = test::makeA78(rom);
  ASSERT_TRUE(console().cartridge.loadData(image.data(), uint32_t(image.size())));
  EXPECT_EQ(console().cartridge.info.digest, ZEROS_16K_DIGEST);

  // Bytes after the size the header gives are not part of the image.
  image.insert(image.end(), 100, 0xFF);
  console().cartridge.info = CartridgeInfo{};
  ASSERT_TRUE(console().cartridge.loadData(image.data(), uint32_t(image.size())));
  EXPECT_EQ(console().cartridge.info.digest, ZEROS_16K_DIGEST);
  EXPECT_EQ(console().cartridge.size(), 16384u);
  EXPECT_EQ(console().cartridge.image()[0], 0);
}

TEST_F(CartridgeTest, ImagesOfAHeaderOrLessAreRefused) {
  test::LogCapture log;
  Bytes header = test::makeHeader({});
  EXPECT_FALSE(console().cartridge.loadData(header.data(), 128));
  Bytes plain(128, 0x11);
  EXPECT_FALSE(console().cartridge.loadData(plain.data(), 128));
  EXPECT_FALSE(console().cartridge.loadData(nullptr, 4096));
  EXPECT_EQ(cartridgeErrors(log), std::vector<std::string>(3, "Cartridge data is invalid."));
  EXPECT_FALSE(console().cartridge.isLoaded());

  plain.push_back(0x22);
  ASSERT_TRUE(console().cartridge.loadData(plain.data(), 129));
  EXPECT_EQ(console().cartridge.size(), 129u);
  EXPECT_EQ(console().cartridge.image()[128], 0x22);

  // A header with one ROM byte behind it would be a 1-byte image, which
  // never reaches the processor's vectors: it would start in the console's
  // RAM. The smallest image ends in the reset and IRQ vectors.
  Bytes image = test::makeA78(Bytes(1, 0x33));
  ASSERT_EQ(image.size(), 129u);
  EXPECT_FALSE(console().cartridge.loadData(image.data(), 129));
  EXPECT_EQ(console().cartridge.refusal(),
            "The cartridge is too small to reach the processor's vectors at 0xFFFC.");
  image = test::makeA78({0x00, 0xF0, 0x00, 0xF0});
  ASSERT_TRUE(console().cartridge.loadData(image.data(), uint32_t(image.size())));
  EXPECT_EQ(console().cartridge.size(), 4u);
  EXPECT_EQ(console().cartridge.image()[0], 0x00);
}

// A linear image whose size is no multiple of 4 keeps its last bytes, the
// vectors among them, at the top of memory.
TEST_F(CartridgeTest, EveryByteOfALinearImageIsMapped) {
  for (uint32_t size : {16384u + 1, 16384u + 2, 16384u + 3, 5u, 7u}) {
    SCOPED_TRACE(size);
    Bytes rom(size);
    for (uint32_t i = 0; i < size; ++i) rom[i] = uint8_t(i * 13 + 1);
    Bytes image = test::makeA78(rom);
    ASSERT_TRUE(console().cartridge.loadData(image.data(), uint32_t(image.size())));
    console().reset();
    const uint32_t start = 0x10000 - size;
    for (uint32_t i = 0; i < size; ++i)
      ASSERT_EQ(console().memory.base()[start + i], rom[i]) << "at 0x" << std::hex << start + i;
  }
}

TEST_F(CartridgeTest, HeaderPromisingMoreThanFollowsIsRefused) {
  test::LogCapture log;
  test::HeaderFields fields;
  fields.romSize = 16385;
  Bytes image = test::makeHeader(fields);
  image.resize(128 + 16384, 0);
  EXPECT_FALSE(console().cartridge.loadData(image.data(), uint32_t(image.size())));
  EXPECT_EQ(cartridgeErrors(log), std::vector<std::string>{"Cartridge data is invalid."});
  EXPECT_FALSE(console().cartridge.isLoaded());
}

TEST_F(CartridgeTest, HeaderlessImageStartsFromCleanProperties) {
  test::HeaderFields fields;
  fields.title = "Previous";
  fields.typeLow = 3;  // banked, POKEY
  fields.controller1 = 2;
  fields.controller2 = 2;
  fields.region = 1;
  Bytes image = test::makeA78(Bytes(131072, 0), fields);
  ASSERT_TRUE(console().cartridge.loadData(image.data(), uint32_t(image.size())));
  console().cartridge.info.flags = CART_FLAG_IGNORE_WSYNC;

  Bytes rom(16384, 0);
  ASSERT_TRUE(console().cartridge.loadData(rom.data(), uint32_t(rom.size())));
  CartridgeInfo expected;
  expected.digest = ZEROS_16K_DIGEST;
  expectSameInfo(console().cartridge.info, expected);
}

TEST_F(CartridgeTest, HeaderlessImagesAreGuessedFromTheirSize) {
  const std::pair<uint32_t, uint8_t> cases[] = {
      {0x2000, CART_PLAIN},         {0xD000, CART_PLAIN},         {0x10000, CART_BANKED},
      {0x20000, CART_BANKED},       {0x24000, CART_BANKED_LARGE}, {0x80000, CART_BANKED},
      {0x84000, CART_BANKED_LARGE}, {0x11000, CART_BANKED},
  };
  for (const auto& [size, type] : cases) {
    Bytes rom(size, 0);
    ASSERT_TRUE(console().cartridge.loadData(rom.data(), size));
    EXPECT_EQ(console().cartridge.info.type, type) << size;
  }
}

// ---- Failed loads

struct FailedLoadCase {
  const char* name;
  // A plain function pointer, which a lambda converts to only if it captures nothing; that is why
  // the folder is passed in as a parameter.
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
  ASSERT_TRUE(console().cartridge.loadFile(dir.file("running.a78")));
  console().cartridge.info.flags = CART_FLAG_CYCLE_STEALING;
  const CartridgeInfo before = console().cartridge.info;

  for (const FailedLoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string name = c.prepare(dir);
    test::LogCapture log;
    EXPECT_FALSE(console().cartridge.loadFile(name));
    if (!c.errors.empty()) {
      EXPECT_EQ(cartridgeErrors(log), c.errors);
    }
    EXPECT_FALSE(cartridgeErrors(log).empty());
    ASSERT_TRUE(console().cartridge.isLoaded());
    ASSERT_EQ(console().cartridge.size(), 131072u);
    EXPECT_EQ(std::memcmp(console().cartridge.image(), running.data() + 128, 131072), 0);
    expectSameInfo(console().cartridge.info, before);
  }

  Bytes tooShort(128, 0);
  EXPECT_FALSE(console().cartridge.loadData(tooShort.data(), uint32_t(tooShort.size())));
  EXPECT_TRUE(console().cartridge.isLoaded());
  expectSameInfo(console().cartridge.info, before);
}

TEST_F(CartridgeTest, SizeLimitAdmitsTheLargestImageWithItsHeader) {
  test::HeaderFields fields;
  fields.romSize = Cartridge::MAX_IMAGE_SIZE;
  test::writeFile(dir.file("largest.a78"), test::makeHeader(fields));
  std::filesystem::resize_file(dir.file("largest.a78"), Cartridge::MAX_IMAGE_SIZE + Cartridge::HEADER_SIZE);
  ASSERT_TRUE(console().cartridge.loadFile(dir.file("largest.a78")));
  EXPECT_EQ(console().cartridge.size(), Cartridge::MAX_IMAGE_SIZE);

  // Without a header the same file length is an image beyond the limit.
  test::LogCapture log;
  Bytes headerless(Cartridge::MAX_IMAGE_SIZE + 1, 0);
  EXPECT_FALSE(console().cartridge.loadData(headerless.data(), uint32_t(headerless.size())));
  EXPECT_EQ(cartridgeErrors(log), std::vector<std::string>{"Cartridge data is invalid."});
  EXPECT_EQ(console().cartridge.size(), Cartridge::MAX_IMAGE_SIZE);
}

// ---- Loading from files

TEST_F(CartridgeTest, LoadFileRecordsTheNameAndLoadDataClearsIt) {
  test::LogCapture log;
  Bytes image = test::makeA78(Bytes(16384, 0));
  test::writeFile(dir.file("game.a78"), image);
  ASSERT_TRUE(console().cartridge.loadFile(dir.file("game.a78")));
  EXPECT_EQ(console().cartridge.info.file_name, dir.file("game.a78"));
  EXPECT_EQ(console().cartridge.info.digest, ZEROS_16K_DIGEST);
  ASSERT_FALSE(log.reports().empty());
  EXPECT_EQ(log.reports()[0].level, Log::Level::Info);
  EXPECT_EQ(log.reports()[0].message, "Opening cartridge file " + dir.file("game.a78") + ".");
  EXPECT_TRUE(cartridgeErrors(log).empty());

  ASSERT_TRUE(console().cartridge.loadData(image.data(), uint32_t(image.size())));
  EXPECT_EQ(console().cartridge.info.file_name, "");
}

TEST_F(CartridgeTest, ZippedImageLoadsFromTheFirstEntryWhateverItsName) {
  Bytes rom(16384, 0);
  test::writeZip(dir.file("game.zip"), "notes.txt", test::makeA78(rom));
  ASSERT_TRUE(console().cartridge.loadFile(dir.file("game.zip")));
  EXPECT_EQ(console().cartridge.info.digest, ZEROS_16K_DIGEST);
  EXPECT_EQ(console().cartridge.info.title, "TEST");
  EXPECT_EQ(console().cartridge.info.file_name, dir.file("game.zip"));
  EXPECT_EQ(console().cartridge.size(), 16384u);
}

TEST_F(CartridgeTest, ZipWithoutAFileEntryIsRefusedNotLoadedAsItsOwnBytes) {
  Bytes running = test::makeA78(Bytes(16384, 0));
  ASSERT_TRUE(console().cartridge.loadData(running.data(), uint32_t(running.size())));
  // A long folder name makes the archive itself longer than a header.
  test::writeZip(dir.file("folder.zip"), "a-folder-with-a-rather-long-name-for-this/", {});
  ASSERT_GT(test::readFile(dir.file("folder.zip")).size(), 128u);
  EXPECT_FALSE(console().cartridge.loadFile(dir.file("folder.zip")));
  EXPECT_EQ(console().cartridge.info.digest, ZEROS_16K_DIGEST);
}

TEST_F(CartridgeTest, ReleaseDropsTheImageAndKeepsTheProperties) {
  Bytes image = test::makeA78(Bytes(16384, 0));
  ASSERT_TRUE(console().cartridge.loadData(image.data(), uint32_t(image.size())));
  console().cartridge.release();
  EXPECT_FALSE(console().cartridge.isLoaded());
  EXPECT_EQ(console().cartridge.size(), 0u);
  EXPECT_EQ(console().cartridge.image(), nullptr);
  EXPECT_EQ(console().cartridge.info.digest, ZEROS_16K_DIGEST);
  EXPECT_EQ(console().cartridge.info.title, "TEST");

  console().memory.reset();
  console().cartridge.store();
  console().cartridge.storeBank(0);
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
      {"banked at 112 KB: its last bank high", CART_BANKED, 114688, {0, 0, 0, 0, 13, 14}},
      {"banked at 16 KB maps nothing", CART_BANKED, 0x4000, {0, 0, 0, 0, 0, 0}},
      {"large: bank 8 high, bank 0 low", CART_BANKED_LARGE, 0x24000, {1, 2, 0, 0, 17, 18}},
      {"large at 128 KB: seven banks after the fixed one", CART_BANKED_LARGE, 0x20000, {1, 2, 0, 0, 15, 16}},
      {"large 528 KB: the last bank high", CART_BANKED_LARGE, 0x84000, {1, 2, 0, 0, 65, 66}},
      {"banked 512 KB: the last bank high", CART_BANKED, 0x80000, {0, 0, 0, 0, 63, 64}},
      {"RAM banks", CART_BANKED_RAM_BANKS, 0x20000, {RAM, RAM, 0, 0, 15, 16}},
      {"plain 32 KB with RAM", CART_PLAIN_RAM, 0x8000, {RAM, RAM, 1, 2, 3, 4}},
      {"plain 48 KB leaves no room for RAM", CART_PLAIN_RAM, 0xC000, {0, 0, 0, 0, 0, 0}},
      {"ram: RAM low", CART_BANKED_RAM, 0x20000, {RAM, RAM, 0, 0, 15, 16}},
      {"low rom: bank 6 low", CART_BANKED_LOW_ROM, 0x20000, {13, 14, 0, 0, 15, 16}},
      {"low window", CART_LOW_WINDOW, 0x10000, {1, 2, 5, 6, 7, 8}},
      {"low window 16 KB pads with zeros", CART_LOW_WINDOW, 0x4000, {1, 2, 0, 0, 0, 0}},
      {"high select", CART_HIGH_SELECT, 0x20000, {14, 13, 16, 1, 2, 15}},
      {"high select at 120 KB maps nothing", CART_HIGH_SELECT, 122880, {0, 0, 0, 0, 0, 0}},
      {"unknown type maps nothing", 99, 0x20000, {0, 0, 0, 0, 0, 0}},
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
  // Address and value pairs, written in order. Some cases first move away from the initial bank so
  // that a return to it, or an ignored write, can be seen.
  std::vector<std::pair<uint16_t, uint8_t>> writes;
  int bank;  // the bank in the window afterwards; -1: nothing changed
};

// Start of the 16 KB window in which a type switches banks. The fallback of 0x8000 also covers
// types without a window, whose cases expect no change and never ask.
uint16_t windowOf(uint8_t type) {
  if (type == CART_LOW_WINDOW) return 0x4000;
  if (type == CART_HIGH_SELECT) return 0xA000;
  return 0x8000;
}

TEST_F(CartridgeTest, WritesSwitchBanksByTypeRule) {
  const SwitchCase cases[] = {
      {"banked: value selects", CART_BANKED, 10, {{0x8000, 3}}, 3},
      {"banked: anywhere in the window", CART_BANKED, 10, {{0xBFFF, 5}}, 5},
      {"banked: 9 of 10 banks", CART_BANKED, 10, {{0x8000, 9}}, 9},
      {"banked: 31 of 32 banks", CART_BANKED, 32, {{0x8000, 31}}, 31},
      {"RAM banks: bit 5 is not a ROM bank", CART_BANKED_RAM_BANKS, 8, {{0x8000, 0x23}}, 3},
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
      {"unknown type never switches", 99, 8, {{0x8000, 1}, {0xFF83, 0}}, -1},
  };
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.name);
    storeTyped(c.type, c.banks * Cartridge::BANK_SIZE);
    Layout expected = layout();
    uint8_t bankBefore = console().cartridge.currentBank();
    for (const auto& [address, value] : c.writes) console().cartridge.write(address, value);
    if (c.bank < 0) {
      EXPECT_EQ(console().cartridge.currentBank(), bankBefore);
    } else {
      int region = (windowOf(c.type) - 0x4000) / 0x2000;
      expected[region] = 2 * c.bank + 1;
      expected[region + 1] = 2 * c.bank + 2;
      EXPECT_EQ(console().cartridge.currentBank(), c.bank);
    }
    EXPECT_EQ(layout(), expected);
  }
}

TEST_F(CartridgeTest, StoreBankHonoursTheImageEnd) {
  // Eight and a half banks: bank 8 is half image, half padding.
  storeTyped(CART_BANKED, 8 * Cartridge::BANK_SIZE + 0x2000);
  console().cartridge.storeBank(8);
  EXPECT_EQ(console().cartridge.currentBank(), 8);
  EXPECT_EQ(layout(), (Layout{0, 0, 17, 0, 15, 16}));

  console().cartridge.storeBank(9);
  EXPECT_EQ(console().cartridge.currentBank(), 8);
  EXPECT_EQ(layout(), (Layout{0, 0, 17, 0, 15, 16}));

  // A type without a window has no bank to map.
  console().cartridge.info.type = CART_PLAIN;
  console().cartridge.storeBank(2);
  EXPECT_EQ(console().cartridge.currentBank(), 8);
  EXPECT_EQ(layout(), (Layout{0, 0, 17, 0, 15, 16}));
}

TEST_F(CartridgeTest, StoreLeavesTheCurrentBank) {
  storeTyped(CART_BANKED, 0x20000);
  console().cartridge.storeBank(4);
  console().memory.reset();
  console().cartridge.store();
  EXPECT_EQ(console().cartridge.currentBank(), 4);
}

TEST_F(CartridgeTest, PokeyRegistersReachThePokeyOnlyWhenFitted) {
  storeTyped(CART_PLAIN, 0xC000);
  console().pokey.reset();
  console().cartridge.write(0x4004, 0x37);
  EXPECT_EQ(console().pokey.state.audf[2], 0);

  // Through the bus, as the processor writes: the ROM byte stays.
  console().cartridge.setPokey(true);
  console().memory.write(0x4004, 0x37);
  EXPECT_EQ(console().pokey.state.audf[2], 0x37);
  EXPECT_EQ(console().memory.base()[0x4004], 1);
  console().pokey.reset();
}

TEST_F(CartridgeTest, WiredRamAt4000BehavesAsItsBoard) {
  // Mirror RAM: address line 8 is not wired, so 0x4023 and 0x4123 are one cell.
  storeTyped(CART_PLAIN_MIRROR_RAM, 0x8000);
  console().memory.write(0x4123, 0x5A);
  EXPECT_EQ(console().memory.read(0x4023), 0x5A);
  EXPECT_EQ(console().memory.read(0x4223), 0);

  // Halt-banked RAM is also written through the addresses 0x8000 above it;
  // the ROM there stays.
  storeTyped(CART_BANKED_HALT_RAM, 0x20000);
  console().memory.write(0xC123, 0x77);
  EXPECT_EQ(console().memory.read(0x4123), 0x77);
  EXPECT_EQ(console().memory.read(0xC123), 15);
  console().memory.write(0x4124, 0x78);
  EXPECT_EQ(console().memory.read(0x4124), 0x78);

  // RAM banks: bit 5 of a bank write; each bank keeps its bytes.
  storeTyped(CART_BANKED_RAM_BANKS, 0x20000);
  console().memory.write(0x4000, 1);
  console().memory.write(0x8000, 0x22);  // RAM bank 1, ROM bank 2
  EXPECT_EQ(console().memory.read(0x4000), 0);
  EXPECT_EQ(console().memory.read(0x8000), 5);
  console().memory.write(0x7FFF, 2);
  console().memory.write(0x8000, 0x03);  // RAM bank 0, ROM bank 3
  EXPECT_EQ(console().memory.read(0x4000), 1);
  EXPECT_EQ(console().memory.read(0x7FFF), 0);
  EXPECT_EQ(console().cartridge.currentRamBank(), 0);
  ASSERT_NE(console().cartridge.hiddenRamBank(), nullptr);
  EXPECT_EQ(console().cartridge.hiddenRamBank()[0x3FFF], 2);
}

TEST_F(CartridgeTest, BankSetsGiveMariaTheSecondImage) {
  // Two SuperGame images of eight banks, the processor's marked 1-16, Maria's 101-116.
  Bytes rom = markedRom(0x20000);
  for (uint32_t i = 0; i < 0x20000; ++i) rom.push_back(uint8_t(101 + i / 0x2000));
  Bytes image = test::makeA78(rom);
  image[0] = 3;
  image[53] = 0x20;  // bank sets
  image[54] = 0x02;  // SuperGame
  ASSERT_TRUE(console().cartridge.loadData(image.data(), uint32_t(image.size())))
      << console().cartridge.refusal();
  console().memory.reset();
  console().cartridge.store();
  console().memory.base()[0x1800] = 0x42;
  const Memory::GraphicsBus bus = console().memory.graphicsBus();
  EXPECT_EQ(console().memory.read(0xC000), 15);
  EXPECT_EQ(bus[0xC000], 115);
  EXPECT_EQ(bus[0x1800], 0x42) << "console RAM is the same for both";
  // One bank register switches both images.
  console().memory.write(0x8000, 2);
  EXPECT_EQ(console().memory.read(0x8000), 5);
  EXPECT_EQ(console().memory.graphicsBus()[0xA000], 106);
  // Without bank sets Maria reads what the processor reads.
  storeTyped(CART_BANKED, 0x20000);
  EXPECT_EQ(console().memory.graphicsBus()[0xC000], 15);
}

struct PokeyLocationCase {
  const char* name;
  uint8_t high, low;  // the header's type word
  uint16_t base;      // where the chip answers
  int chip;
  uint16_t notPokey;  // a neighbouring address that stays plain memory
};

TEST_F(CartridgeTest, PokeyAnswersWhereTheHeaderPutsIt) {
  const PokeyLocationCase cases[] = {
      {"0x4000, repeated through 0x7FFF", 0x00, 0x01, 0x7FF0, 0, 0x0450},
      {"0x0450", 0x00, 0x40, 0x0450, 0, 0x0460},
      {"0x0440 alone", 0x04, 0x00, 0x0440, 0, 0x0450},
      {"0x0800", 0x80, 0x02, 0x0800, 0, 0x0810},
      {"0x0440 beside 0x0450: the second chip", 0x04, 0x40, 0x0440, 1, 0x0430},
  };
  for (const PokeyLocationCase& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t size = (c.low & 0x02) ? 0x20000 : 0x8000;
    Bytes image = headered(size, 3, {{HIGH, c.high}, {LOW, c.low}});
    ASSERT_TRUE(console().cartridge.loadData(image.data(), uint32_t(image.size())))
        << console().cartridge.refusal();
    console().memory.reset();
    console().pokey.reset();
    console().cartridge.store();
    console().memory.write(uint16_t(c.base + 4), 0x37);  // AUDF3
    EXPECT_EQ(console().pokey.chips[c.chip].audf[2], 0x37);
    EXPECT_EQ(console().pokey.chips[1 - c.chip].audf[2], 0);
    // Reads are the chip's: a pot that never charges, RANDOM running.
    EXPECT_EQ(console().memory.read(c.base), 228);
    std::set<uint8_t> randoms;
    console().memory.write(uint16_t(c.base + 8), 0x00);  // AUDCTL: the 17-bit polynomial
    for (int i = 0; i < 8; ++i) {
      console().pokey.process(1);
      randoms.insert(console().memory.read(uint16_t(c.base + 0x0A)));
    }
    EXPECT_GT(randoms.size(), 4u);
    console().memory.write(c.notPokey, 0x5A);
    EXPECT_EQ(console().memory.read(c.notPokey), c.notPokey >= 0x4000 ? 0 : 0x5A);
  }
  console().pokey.reset();
}

}  // namespace
