#include "Archive.h"

#include <gtest/gtest.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"

namespace {

using FileIo::ReadResult;
using test::Bytes;
using test::console;

// Writes an archive with several entries, in order, deflated or stored.
void writeZipEntries(const std::string& path, const std::vector<std::pair<std::string, Bytes>>& entries,
                     int method = Z_DEFLATED) {
  zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zip, nullptr);
  for (const auto& [name, content] : entries) {
    zip_fileinfo info{};
    ASSERT_EQ(zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                  Z_DEFAULT_COMPRESSION),
              ZIP_OK);
    if (!content.empty()) zipWriteInFileInZip(zip, content.data(), unsigned(content.size()));
    zipCloseFileInZip(zip);
  }
  zipClose(zip, nullptr);
}

// Bytes that deflate poorly, so that the archive is not trivially small.
Bytes noise(uint32_t size) {
  Bytes bytes(size);
  // The seed must not be zero: shifts and XORs of zero stay zero, and the noise would be a run of
  // equal bytes.
  uint32_t x = 0x12345678;
  for (uint8_t& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = uint8_t(x);
  }
  return bytes;
}

// Keeps only error reports filed by Archive, in filing order, so messages of other modules or
// levels cannot upset the exact comparisons.
std::vector<std::string> archiveErrors(const test::LogCapture& log) {
  std::vector<std::string> result;
  for (const test::LogReport& report : log.reports())
    if (report.level == Log::Level::Error && report.source == "Archive") result.push_back(report.message);
  return result;
}

// Offset of a zip's first central directory record.
size_t centralRecord(const Bytes& zip) {
  // Local entry headers start with PK 3 4, so the search passes over them to the PK 1 2 of the
  // directory. The bound keeps all four reads inside the buffer, even for a file shorter than
  // that.
  for (size_t i = 0; i + 4 <= zip.size(); ++i)
    if (zip[i] == 'P' && zip[i + 1] == 'K' && zip[i + 2] == 1 && zip[i + 3] == 2) return i;
  // A non-fatal failure is used because the ASSERT macros cannot return from a function that has a
  // result.
  ADD_FAILURE() << "no central directory";
  return 0;
}

class ArchiveTest : public ::testing::Test {
 protected:
  // A one-entry archive whose directory record is damaged by patch(zip, record).
  std::string damagedArchive(const std::string& file, void (*patch)(Bytes& zip, size_t record)) {
    std::string name = dir.file(file);
    test::writeZip(name, "data.bin", Bytes(100, 1));
    Bytes zip = test::readFile(name);
    // The patch touches the directory record and not the end record, which is why minizip can
    // still open the file.
    patch(zip, centralRecord(zip));
    test::writeFile(name, zip);
    return name;
  }

  // The archive opens, but its directory holds no readable first entry.
  std::string noFirstEntry() {
    // Spoils the last signature byte, so the record is no longer recognised; minizip answers with
    // UNZ_BADZIPFILE, the -103 expected below.
    return damagedArchive("nofirst.zip", [](Bytes& zip, size_t record) { zip[record + 3] = 9; });
  }

  test::TempDir dir;
};

TEST_F(ArchiveTest, CompressedBytesComeBackWhole) {
  Bytes data = noise(100000);
  // Zeros after the noise give one stream both a part that hardly shrinks and a part that shrinks
  // a lot.
  data.insert(data.end(), 50000, 0);
  std::string name = dir.file("state.zip");
  ASSERT_TRUE(Archive::compress(name, "state.sta", data.data(), uint32_t(data.size())));
  ASSERT_EQ(Archive::uncompressedSize(name), data.size());
  // The 0xEE fill exposes bytes that decompress fails to write; in a zeroed buffer a missing tail
  // of zeros would go unnoticed.
  Bytes back(data.size(), 0xEE);
  ASSERT_TRUE(Archive::decompress(name, back.data(), uint32_t(back.size())));
  EXPECT_EQ(back, data);
}

