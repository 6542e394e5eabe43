// The line budget as the processor counts it (carts/tests/budget.s): lines
// whose DMA fetches one 32-byte object leave the processor fewer loop passes
// than lines with an empty list, by the object's DMA time, unless the
// cartridge database turns the charge off.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Korvaxeon.h"
#include "Runner.h"
#include "TestSupport.h"

#ifndef KORVAXEON_CARTS_DIR
#error "carts/CMakeLists.txt defines where the cartridges are built"
#endif

namespace {

constexpr uint16_t PASSES = 0x2300;
constexpr uint16_t FRAMES = 0x2280;
constexpr double CLOCKS_PER_PASS = 44;  // INC zp, BIT zp, BPL taken: 11 cycles

const std::string CARTRIDGE = std::string(KORVAXEON_CARTS_DIR) + "/budget.a78";

int passes(int interrupt) { return test::console().memory.base()[PASSES + interrupt]; }

void play(const std::string& database) {
  Console& console = test::console();
  runner::Options options;
  options.cartridge = CARTRIDGE;
  options.database = database;
  options.frames = 10;
  FILE* out = std::tmpfile();
  ASSERT_EQ(runner::run(console, options, out, out), runner::EXIT_OK);
  std::fclose(out);
  ASSERT_GE(console.memory.base()[FRAMES], 8);
}

// Interrupt k comes as line 16 + k's DMA ends and counts the passes since
// the one before, whose line lost the DMA of zone k - 1: odd zones hold the
// object. The mean loss of the object lines against the empty ones, in passes.
double objectLoss() {
  double afterEmpty = 0, afterObject = 0;
  for (int k = 2; k < 240; k += 2) {
    afterObject += passes(k);
    afterEmpty += passes(k + 1);
  }
  return (afterEmpty - afterObject) / 119;
}

TEST(LineBudget, ObjectDmaTakesItsTimeFromTheProcessor) {
  Console& console = test::console();
  test::TempDir dir;
  const std::string empty = dir.file("empty.dat");
  test::writeFile(empty, {});
  play(empty);
  // The object costs 10 + 32 x 3 clocks of DMA more than an empty list.
  const double objectClocks = Maria::EXTENDED_HEADER_CLOCKS + 32 * Maria::ROM_BYTE_CLOCKS;
  EXPECT_NEAR(objectLoss(), objectClocks / CLOCKS_PER_PASS, 0.5);
  // An empty line leaves 456 - 32 clocks less the interrupt and its handler (52 cycles).
  for (int k = 3; k < 240; k += 2)
    ASSERT_NEAR(passes(k), (456.0 - 32 - 4 * 52) / CLOCKS_PER_PASS, 1.0) << "interrupt " << k;

  // The database's flag 4: the processor keeps the DMA time, every line alike.
  const std::string database = dir.file("budget.dat");
  const std::string record = "[" + console.cartridge.info.digest +
                             "]\ntitle=budget\ntype=0\npokey=false\n"
                             "controller1=1\ncontroller2=1\nregion=0\nflags=4\n";
  test::writeFile(database, test::Bytes(record.begin(), record.end()));
  play(database);
  EXPECT_EQ(console.cartridge.info.flags, CART_FLAG_NO_DMA_CHARGE);
  EXPECT_NEAR(objectLoss(), 0.0, 0.5);
  for (int k = 2; k < 240; ++k)
    ASSERT_NEAR(passes(k), (456.0 - 4 * 52) / CLOCKS_PER_PASS, 1.0) << "interrupt " << k;
}

}  // namespace
