// Bad files for every core reader, one row per case and reader: what the
// reader answers, the report it files, and that the running cartridge, the
// machine and the file itself are left as they were.
//
// Rows that the modules' own tests already hold are not repeated here:
// - cartridge: 128 and 129 bytes from a buffer (cartridge_test.cpp,
//   ImagesOfAHeaderOrLessAreRefused); a header promising more than follows,
//   from a buffer at the 16 KB boundary and from a file at 64 KB, a file over
//   the 8 MiB limit, a zip entry claiming a huge size, a folder
//   (FailedLoadKeepsTheRunningCartridge, HeaderPromisingMoreThanFollowsIsRefused);
//   the largest headered image and 8 MiB + 1 bytes from a buffer
//   (SizeLimitAdmitsTheLargestImageWithItsHeader); a zip whose only entry is a
//   folder (ZipWithoutAFileEntryIsRefusedNotLoadedAsItsOwnBytes);
// - boot ROM: 65535 and 65536 bytes, plain and zipped, and 1 MB
//   (bios_test.cpp, ImagesOf64KOrMoreAreRefused); a zip whose only entry is a
//   folder; a missing file;
// - save state: 0, 16444, 16446 (plain and zipped) and 40000 bytes
//   (savestate_test.cpp, RefusesWrongSizesWithoutTouchingTheMachine); 16445
//   bytes of garbage (RefusesOtherFilesAndNames); a state of another
//   cartridge (StateOfAnotherCartridgeFailsAfterTheReset); 32829 bytes for an
//   ordinary cartridge (CartridgeRamTravelsWithTypeThreeStates); a damaged zip
//   entry (DamagedZipEntryIsRefusedBeforeTheMachineIsTouched);
// - database: CRLF line ends, lines over 255 characters, negative and huge
//   numbers, a record cut short (database_test.cpp);
// - palette file: 767 and 0 bytes (tests/core/chips/region_test.cpp, PaletteFiles);
// - zip archives: every kind of damaged entry, each flipped bit of a saved
//   state, plain files probed quietly (archive_test.cpp).
#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Archive.h"
#include "Bios.h"
#include "Cartridge.h"
#include "Console.h"
#include "Cpu.h"
#include "Database.h"
#include "Memory.h"
#include "Region.h"
#include "SaveState.h"
#include "TestSupport.h"

namespace {

using test::Bytes;
using test::console;

constexpr uint32_t MIB = 1024 * 1024;
constexpr uint16_t MARK_ADDRESS = 0x2345;  // RAM that a reset clears

// Bytes of a fixed pseudo-random sequence: the same "random" file every run.
Bytes randomBytes(size_t size, uint32_t seed) {
  Bytes bytes(size);
  for (uint8_t& byte : bytes) byte = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
  return bytes;
}

// An archive of several entries, in order; an empty entry stores nothing.
Bytes zipOf(const test::TempDir& dir, const std::vector<std::pair<std::string, Bytes>>& entries) {
  const std::string path = dir.file("build.zip");
  zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
  EXPECT_NE(zip, nullptr);
  for (const auto& [name, bytes] : entries) {
    zip_fileinfo info{};
    EXPECT_EQ(zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                  bytes.empty() ? 0 : Z_DEFLATED, Z_DEFAULT_COMPRESSION),
              ZIP_OK);
    if (!bytes.empty()) {
      EXPECT_EQ(zipWriteInFileInZip(zip, bytes.data(), unsigned(bytes.size())), ZIP_OK);
    }
    zipCloseFileInZip(zip);
  }
  zipClose(zip, nullptr);
  Bytes archive = test::readFile(path);
  std::remove(path.c_str());
  return archive;
}

Bytes truncated(Bytes bytes) {
  bytes.resize(bytes.size() / 2);
  return bytes;
}

size_t centralRecord(const Bytes& zip) {
  for (size_t i = 0; i + 28 <= zip.size(); ++i)
    if (zip[i] == 'P' && zip[i + 1] == 'K' && zip[i + 2] == 1 && zip[i + 3] == 2) return i;
  ADD_FAILURE() << "no central directory";
  return 0;
}