TEST_F(ArchiveTest, CompressWritesOneDeflatedEntryAndTheSameBytesEachTime) {
  std::string name = dir.file("state.zip");
  // The path already holds two entries, so a compress that appended instead of replacing would
  // show an entry count of 3.
  writeZipEntries(name, {{"old1.bin", Bytes(10, 1)}, {"old2.bin", Bytes(10, 2)}});
  Bytes data(4096, 0x5A);
  ASSERT_TRUE(Archive::compress(name, "new.sta", data.data(), uint32_t(data.size())));
  Bytes first = test::readFile(name);

  unzFile zip = unzOpen(name.c_str());
  ASSERT_NE(zip, nullptr);
  unz_global_info global;
  ASSERT_EQ(unzGetGlobalInfo(zip, &global), UNZ_OK);
  EXPECT_EQ(global.number_entry, 1u);
  ASSERT_EQ(unzGoToFirstFile(zip), UNZ_OK);
  unz_file_info info;
  char entry[256];
  ASSERT_EQ(unzGetCurrentFileInfo(zip, &info, entry, sizeof entry, nullptr, 0, nullptr, 0), UNZ_OK);
  EXPECT_STREQ(entry, "new.sta");
  EXPECT_EQ(info.compression_method, unsigned(Z_DEFLATED));
  EXPECT_LT(info.compressed_size, info.uncompressed_size);
  // The reader is closed before the same path is written again.
  unzClose(zip);

  // No clock goes into the archive: the same data gives the same file.
  ASSERT_TRUE(Archive::compress(name, "new.sta", data.data(), uint32_t(data.size())));
  EXPECT_EQ(test::readFile(name), first);
}

TEST_F(ArchiveTest, FirstEntryIsUsedWhateverItsName) {
  std::string name = dir.file("two.zip");
  // The entries differ in both size and fill, so picking the wrong one fails the size check as
  // well as the content check.
  writeZipEntries(name, {{"readme.txt", Bytes(300, 'r')}, {"game.a78", Bytes(5000, 'g')}});
  EXPECT_EQ(Archive::uncompressedSize(name), 300u);
  Bytes back(300);
  ASSERT_TRUE(Archive::decompress(name, back.data(), 300));
  EXPECT_EQ(back, Bytes(300, 'r'));
}

TEST_F(ArchiveTest, ReadsTakeTheFirstEntryThatIsAFileWithBytes) {
  const Bytes game(5000, 'g');
  const Bytes readme(300, 'r');
  const struct Case {
    const char* what;
    std::vector<std::pair<std::string, Bytes>> entries;
    Archive::EntryNames names;
    Bytes expected;  // empty: the read fails
  } cases[] = {
      {"a folder first", {{"folder/", {}}, {"folder/game.a78", game}}, "", game},
      {"an empty file first", {{"empty.a78", {}}, {"game.bin", game}}, "", game},
      {"only a folder and an empty file", {{"folder/", {}}, {"folder/empty.a78", {}}}, "", {}},
      {"by name: the first whose name holds one, letter case ignored",
       {{"readme.txt", readme}, {"Game.A78", game}},
       "a78.bin",
       game},
      {"by name: anywhere in the name", {{"cabin.txt", readme}, {"game.a78", game}}, "a78.bin", readme},
      {"by name: a folder named like one holds no cartridge itself",
       {{"bin/", {}}, {"bin/x.a78", game}},
       "a78.bin",
       game},
      {"by name: none matches", {{"readme.txt", readme}}, "a78.bin", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string name = dir.file("entries.zip");
    writeZipEntries(name, c.entries);
    test::LogCapture log;
    Bytes out{1};
    ReadResult result = Archive::readFileOrEntry(name, 1 << 20, out, c.names, &console().log);
    EXPECT_EQ(result, c.expected.empty() ? ReadResult::Failed : ReadResult::Ok);
    EXPECT_EQ(out, c.expected) << "never the archive's own bytes";
    if (c.expected.empty()) {
      EXPECT_EQ(archiveErrors(log),
                std::vector<std::string>{"The zip file " + name + " holds no file to read."});
    }
  }
}

// A one-entry archive of 64 bytes of noise, stored or deflated, damaged by
// patching a field of its entry in both the local header and the directory.
struct Damage {
  const char* what;
  int method;
  size_t localOffset;  // the field's offset in the local header; the directory's is 2 further
  std::vector<uint8_t> value;
  std::string error;  // the first report; "{}" stands for the archive's name
};

std::string withName(std::string text, const std::string& name) {
  size_t at = text.find("{}");
  return at == std::string::npos ? text : text.replace(at, 2, name);
}

TEST_F(ArchiveTest, DamagedOrUnreadableEntriesAreRefused) {
  constexpr size_t FLAG = 6, METHOD = 8, CRC = 14, UNCOMPRESSED_SIZE = 22;
  const Damage cases[] = {
      {"a wrong CRC, deflated",
       Z_DEFLATED,
       CRC,
       {0x12, 0x34, 0x56, 0x78},
       "The entry data.bin of the zip file {} fails its CRC check."},
      {"a wrong CRC, stored",
       0,
       CRC,
       {0x12, 0x34, 0x56, 0x78},
       "The entry data.bin of the zip file {} fails its CRC check."},
      {"bzip2, which would hand out compressed bytes",
       Z_DEFLATED,
       METHOD,
       {12, 0},
       "The entry data.bin of the zip file {} uses compression method 12, which cannot be read."},
      {"lzma",
       0,
       METHOD,
       {14, 0},
       "The entry data.bin of the zip file {} uses compression method 14, which cannot be read."},
      {"encrypted", 0, FLAG, {1, 0}, "The entry data.bin of the zip file {} is encrypted."},
      {"declaring more bytes than it inflates to",
       Z_DEFLATED,
       UNCOMPRESSED_SIZE,
       {65, 0, 0, 0},
       "Failed to read first file data within the zip file {}."},
      {"stored, declaring more bytes than it holds",
       0,
       UNCOMPRESSED_SIZE,
       {65, 0, 0, 0},
       "Failed to read first file data within the zip file {}."},
  };
  const Bytes content = noise(64);
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.what);
    std::string name = dir.file("damaged.zip");
    writeZipEntries(name, {{"data.bin", content}}, c.method);
    Bytes zip = test::readFile(name);
    size_t record = centralRecord(zip);
    std::copy(c.value.begin(), c.value.end(), zip.begin() + c.localOffset);
    std::copy(c.value.begin(), c.value.end(), zip.begin() + record + c.localOffset + 2);
    test::writeFile(name, zip);

    test::LogCapture log;
    Bytes out;
    EXPECT_EQ(Archive::readFileOrEntry(name, 1 << 20, out, Archive::EntryNames(), &console().log),
              ReadResult::Failed);
    EXPECT_TRUE(out.empty());
    ASSERT_FALSE(archiveErrors(log).empty());
    EXPECT_EQ(archiveErrors(log)[0], withName(c.error, name));
    Bytes buffer(64);
    EXPECT_FALSE(Archive::decompress(name, buffer.data(), uint32_t(buffer.size())));
  }
}

