// The processor-bound cartridge (carts/tests/cpubound.s) that
// bench/cpu_vs_sim65.sh measures against sim65: it must keep Maria's DMA off
// (or it measures Maria too) and compute the true CRC-16 of its buffer pass
// after pass, so the loop's zero-page shifts, indirect-indexed reads and INCs
// run as the 6502 runs them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Korvaxeon.h"
#include "TestSupport.h"

#ifndef KORVAXEON_CARTS_DIR
#error "carts/CMakeLists.txt defines where the cartridges are built"
#endif

namespace {

constexpr uint16_t PASSES = 0x2280;
constexpr uint16_t CRC = 0x2282;

// CRC-16 of CCITT (polynomial 0x1021, start 0xFFFF), most significant bit first.
uint16_t crc16(const std::vector<uint8_t>& bytes) {
  uint16_t crc = 0xFFFF;
  for (uint8_t byte : bytes) {
    crc = uint16_t(crc ^ byte << 8);
    for (int bit = 0; bit < 8; ++bit) crc = uint16_t(crc & 0x8000 ? crc << 1 ^ 0x1021 : crc << 1);
  }
  return crc;
}

TEST(CpuBoundCart, EveryPassComputesTheBuffersCrcWithDmaOff) {
  Console& console = test::console();
  ASSERT_TRUE(console.cartridge.loadFile(std::string(KORVAXEON_CARTS_DIR) + "/cpubound.a78"));
  console.reset();
  // The buffer as the cartridge fills it: byte y of page p is 7y + 4 - p;
  // each pass then puts its CRC's low byte into the first byte.
  std::vector<uint8_t> buffer(1024);
  for (int i = 0; i < 1024; ++i) buffer[i] = uint8_t(7 * (i & 0xFF) + 4 - (i >> 8));
  const uint8_t* ram = console.memory.base();
  int checked = 0;
  for (int frame = 0; frame < 60 && checked < 4; ++frame) {
    console.runFrame(MachineInput{});
    EXPECT_EQ(console.maria.state.dma_cost, 0) << "frame " << frame;
    const int passes = ram[PASSES] | ram[PASSES + 1] << 8;
    ASSERT_LE(passes, checked + 1) << "a pass takes several frames";
    if (passes == checked + 1) {
      const uint16_t want = crc16(buffer);
      EXPECT_EQ(ram[CRC] | ram[CRC + 1] << 8, want) << "pass " << passes;
      buffer[0] = uint8_t(want);
      ++checked;
    }
  }
  EXPECT_EQ(checked, 4) << "the loop stalled";
}

}  // namespace