// The archive with its first central directory record's uncompressed size
// set to 0xFFFFFFFF.
Bytes claimingHugeSize(Bytes zip) {
  size_t record = centralRecord(zip);
  for (int k = 0; k < 4; ++k) zip[record + 24 + k] = 0xFF;
  return zip;
}

// The first entry's field at offset in its local header (and 2 further in
// its directory record, where the same fields sit) set to value.
Bytes patchedEntry(Bytes zip, size_t offset, const Bytes& value) {
  size_t record = centralRecord(zip);
  std::copy(value.begin(), value.end(), zip.begin() + offset);
  std::copy(value.begin(), value.end(), zip.begin() + record + offset + 2);
  return zip;
}
Bytes withWrongCrc(const Bytes& zip) { return patchedEntry(zip, 14, {0x12, 0x34, 0x56, 0x78}); }
Bytes withBzip2Method(const Bytes& zip) { return patchedEntry(zip, 8, {12, 0}); }

// The running cartridge: 48 KB, headered, marked so its bytes are its own.
Bytes runningCartridge() {
  Bytes rom = test::makeRom(0xC000, 0xC000, {0x4C, 0x00, 0xC0});  // JMP $C000
  rom[0x10] = 0x5A;
  test::HeaderFields fields;
  fields.title = "Running";
  fields.region = 1;
  return test::makeA78(rom, fields);
}

enum class Reader { CartridgeFile, CartridgeData, Bios, SaveState, Database };

// The source each reader files its reports under (the archive module files
// its own whenever a plain file is asked whether it is a zip archive).
const char* sourceOf(Reader reader) {
  switch (reader) {
    case Reader::CartridgeFile:
    case Reader::CartridgeData: return "Cartridge";
    case Reader::Bios: return "Bios";
    case Reader::SaveState: return "Korvaxeon";
    case Reader::Database: return "Database";
  }
  return "";
}

std::vector<std::string> errorsFrom(const test::LogCapture& log, const std::string& source) {
  std::vector<std::string> messages;
  for (const test::LogReport& report : log.reports())
    if (report.level == Log::Level::Error && report.source == source) messages.push_back(report.message);
  return messages;
}

const char* readerName(Reader reader) {
  switch (reader) {
    case Reader::CartridgeFile: return "Cartridge::loadFile";
    case Reader::CartridgeData: return "Cartridge::loadData";
    case Reader::Bios: return "Bios::load";
    case Reader::SaveState: return "SaveState::load";
    case Reader::Database: return "Database::load";
  }
  return "";
}

struct Fixture;

struct BadInput {
  const char* what;
  Reader reader;
  std::function<Bytes(Fixture&)> content;
  bool loads;                                                // the reader's answer
  std::string error;                                         // its first error report; empty: none from it
  std::function<void(const Bytes& content)> then = nullptr;  // what holds afterwards
};

struct Fixture {
  test::TempDir dir;
  Bytes running = runningCartridge();
  CartridgeInfo runningInfo;

  // A state of the running cartridge, as the save writes it (zipped).
  Bytes savedState() {
    const std::string path = dir.file("made.sta");
    EXPECT_TRUE(SaveState::save(console(), path));
    Bytes state = test::readFile(path);
    std::remove(path.c_str());
    return state;
  }
  Bytes plainState() {
    const std::string path = dir.file("made.sta");
    EXPECT_TRUE(SaveState::save(console(), path));
    Bytes image(Archive::uncompressedSize(path));
    EXPECT_TRUE(Archive::decompress(path, image.data(), uint32_t(image.size())));
    std::remove(path.c_str());
    return image;
  }
};

// The loaded image is these bytes, whole.
std::function<void(const Bytes&)> imageIs(uint32_t offset = 0) {
  return [offset](const Bytes& content) {
    ASSERT_EQ(console().cartridge.size(), content.size() - offset);
    EXPECT_EQ(std::memcmp(console().cartridge.image(), content.data() + offset, console().cartridge.size()),
              0);
  };
}