// No single flipped bit anywhere in a saved archive makes it load other
// bytes than were saved: each read gives the saved bytes whole or fails.
TEST_F(ArchiveTest, NoFlippedBitLoadsOtherBytes) {
  const Bytes content = noise(64);
  std::string saved = dir.file("saved.zip");
  ASSERT_TRUE(Archive::compress(saved, "Save.sav", content.data(), uint32_t(content.size())));
  const Bytes zip = test::readFile(saved);
  std::string name = dir.file("flipped.zip");
  int loaded = 0;
  for (size_t bit = 0; bit < zip.size() * 8; ++bit) {
    Bytes flipped = zip;
    flipped[bit / 8] ^= uint8_t(1 << (bit % 8));
    std::remove(name.c_str());  // a new file each time: rewriting one in place waits for the disk
    test::writeFile(name, flipped);
    Bytes out;
    if (Archive::readEntry(name, 1 << 20, out) != ReadResult::Ok) continue;
    ++loaded;
    ASSERT_EQ(out, content) << "bit " << bit;
  }
  EXPECT_GT(loaded, 0) << "flips in the dates and the comment do not matter";
}

TEST_F(ArchiveTest, PlainFilesAreProbedQuietlyAndDamagedArchivesAreNotTakenForThem) {
  std::string plain = dir.file("game.a78");
  const Bytes image = noise(4096);
  test::writeFile(plain, image);
  std::string truncated = dir.file("truncated.zip");
  test::writeZip(truncated, "game.a78", noise(4096));
  Bytes zip = test::readFile(truncated);
  zip.resize(zip.size() / 2);
  test::writeFile(truncated, zip);

  test::LogCapture log;
  Bytes out;
  EXPECT_EQ(Archive::readFileOrEntry(plain, 1 << 20, out, Archive::EntryNames(), &console().log),
            ReadResult::Ok);
  EXPECT_EQ(out, image);
  EXPECT_TRUE(log.errors().empty()) << "a plain cartridge is no damaged zip";

  const struct {
    std::string name;
    bool plainAllowed;
  } refused[] = {{truncated, true}, {truncated, false}, {plain, false}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    log.clear();
    ReadResult result =
        c.plainAllowed ? Archive::readFileOrEntry(c.name, 1 << 20, out, Archive::EntryNames(), &console().log)
                       : Archive::readEntry(c.name, 1 << 20, out, Archive::EntryNames(), &console().log);
    EXPECT_EQ(result, ReadResult::Failed);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(archiveErrors(log),
              std::vector<std::string>{"Filename " + c.name + " is not a valid zip file."});
  }
}

