// The console's cartridge loads: which zip entry is the cartridge, and which
// headerless images are games, by the one rule the runner, the default
// cartridge and the front end share.
#include <gtest/gtest.h>

#include "Console.h"
#include "GameFiles.h"
#include "TestSupport.h"

namespace {

using test::Bytes;
using test::console;

class LoadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console().bios.enabled = false;
    ASSERT_TRUE(console().loadCartridge(running.data(), uint32_t(running.size())));
    runningDigest = console().cartridge.info.digest;
  }

  // Whatever was refused, the running game is left as it was.
  void expectRunning() {
    EXPECT_EQ(console().cartridge.info.digest, runningDigest);
    EXPECT_EQ(console().memory.base()[0x8000], 0x5A);
    EXPECT_TRUE(console().active());
  }

  test::TempDir dir;
  const Bytes running = test::makeA78(test::makeRom(0x8000, 0xC000, {0x4C, 0x00, 0xC0}, 0x5A));
  std::string runningDigest;
};

TEST_F(LoadingTest, GameFilesGiveTheirCartridgeOrAreRefused) {
  for (const test::GameFileCase& c : test::writeGameFiles(dir)) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(console().loadCartridge(running.data(), uint32_t(running.size())));
    const bool loads = !c.rom.empty();
    EXPECT_EQ(console().loadCartridge(c.path), loads);
    if (loads) {
      EXPECT_EQ(console().cartridge.info.digest, test::md5Of(c.rom));
      EXPECT_EQ(console().cartridge.info.file_name, c.path);
      EXPECT_TRUE(console().active());
    } else {
      EXPECT_EQ(console().cartridge.refusal(), c.judged ? c.reason : "");
      expectRunning();
    }
  }
}

// Bytes from no file are judged as a file's are, but for the rule of a
// file's name; the cartridge's own load takes any image its header allows,
// as the parts' tests load them.
TEST_F(LoadingTest, BytesAreJudgedAsAFilesAreButForItsName) {
  const Bytes starts = test::headerless(0x4000, 0xC000, 0x22);
  const Bytes below = test::headerless(0x4000, 0x3FFF, 0x44);
  const char* const OUTSIDE = "It is not a cartridge image: it would start outside the cartridge.";
  const struct {
    const char* what;
    Bytes bytes;
    bool loads;
    const char* refusal;
  } cases[] = {
      {"a headerless image starting at 0xC000: no name asks for a header", starts, true, ""},
      {"a headerless image starting below the cartridge", below, false, OUTSIDE},
      {"three bytes", Bytes{0x00, 0xC0, 0x00}, false, OUTSIDE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(console().loadCartridge(running.data(), uint32_t(running.size())));
    EXPECT_EQ(console().loadCartridge(c.bytes.data(), uint32_t(c.bytes.size())), c.loads);
    EXPECT_EQ(console().cartridge.refusal(), c.refusal);
    if (c.loads)
      EXPECT_EQ(console().cartridge.info.digest, test::md5Of(c.bytes));
    else
      expectRunning();
  }
  ASSERT_TRUE(console().cartridge.loadData(below.data(), uint32_t(below.size())));
  EXPECT_EQ(console().cartridge.info.digest, test::md5Of(below));
}

}  // namespace