// The boot ROM held is these bytes, mapped to end at 0xFFFF; fewer than four
// bytes make no block the bus maps, so the top of memory stays as it was.
std::function<void(const Bytes&)> biosIs() {
  return [](const Bytes& content) {
    EXPECT_TRUE(console().bios.isLoaded());
    EXPECT_EQ(console().bios.size(), content.size());
    console().memory.reset();
    console().bios.enabled = true;
    console().bios.store();
    console().bios.enabled = false;
    if (content.size() < 4) {
      EXPECT_EQ(console().memory.base()[0xFFFF], 0);
    } else if (content.size() % 4 == 0) {
      EXPECT_EQ(console().memory.base()[0xFFFF], content.back());
    }
  };
}

std::function<void(const Bytes&)> propertiesUnchanged(const CartridgeInfo& before) {
  return [before](const Bytes&) {
    EXPECT_EQ(console().cartridge.info.title, before.title);
    EXPECT_EQ(console().cartridge.info.type, before.type);
    EXPECT_EQ(console().cartridge.info.pokey, before.pokey);
    EXPECT_EQ(console().cartridge.info.controller1, before.controller1);
    EXPECT_EQ(console().cartridge.info.region, before.region);
    EXPECT_EQ(console().cartridge.info.flags, before.flags);
  };
}

class BadInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console().bios.release();
    console().bios.enabled = false;
    holdRunning();
    f.runningInfo = console().cartridge.info;
    console().database.setPath(f.dir.file("korvaxeon.dat"));
  }
  void TearDown() override {
    console().database.setPath(Database::DEFAULT_PATH);
    console().bios.release();
    console().bios.enabled = false;
  }

  void holdRunning() {
    ASSERT_TRUE(console().cartridge.loadData(f.running.data(), uint32_t(f.running.size())));
    console().cartridge.info.file_name = "running.a78";
    console().reset();
  }

  void markMachine() {
    console().cpu.registers.a = 0x99;
    console().memory.base()[MARK_ADDRESS] = 0x77;
  }
  bool machineMarked() {
    return console().cpu.registers.a == 0x99 && console().memory.base()[MARK_ADDRESS] == 0x77;
  }

  bool read(Reader reader, const std::string& path, const Bytes& content) {
    switch (reader) {
      case Reader::CartridgeFile: return console().cartridge.loadFile(path);
      case Reader::CartridgeData:
        return console().cartridge.loadData(content.empty() ? nullptr : content.data(),
                                            uint32_t(content.size()));
      case Reader::Bios: return console().bios.load(path);
      case Reader::SaveState: return SaveState::load(console(), path);
      case Reader::Database: return console().database.load(f.runningInfo.digest);
    }
    return false;
  }

  // The running cartridge is held, whole, with its properties.
  void expectRunningCartridge() {
    ASSERT_TRUE(console().cartridge.isLoaded());
    ASSERT_EQ(console().cartridge.size(), f.running.size() - 128);
    EXPECT_EQ(std::memcmp(console().cartridge.image(), f.running.data() + 128, console().cartridge.size()),
              0);
    EXPECT_EQ(console().cartridge.info.digest, f.runningInfo.digest);
    EXPECT_EQ(console().cartridge.info.title, f.runningInfo.title);
    EXPECT_EQ(console().cartridge.info.file_name, f.runningInfo.file_name);
    EXPECT_EQ(console().cartridge.info.region, f.runningInfo.region);
  }

  void run(const std::vector<BadInput>& rows) {
    for (const BadInput& row : rows) {
      SCOPED_TRACE(std::string(readerName(row.reader)) + ": " + row.what);
      holdRunning();
      // A boot ROM held before: a new load releases it first, whatever follows.
      test::writeFile(f.dir.file("previous.rom"), Bytes(4096, 0x5B));
      ASSERT_TRUE(console().bios.load(f.dir.file("previous.rom")));
      markMachine();
      const Bytes content = row.content(f);
      const std::string path = f.dir.file(row.reader == Reader::Database ? "korvaxeon.dat" : "input");
      test::writeFile(path, content);

      test::LogCapture log;
      EXPECT_EQ(read(row.reader, path, content), row.loads);
      const std::vector<std::string> errors = errorsFrom(log, sourceOf(row.reader));
      if (row.error.empty()) {
        EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
      } else {
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.front(), row.error);
      }
      EXPECT_EQ(test::readFile(path), content) << "a reader never changes its file";

      // Every failure here comes before a state is known to be one: the
      // machine is untouched, and so is the cartridge unless it was replaced.
      if (!row.loads) {
        EXPECT_TRUE(machineMarked()) << "the machine is untouched";
        expectRunningCartridge();
        if (row.reader == Reader::Bios) {
          EXPECT_FALSE(console().bios.isLoaded()) << "a failed read holds no boot ROM";
        }
      }
      if (row.then) row.then(content);
    }
  }

  Fixture f;
};