TEST_F(ArchiveTest, ReadsRefuseWhatIsNoRegularFileOrPassesTheLimit) {
  ASSERT_EQ(mkfifo(dir.file("fifo.zip").c_str(), 0644), 0);  // would wait for a writer forever
  test::writeZip(dir.file("big.zip"), "big.bin", Bytes(5000, 1));
  test::writeFile(dir.file("big.bin"), Bytes(5000, 1));
  const struct {
    std::string name;
    ReadResult expected;
  } cases[] = {
      {dir.file("fifo.zip"), ReadResult::NotRegular}, {dir.path(), ReadResult::NotRegular},
      {dir.file("missing.zip"), ReadResult::Missing}, {dir.file("big.zip"), ReadResult::TooLarge},
      {dir.file("big.bin"), ReadResult::TooLarge},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes out{1};
    EXPECT_EQ(Archive::readFileOrEntry(c.name, 4999, out), c.expected);
    EXPECT_TRUE(out.empty());
  }
  Bytes out;
  EXPECT_EQ(Archive::readFileOrEntry(dir.file("big.zip"), 5000, out), ReadResult::Ok);
  EXPECT_EQ(out, Bytes(5000, 1));
}

TEST_F(ArchiveTest, DecompressNeedsExactlyTheSizeAsked) {
  std::string name = dir.file("data.zip");
  test::writeZip(name, "data.bin", noise(1000));
  Bytes buffer(2000);
  EXPECT_TRUE(Archive::decompress(name, buffer.data(), 999));  // fewer: the first 999 bytes

  test::LogCapture log;
  EXPECT_FALSE(Archive::decompress(name, buffer.data(), 1001, &console().log));
  EXPECT_EQ(archiveErrors(log),
            (std::vector<std::string>{"Failed to read first file data within the zip file " + name + ".",
                                      "Result: 1000"}));
}

TEST_F(ArchiveTest, SizeQueryFailuresReportAndGiveZero) {
  std::string plain = dir.file("plain.bin");
  test::writeFile(plain, Bytes(500, 3));
  std::string missing = dir.file("missing.zip");
  std::string broken = noFirstEntry();
  const struct {
    std::string name;
    std::vector<std::string> errors;
  } cases[] = {
      {"", {"Zip filename is invalid."}},
      {plain, {"Filename " + plain + " is not a valid zip file."}},
      {missing, {"Filename " + missing + " is not a valid zip file."}},
      {broken, {"Failed to find the first file within the zip file " + broken + ".", "Result: -103"}},
  };
  for (const auto& c : cases) {
    test::LogCapture log;
    EXPECT_EQ(Archive::uncompressedSize(c.name, &console().log), 0u) << c.name;
    EXPECT_EQ(archiveErrors(log), c.errors) << c.name;
  }
}

TEST_F(ArchiveTest, DecompressFailuresReport) {
  std::string plain = dir.file("plain.bin");
  test::writeFile(plain, Bytes(500, 3));
  std::string broken = noFirstEntry();
  // The entry is found but names a method the reader does not know.
  std::string odd = damagedArchive("odd.zip", [](Bytes& zip, size_t record) {
    zip[record + 10] = 99;  // compression method
    zip[record + 11] = 0;
  });

  uint8_t buffer[100];
  const struct {
    std::string name;
    uint8_t* buffer;
    std::vector<std::string> errors;
  } cases[] = {
      {"", buffer, {"Zip filename is invalid."}},
      {odd, nullptr, {"Data parameter is invalid."}},
      {plain, buffer, {"Filename " + plain + " is not a valid zip file."}},
      {broken, buffer, {"Failed to find the first file within the zip file " + broken + ".", "Result: -103"}},
      {odd,
       buffer,
       {"The entry data.bin of the zip file " + odd + " uses compression method 99, which cannot be read."}},
  };
  for (const auto& c : cases) {
    test::LogCapture log;
    EXPECT_FALSE(Archive::decompress(c.name, c.buffer, sizeof buffer, &console().log)) << c.name;
    EXPECT_EQ(archiveErrors(log), c.errors) << c.name;
  }
}

