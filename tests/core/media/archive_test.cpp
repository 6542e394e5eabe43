/*
 * Exercises Archive's compress, decompress and uncompressedSize on real files in a temporary
 * directory. The input archives come from Archive itself, from minizip directly, or from a good
 * zip whose directory record is then damaged byte by byte. Failure tests hold a LogCapture around
 * the call and compare the filtered error messages in order, so both the wording and the number of
 * reports are part of what is checked.
 */
#include "Archive.h"

#include <gtest/gtest.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"

namespace {

using test::Bytes;

// Writes an archive with several entries, in order.
void writeZipEntries(const std::string& path, const std::vector<std::pair<std::string, Bytes>>& entries) {
  zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zip, nullptr);
  for (const auto& [name, content] : entries) {
    // Zeroed info leaves date and attributes at fixed values.
    zip_fileinfo info{};
    ASSERT_EQ(zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION),
              ZIP_OK);
    // An empty entry is still opened and closed, so it appears in the directory with size 0.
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

TEST_F(ArchiveTest, EmptyFirstEntryReadsAsNoArchive) {
  std::string name = dir.file("folder.zip");
  writeZipEntries(name, {{"folder/", {}}, {"folder/game.a78", Bytes(5000, 'g')}});
  test::LogCapture log;
  EXPECT_EQ(Archive::uncompressedSize(name), 0u);
  // The zero here is an answer and not a failure: unlike the failing size queries, it files no
  // error.
  EXPECT_TRUE(log.errors().empty());
}

TEST_F(ArchiveTest, DecompressNeedsExactlyTheSizeAsked) {
  std::string name = dir.file("data.zip");
  test::writeZip(name, "data.bin", noise(1000));
  // Room for both requests, so only the entry's 1000 bytes decide the outcome.
  Bytes buffer(2000);
  EXPECT_TRUE(Archive::decompress(name, buffer.data(), 999));  // fewer: the first 999 bytes

  test::LogCapture log;
  EXPECT_FALSE(Archive::decompress(name, buffer.data(), 1001));
  // The result reported for a short read is the number of bytes obtained, not a minizip error
  // code.
  EXPECT_EQ(archiveErrors(log),
            (std::vector<std::string>{"Failed to read first file data within the zip file " + name + ".",
                                      "Result: 1000"}));
}

TEST_F(ArchiveTest, SizeQueryFailuresReportAndGiveZero) {
  std::string plain = dir.file("plain.bin");
  test::writeFile(plain, Bytes(500, 3));
  // Never created; a file that is absent and one that is no zip give the same message.
  std::string missing = dir.file("missing.zip");
  std::string broken = noFirstEntry();
  const struct {
    std::string name;
    std::vector<std::string> errors;
  } cases[] = {
      {"", {"Zip filename is invalid."}},
      {plain, {"Filename " + plain + " is not a valid zip file."}},
      {missing, {"Filename " + missing + " is not a valid zip file."}},
      {broken, {"Failed to find the first file within the zip file.", "Result: -103"}},
  };
  for (const auto& c : cases) {
    // A new capture for each row keeps earlier reports out of its list.
    test::LogCapture log;
    EXPECT_EQ(Archive::uncompressedSize(c.name), 0u) << c.name;
    EXPECT_EQ(archiveErrors(log), c.errors) << c.name;
  }
}

TEST_F(ArchiveTest, DecompressFailuresReport) {
  std::string plain = dir.file("plain.bin");
  test::writeFile(plain, Bytes(500, 3));
  std::string broken = noFirstEntry();
  // The entry is found but names a method the reader does not know.
  std::string odd = damagedArchive("odd.zip", [](Bytes& zip, size_t record) {
    // The method is a little-endian 16-bit field at offset 10 of the record. The signature stays
    // intact, so the entry is found and the failure comes only when it is opened.
    zip[record + 10] = 99;  // compression method
    zip[record + 11] = 0;
  });

  uint8_t buffer[100];
  // Rows follow the stages of decompress, from the name to opening the entry. The null buffer is
  // paired with the damaged archive: only the data error may appear, so the pointer must be
  // refused before the entry is opened.
  const struct {
    std::string name;
    uint8_t* buffer;
    std::vector<std::string> errors;
  } cases[] = {
      {"", buffer, {"Zip filename is invalid."}},
      {odd, nullptr, {"Data parameter is invalid."}},
      {plain, buffer, {"Filename " + plain + " is not a valid zip file."}},
      {broken, buffer, {"Failed to find the first file within the zip file " + broken + ".", "Result: -103"}},
      {odd, buffer, {"Failed to open the first file within the zip file " + odd + ".", "Result: -103"}},
  };
  for (const auto& c : cases) {
    test::LogCapture log;
    // This is the size of the local array, 100, and not of the pointer in the row.
    EXPECT_FALSE(Archive::decompress(c.name, c.buffer, sizeof buffer)) << c.name;
    EXPECT_EQ(archiveErrors(log), c.errors) << c.name;
  }
}

TEST_F(ArchiveTest, CompressFailuresReport) {
  // Noise of this size stays large after deflating, too large for minizip to hold back, so a full
  // device already fails during the write.
  Bytes data = noise(300000);
  std::string nowhere = dir.file("no/such/folder/state.zip");
  const struct {
    std::string archive;
    std::string entry;
    const uint8_t* data;
    std::vector<std::string> errors;
  } cases[] = {
      {"", "state.sta", data.data(), {"Zip filename is invalid."}},
      {dir.file("a.zip"), "", data.data(), {"Filename is invalid."}},
      {dir.file("a.zip"), "state.sta", nullptr, {"Data parameter is invalid."}},
      {nowhere, "state.sta", data.data(), {"Failed to create the zip file " + nowhere + "."}},
      // A device that takes no bytes: the deflated data cannot be written.
      {"/dev/full", "state.sta", data.data(), {"Failed to write data to the zip file state.sta."}},
  };
  for (const auto& c : cases) {
    test::LogCapture log;
    // The row with null data still passes the full size, so it is the pointer that must be
    // refused.
    EXPECT_FALSE(Archive::compress(c.archive, c.entry, c.data, uint32_t(data.size()))) << c.archive;
    EXPECT_EQ(archiveErrors(log), c.errors) << c.archive;
  }
}

TEST_F(ArchiveTest, CompressReportsAFailureThatOnlyShowsWhenTheArchiveIsClosed) {
  // A few bytes stay in minizip's buffers until the entry and the archive are
  // closed; a full disk must still make the save fail.
  Bytes data = noise(40);
  test::LogCapture log;
  EXPECT_FALSE(Archive::compress("/dev/full", "Save.sav", data.data(), uint32_t(data.size())));
  // Stops the test before the index below could read an empty list.
  ASSERT_FALSE(archiveErrors(log).empty());
  // Only the first report is fixed here; closing may add others after it.
  EXPECT_EQ(archiveErrors(log)[0], "Failed to write data to the zip file Save.sav.");
}

}  // namespace