const std::string INVALID_CARTRIDGE = "Cartridge data is invalid.";
const std::string INVALID_STATE_SIZE = "Save state file has an invalid size.";
const std::string READ_CARTRIDGE = "Failed to read the cartridge data.";
const std::string READ_BIOS = "Failed to read the bios data.";
const std::string READ_STATE = "Failed to read the file data.";

TEST_F(BadInputTest, CartridgeFiles) {
  run({
      {"empty file", Reader::CartridgeFile, [](Fixture&) { return Bytes(); }, false, INVALID_CARTRIDGE},
      {"one byte", Reader::CartridgeFile, [](Fixture&) { return Bytes(1, 0xEA); }, false, INVALID_CARTRIDGE},
      {"128 bytes: a header and nothing behind it", Reader::CartridgeFile,
       [](Fixture&) { return test::makeHeader({}); }, false, INVALID_CARTRIDGE},
      {"129 bytes without a header", Reader::CartridgeFile, [](Fixture&) { return Bytes(129, 0x11); }, true,
       "", imageIs()},
      {"16 KB", Reader::CartridgeFile, [](Fixture&) { return randomBytes(16384, 1); }, true, "", imageIs()},
      {"16 KB and one byte: the last bank is padded, not read past", Reader::CartridgeFile,
       [](Fixture&) { return randomBytes(16385, 2); }, true, "", imageIs()},
      {"64 KB", Reader::CartridgeFile, [](Fixture&) { return randomBytes(65536, 3); }, true, "", imageIs()},
      {"64 KB and one byte", Reader::CartridgeFile, [](Fixture&) { return randomBytes(65537, 4); }, true, "",
       imageIs()},
      {"8 MiB without a header: the largest image", Reader::CartridgeFile,
       [](Fixture&) { return Bytes(8 * MIB, 0x42); }, true, "", imageIs()},
      {"8 MiB and one byte without a header", Reader::CartridgeFile,
       [](Fixture&) { return Bytes(8 * MIB + 1, 0x42); }, false, INVALID_CARTRIDGE},
      {"random bytes: without the header's text any bytes are a headerless image", Reader::CartridgeFile,
       [](Fixture&) { return randomBytes(4096, 5); }, true, "", imageIs()},
      {"random bytes behind a header: its size promises more than follows", Reader::CartridgeFile,
       [](Fixture&) {
         Bytes bytes = randomBytes(4096, 6);
         const Bytes header = test::makeHeader({});
         std::copy(header.begin() + 1, header.begin() + 10, bytes.begin() + 1);
         bytes[49] |= 0x01;  // at least 16 MB promised
         return bytes;
       },
       false, INVALID_CARTRIDGE},
      {"a truncated zip is a damaged archive, not a headerless image", Reader::CartridgeFile,
       [](Fixture& f) {
         return truncated(zipOf(f.dir, {{"game.a78", test::makeA78(randomBytes(8192, 7))}}));
       },
       false, READ_CARTRIDGE},
      {"a zip with a folder entry first: the file after it loads", Reader::CartridgeFile,
       [](Fixture& f) {
         return zipOf(f.dir, {{"games/", {}}, {"games/game.a78", test::makeA78(Bytes(4096, 1))}});
       },
       true, "", [](const Bytes&) { EXPECT_EQ(console().cartridge.size(), 4096u); }},
      {"a zip entry failing its CRC check", Reader::CartridgeFile,
       [](Fixture& f) {
         return withWrongCrc(zipOf(f.dir, {{"game.a78", randomBytes(8192, 11)}}));
       },
       false, READ_CARTRIDGE},
      {"a zip entry compressed with bzip2: its compressed bytes never load", Reader::CartridgeFile,
       [](Fixture& f) {
         return withBzip2Method(zipOf(f.dir, {{"game.a78", randomBytes(8192, 12)}}));
       },
       false, READ_CARTRIDGE},
  });
}