TEST_F(ArchiveTest, CompressFailuresReportAndKeepTheOldArchive) {
  Bytes data = noise(300000);
  std::string nowhere = dir.file("no/such/folder/state.zip");
  std::string old = dir.file("old.zip");
  const Bytes oldData(100, 'o');
  ASSERT_TRUE(Archive::compress(old, "Save.sav", oldData.data(), uint32_t(oldData.size())));
  const Bytes oldArchive = test::readFile(old);
  const struct {
    std::string archive;
    std::string entry;
    const uint8_t* data;
    uint32_t length;
    FileIo::FailureStage failure;
    std::vector<std::string> errors;
  } cases[] = {
      {"", "state.sta", data.data(), 300000, FileIo::FailureStage::None, {"Zip filename is invalid."}},
      {old, "", data.data(), 300000, FileIo::FailureStage::None, {"Filename is invalid."}},
      {old, "state.sta", nullptr, 300000, FileIo::FailureStage::None, {"Data parameter is invalid."}},
      {nowhere,
       "state.sta",
       data.data(),
       300000,
       FileIo::FailureStage::None,
       {"Failed to create the zip file " + nowhere + "."}},
      {old,
       "state.sta",
       data.data(),
       300000,
       FileIo::FailureStage::Create,
       {"Failed to create the zip file " + old + "."}},
      // A full disk: the deflated bytes cannot all be written.
      {old,
       "state.sta",
       data.data(),
       300000,
       FileIo::FailureStage::Complete,
       {"Failed to write data to the zip file state.sta."}},
      // A few bytes stay in the buffers until the archive is closed and
      // flushed; a full disk must still make the save fail.
      {old,
       "Save.sav",
       data.data(),
       40,
       FileIo::FailureStage::Complete,
       {"Failed to write data to the zip file Save.sav."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.errors[0]);
    FileIo::injectWriteFailure(c.archive, c.failure);
    test::LogCapture log;
    EXPECT_FALSE(Archive::compress(c.archive, c.entry, c.data, c.length, &console().log));
    FileIo::injectWriteFailure("", FileIo::FailureStage::None);
    EXPECT_EQ(archiveErrors(log), c.errors);
    EXPECT_EQ(test::readFile(old), oldArchive);
    EXPECT_EQ(test::folderNames(dir.path()), std::vector<std::string>{"old.zip"}) << "no temporary is left";
  }
}

// Two copies of the program saving one slot at once: every read in between,
// and the last one, finds one writer's archive whole, and no temporary stays.
TEST_F(ArchiveTest, TwoWritersRacingOnOneArchiveNeverLeaveADamagedOne) {
  constexpr int ROUNDS = 150;
  const Bytes mine = noise(20000);
  const Bytes theirs(20000, 0x3C);
  std::string slot = dir.file("sav_Game_1.sta");
  ASSERT_TRUE(Archive::compress(slot, "Save.sav", mine.data(), uint32_t(mine.size())));
  pid_t other = fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    bool ok = true;
    for (int i = 0; i < ROUNDS; ++i) ok = Archive::compress(slot, "Save.sav", theirs.data(), 20000) && ok;
    _exit(ok ? 0 : 1);
  }
  int failures = 0;
  for (int i = 0; i < ROUNDS; ++i) {
    if (!Archive::compress(slot, "Save.sav", mine.data(), uint32_t(mine.size()))) ++failures;
    Bytes out;
    ASSERT_EQ(Archive::readEntry(slot, 1 << 20, out), ReadResult::Ok) << "round " << i;
    EXPECT_TRUE(out == mine || out == theirs) << "round " << i;
  }
  int status = 0;
  ASSERT_EQ(waitpid(other, &status, 0), other);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other writer's saves all succeed";
  EXPECT_EQ(failures, 0);
  Bytes out;
  ASSERT_EQ(Archive::readEntry(slot, 1 << 20, out), ReadResult::Ok);
  EXPECT_TRUE(out == mine || out == theirs);
  EXPECT_EQ(test::folderNames(dir.path()), std::vector<std::string>{"sav_Game_1.sta"});
}

}  // namespace
