// The SaveKey's EEPROM spoken to as the drivers in use speak it: data and
// clock on the right port's pins 3 and 4, SDA pulled low by making its pin an
// output at 0 and released by making it an input. Its memory is the console's
// buffer, which the program's SaveDeviceFiles keeps in one file that only a
// finished write replaces.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <vector>

#include "Cartridge.h"
#include "FileIo.h"
#include "Memory.h"
#include "Ports.h"
#include "Riot.h"
#include "SaveDeviceFiles.h"
#include "SaveKey.h"
#include "TestSupport.h"

namespace {

using test::console;

// The right port's line primitives, register writes in the drivers' order.
struct I2cDriver {
  static void swcha(uint8_t v) { console().memory.write(Riot::SWCHA, v); }
  static void ctlswa(uint8_t v) { console().memory.write(Riot::CTLSWA, v); }
  static bool sda() { return console().memory.read(Riot::SWCHA) & 0x04; }

  static void start() { swcha(0x08), ctlswa(0x0C); }
  // A start while the clock is high after a byte: a repeated start.
  static void restart() { swcha(0x00), ctlswa(0x08), swcha(0x08), ctlswa(0x0C); }
  static void stop() { swcha(0x00), ctlswa(0x0C), swcha(0x08), ctlswa(0x00); }
  static void clockBit(bool one) { swcha(0x00), ctlswa(one ? 0x08 : 0x0C), swcha(0x08); }
  // Sends a byte; true when the EEPROM acknowledged it.
  static bool send(uint8_t byte) {
    for (int i = 7; i >= 0; --i) clockBit((byte >> i) & 1);
    clockBit(true);
    return !sda();
  }
  static uint8_t receive(bool acknowledge) {
    uint8_t byte = 0;
    for (int i = 0; i < 8; ++i) {
      clockBit(true);
      byte = uint8_t(byte << 1 | (sda() ? 1 : 0));
    }
    clockBit(!acknowledge);
    return byte;
  }
  static bool address(uint8_t device, uint16_t at) {
    start();
    return send(device) && send(uint8_t(at >> 8)) && send(uint8_t(at));
  }
  static bool write(uint16_t at, const std::vector<uint8_t>& bytes) {
    bool acked = address(0xA0, at);
    for (uint8_t b : bytes) acked = send(b) && acked;
    stop();
    return acked;
  }
  // As the drivers read: set the pointer, stop, then a current-address read.
  static std::vector<uint8_t> read(uint16_t at, size_t count) {
    address(0xA0, at);
    stop();
    start();
    send(0xA1);
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < count; ++i) bytes.push_back(receive(i + 1 < count));
    stop();
    return bytes;
  }
};

class SaveKeyTest : public ::testing::Test {
 protected:
  void SetUp() override { attachAt(dir.file("savekey.eep")); }
  void TearDown() override { console().ports.setOverride(1, Ports::AUTO); }
  // As the program starts with its memory in path and a game that uses the SaveKey.
  void attachAt(const std::string& path) {
    SaveDeviceFiles::Names names;
    names.save_key = path;
    names.high_score_rom = dir.file("hiscore.rom");
    names.high_score_ram = dir.file("hiscore.nvr");
    files.open(console(), names);
    console().memory.reset();
    console().cartridge.info = CartridgeInfo{};
    console().ports.setOverride(1, uint8_t(Controller::SaveKey));
    console().riot.resetPorts();
    files.load(console());
  }
  void frames(int count) {
    for (int i = 0; i < count; ++i) {
      files.frame(console());
      console().riot.setInput(MachineInput{});
    }
  }
  const std::string& file() const { return files.names().save_key; }
  static bool exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
  }
  static std::vector<uint8_t> fileBytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    FileIo::readWholeFile(path, 1 << 20, bytes);
    return bytes;
  }
  test::TempDir dir;
  SaveDeviceFiles files;
};

TEST_F(SaveKeyTest, WrittenBytesReadBackAndTheRestIsErased) {
  EXPECT_TRUE(I2cDriver::write(0x3000, {0x12, 0x34, 0x56}));
  EXPECT_TRUE(console().save_key.changed()) << "a finished write marks the memory for the front end";
  console().save_key.clearChanged();
  EXPECT_EQ(I2cDriver::read(0x3000, 4), (std::vector<uint8_t>{0x12, 0x34, 0x56, 0xFF}));
  EXPECT_FALSE(console().save_key.changed()) << "reads leave the mark alone";
  EXPECT_EQ(console().save_key.memory()[0x3001], 0x34);
  EXPECT_EQ(I2cDriver::read(0xF000, 1), (std::vector<uint8_t>{0xFF})) << "the top address bit is ignored";
}