TEST_F(BadInputTest, CartridgeBuffers) {
  run({
      {"no bytes", Reader::CartridgeData, [](Fixture&) { return Bytes(); }, false, INVALID_CARTRIDGE},
      {"one byte", Reader::CartridgeData, [](Fixture&) { return Bytes(1, 0); }, false, INVALID_CARTRIDGE},
      {"a header and one ROM byte: it never reaches the reset vector", Reader::CartridgeData,
       [](Fixture&) { return test::makeA78(Bytes(1, 0x33)); }, false, INVALID_CARTRIDGE},
      {"a header and three ROM bytes", Reader::CartridgeData,
       [](Fixture&) { return test::makeA78(Bytes(3, 0x33)); }, false, INVALID_CARTRIDGE},
      {"a header and the four bytes of the vectors", Reader::CartridgeData,
       [](Fixture&) { return test::makeA78(Bytes(4, 0xF0)); }, true, "", imageIs(128)},
      {"a header promising 64 KB, 64 KB less one byte behind it", Reader::CartridgeData,
       [](Fixture&) {
         test::HeaderFields fields;
         fields.romSize = 65536;
         Bytes image = test::makeHeader(fields);
         image.resize(128 + 65535, 0x24);
         return image;
       },
       false, INVALID_CARTRIDGE},
      {"a header promising 8 MiB and one byte", Reader::CartridgeData,
       [](Fixture&) {
         test::HeaderFields fields;
         fields.romSize = 8 * MIB + 1;
         Bytes image = test::makeHeader(fields);
         image.resize(128 + 8 * MIB + 1, 0);
         return image;
       },
       false, INVALID_CARTRIDGE},
  });
}

TEST_F(BadInputTest, BootRoms) {
  run({
      // The boot ROM is never validated: any bytes are accepted.
      {"empty file", Reader::Bios, [](Fixture&) { return Bytes(); }, true, "", biosIs()},
      {"one byte", Reader::Bios, [](Fixture&) { return Bytes(1, 0x5B); }, true, "", biosIs()},
      {"16 KB", Reader::Bios, [](Fixture&) { return randomBytes(16384, 8); }, true, "", biosIs()},
      {"a truncated zip is a damaged archive, not the image", Reader::Bios,
       [](Fixture& f) {
         return truncated(zipOf(f.dir, {{"7800.rom", randomBytes(4096, 9)}}));
       },
       false, READ_BIOS},
      {"a zip with a folder entry first: the file after it loads", Reader::Bios,
       [](Fixture& f) {
         return zipOf(f.dir, {{"bios/", {}}, {"bios/7800.rom", Bytes(4096, 0x5B)}});
       },
       true, "", [](const Bytes&) { EXPECT_EQ(console().bios.size(), 4096); }},
      {"a zip entry failing its CRC check", Reader::Bios,
       [](Fixture& f) {
         return withWrongCrc(zipOf(f.dir, {{"7800.rom", randomBytes(4096, 13)}}));
       },
       false, READ_BIOS},
      {"a zip whose entry claims a huge size", Reader::Bios,
       [](Fixture& f) {
         return claimingHugeSize(zipOf(f.dir, {{"7800.rom", Bytes(4096, 0x5B)}}));
       },
       false, READ_BIOS},
  });
}

TEST_F(BadInputTest, SaveStates) {
  run({
      {"one byte", Reader::SaveState, [](Fixture&) { return Bytes(1, 'K'); }, false, INVALID_STATE_SIZE},
      {"a truncated zip is a damaged archive", Reader::SaveState,
       [](Fixture& f) { return truncated(f.savedState()); }, false, READ_STATE},
      {"a zip entry failing its CRC check", Reader::SaveState,
       [](Fixture& f) { return withWrongCrc(f.savedState()); }, false, READ_STATE},
      {"a zip whose entry claims a huge size", Reader::SaveState,
       [](Fixture& f) { return claimingHugeSize(f.savedState()); }, false, INVALID_STATE_SIZE},
      {"a zip with a folder entry first: the state after it loads", Reader::SaveState,
       [](Fixture& f) {
         return zipOf(f.dir, {{"saves/", {}}, {"Save.sav", f.plainState()}});
       },
       true, ""},
  });
}

// A FIFO would block the open for good (until a writer came), a device would
// never end: each reader refuses both at once with its usual report.
TEST_F(BadInputTest, WhatIsNoRegularFileIsRefusedWithoutBlocking) {
  const std::string fifo = f.dir.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const std::string folder = f.dir.file("folder.a78");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  const struct {
    Reader reader;
    std::string openFailed;  // the report's start; the name and " for reading." follow
  } readers[] = {
      {Reader::CartridgeFile, "Failed to open the cartridge file "},
      {Reader::Bios, "Failed to open the bios file "},
      {Reader::SaveState, "Failed to open the file "},
      {Reader::Database, ""},
  };
  for (const std::string& path : {fifo, folder, std::string("/dev/zero")}) {
    for (const auto& c : readers) {
      SCOPED_TRACE(std::string(readerName(c.reader)) + ": " + path);
      holdRunning();
      markMachine();
      if (c.reader == Reader::Database) console().database.setPath(path);
      test::LogCapture log;
      EXPECT_FALSE(read(c.reader, path, {}));
      const std::vector<std::string> errors = errorsFrom(log, sourceOf(c.reader));
      if (c.openFailed.empty()) {
        EXPECT_TRUE(errors.empty());
      } else {
        EXPECT_EQ(errors, std::vector<std::string>{c.openFailed + path + " for reading."});
      }
      EXPECT_TRUE(machineMarked());
      expectRunningCartridge();
    }
    test::LogCapture log;
    EXPECT_FALSE(console().region.loadPaletteFile(path));
    EXPECT_TRUE(log.hasError("Failed to open the palette file " + path + " for reading.", "Palette"));
  }
}

TEST_F(BadInputTest, DatabaseFiles) {
  const CartridgeInfo before = console().cartridge.info;
  const std::string digest = before.digest;
  auto record = [](const std::string& digestLine, const std::string& title, const std::string& end) {
    return "[" + digestLine + "]" + end + "title=" + title + end + "type=5" + end + "pokey=true" + end +
           "controller1=2" + end + "controller2=2" + end + "region=0" + end + "flags=1" + end;
  };
  auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
  run({
      {"empty file: no record, nothing changes", Reader::Database, [](Fixture&) { return Bytes(); }, true, "",
       propertiesUnchanged(before)},
      {"random bytes: no record, nothing changes", Reader::Database,
       [](Fixture&) { return randomBytes(4096, 10); }, true, "", propertiesUnchanged(before)},
      {"a NUL in the digest line: the line ends there and never matches", Reader::Database,
       [=](Fixture&) {
         Bytes bytes = text(record(digest, "Found", "\n"));
         bytes[10] = 0;
         return bytes;
       },
       true, "", propertiesUnchanged(before)},
      {"a NUL in the title: the title ends there, the next lines are whole", Reader::Database,
       [=](Fixture&) {
         Bytes bytes = text(record(digest, "Cut here", "\n"));
         bytes[34 + 1 + 9] = 0;  // after "title=Cut"
         return bytes;
       },
       true, "",
       [](const Bytes&) {
         EXPECT_EQ(console().cartridge.info.title, "Cut");
         EXPECT_EQ(console().cartridge.info.type, 5);
         EXPECT_EQ(console().cartridge.info.flags, 1u);
       }},
      {"CR-only line ends: the record is one line, and no property lines follow it", Reader::Database,
       [=](Fixture&) { return text(record(digest, "Mac", "\r")); }, true, "", propertiesUnchanged(before)},
  });
}

}  // namespace