TEST_F(SaveKeyTest, AddressingFollowsTheChip) {
  // Writes wrap inside their 64-byte page; reads run on across the array and wrap at its end.
  I2cDriver::write(0x303E, {1, 2, 3, 4});
  EXPECT_EQ(I2cDriver::read(0x303E, 2), (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(I2cDriver::read(0x3000, 3), (std::vector<uint8_t>{3, 4, 0xFF}));
  I2cDriver::write(0x7FFF, {0xAA});
  I2cDriver::write(0x0000, {0xBB});
  EXPECT_EQ(I2cDriver::read(0x7FFF, 2), (std::vector<uint8_t>{0xAA, 0xBB}));
}

TEST_F(SaveKeyTest, OnlyAFinishedWriteToItsOwnAddressChangesTheMemory) {
  EXPECT_FALSE(I2cDriver::address(0xA2, 0x1000)) << "another device's address is not acknowledged";
  I2cDriver::stop();
  // A write that a new start interrupts before its stop is dropped.
  I2cDriver::address(0xA0, 0x1000);
  I2cDriver::send(0x77);
  I2cDriver::restart();
  I2cDriver::stop();
  EXPECT_EQ(I2cDriver::read(0x1000, 1), (std::vector<uint8_t>{0xFF}));
  // The drivers' presence check only moves the pointer.
  EXPECT_TRUE(I2cDriver::address(0xA0, 0x3000));
  I2cDriver::stop();
  EXPECT_FALSE(console().save_key.changed());
  EXPECT_TRUE(files.flush(console()));
  EXPECT_FALSE(exists(file())) << "nothing written, no file";
}

TEST_F(SaveKeyTest, FileIsWrittenOnceASecondAndReadByTheNextSession) {
  I2cDriver::write(0x0100, {0xC0, 0xDE});
  frames(1);
  EXPECT_TRUE(exists(file())) << "the first write of a session goes out at once";
  EXPECT_FALSE(console().save_key.changed()) << "written: the mark is cleared";
  I2cDriver::write(0x0102, {0x42});
  frames(SaveDeviceFiles::WRITE_INTERVAL_FRAMES - 2);
  EXPECT_EQ(fileBytes(file())[0x0102], 0xFF) << "not yet: at most one file write a second";
  // A transfer under way holds the write back until it ends.
  I2cDriver::address(0xA0, 0x0200);
  frames(2);
  EXPECT_EQ(fileBytes(file())[0x0102], 0xFF) << "not while a transfer is under way";
  I2cDriver::stop();
  frames(1);
  std::vector<uint8_t> bytes = fileBytes(file());
  ASSERT_EQ(bytes.size(), SaveKey::SIZE);
  EXPECT_EQ(bytes[0x0100], 0xC0);
  EXPECT_EQ(bytes[0x0102], 0x42);
  EXPECT_EQ(bytes[0x0103], 0xFF);

  attachAt(dir.file("other.eep"));
  EXPECT_EQ(console().save_key.memory()[0x0100], 0xFF);
  attachAt(dir.file("savekey.eep"));
  EXPECT_EQ(I2cDriver::read(0x0100, 3), (std::vector<uint8_t>{0xC0, 0xDE, 0x42}));
}

TEST_F(SaveKeyTest, FileThatIsNotAnImageIsNeverReplaced) {
  struct Case {
    const char* name;
    std::vector<uint8_t> content;  // empty: a folder in the file's place, which cannot be read
  };
  const Case cases[] = {
      {"short.eep", std::vector<uint8_t>(100, 0x11)},
      {"long.eep", std::vector<uint8_t>(SaveKey::SIZE + 1, 0x22)},
      {"folder.eep", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file(c.name);
    if (c.content.empty())
      ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    else
      ASSERT_TRUE(FileIo::replaceFile(path, c.content.data(), c.content.size()));
    test::LogCapture log;
    attachAt(path);
    EXPECT_EQ(console().save_key.memory()[0], 0xFF) << "read as erased";
    EXPECT_FALSE(log.errors().empty());
    I2cDriver::write(0, {1});
    EXPECT_EQ(I2cDriver::read(0, 1), (std::vector<uint8_t>{1})) << "the session still saves, in memory";
    frames(SaveDeviceFiles::WRITE_INTERVAL_FRAMES);
    EXPECT_TRUE(files.flush(console())) << "nothing to write: the file is not ours";
    if (c.content.empty()) {
      struct stat info;
      EXPECT_TRUE(stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
    } else {
      EXPECT_EQ(fileBytes(path), c.content);
    }
  }
}

}  // namespace
