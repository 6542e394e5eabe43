// The cartridge bus: the chips a board carries answer the processor at their
// ranges only, run and interrupt as their board wires them, and the POKEY
// sits wherever its board decodes it.
#include "CartridgeBus.h"

#include <gtest/gtest.h>

#include <vector>

#include "Cartridge.h"
#include "Console.h"
#include "Memory.h"
#include "TestSupport.h"

namespace {

using test::console;

// A chip that records what reaches it and answers reads with 0xA0 plus the
// address's low nibble.
class RecordingDevice final : public CartridgeDevice {
 public:
  BusRanges answers;
  uint8_t lines = 0;
  std::vector<uint16_t> writes;
  int reads = 0;
  int lines_ended = 0;
  uint32_t last_samples = 0;

  BusRanges ranges() const override { return answers; }
  uint8_t read(uint16_t address) override {
    ++reads;
    return peek(address);
  }
  uint8_t peek(uint16_t address) const override { return uint8_t(0xA0 | (address & 0x0F)); }
  void write(uint16_t address, uint8_t) override { writes.push_back(address); }
  void endLine(uint32_t, uint32_t samples) override {
    ++lines_ended;
    last_samples = samples;
  }
  uint8_t irqLines() const override { return lines; }
  void reset() override {}
  void describe(StateIo&) override {}
};

class CartridgeBusTest : public ::testing::Test {
 protected:
  void SetUp() override { console().memory.reset(); }
  uint8_t at(uint16_t address) { return console().memory.base()[address]; }
};

TEST_F(CartridgeBusTest, DeviceAnswersItsRangesAndNothingElseInTheirPages) {
  RecordingDevice device;
  device.answers.add(0x0460, 0x0461);
  device.answers.add(0x1C00, 0x1CFF);
  ASSERT_TRUE(console().memory.plugDevice(device, 0, true));
  struct Probe {
    uint16_t address;
    bool answered;
  };
  const Probe probes[] = {
      {0x0460, true}, {0x0461, true}, {0x045F, false}, {0x0462, false},
      {0x1C00, true}, {0x1CFF, true}, {0x1BFF, false}, {0x1D00, false},
  };
  uint8_t value = 0x10;
  for (const Probe& p : probes) {
    device.writes.clear();
    console().memory.base()[p.address] = 0x33;
    console().memory.write(p.address, ++value);
    EXPECT_EQ(device.writes.size(), p.answered ? 1u : 0u) << std::hex << p.address;
    EXPECT_EQ(at(p.address), p.answered ? 0x33 : value)
        << "a device's write stores nothing: " << std::hex << p.address;
    const int reads = device.reads;
    EXPECT_EQ(console().memory.read(p.address), p.answered ? device.peek(p.address) : value)
        << std::hex << p.address;
    EXPECT_EQ(device.reads - reads, p.answered ? 1 : 0) << std::hex << p.address;
  }
  // A read of a device's page is not plain memory: the wait-loop shortcut must run it.
  EXPECT_TRUE(console().memory.readHasEffects(0x0462));
  EXPECT_FALSE(console().memory.readHasEffects(0x0562));

  console().memory.reset();
  EXPECT_EQ(console().memory.cartridgeBus().deviceCount(), 0);
  console().memory.write(0x0460, 0x77);
  EXPECT_EQ(at(0x0460), 0x77) << "the reset unplugs every device";
}

TEST_F(CartridgeBusTest, ASwitchedOutDeviceRunsAndInterruptsButDoesNotAnswer) {
  RecordingDevice device;
  device.answers.add(0x0460, 0x0461);
  device.lines = 0x01;
  CartridgeBus& bus = console().memory.cartridgeBus();
  ASSERT_TRUE(console().memory.plugDevice(device, 0x01, false));
  console().memory.write(0x0460, 0x12);
  EXPECT_TRUE(device.writes.empty());
  EXPECT_EQ(console().memory.read(0x0460), 0x12);
  EXPECT_TRUE(bus.endLine(Console::CLOCKS_PER_LINE, 2));
  EXPECT_EQ(device.lines_ended, 1);
  EXPECT_EQ(device.last_samples, 2u);

  // Plugged again once its board is mapped: one entry, answering now.
  ASSERT_TRUE(console().memory.plugDevice(device, 0x01, true));
  EXPECT_EQ(bus.deviceCount(), 1);
  EXPECT_EQ(console().memory.read(0x0460), 0xA0);
  bus.endLine(Console::CLOCKS_PER_LINE, 2);
  EXPECT_EQ(device.lines_ended, 2) << "a device runs once a line, however often it was plugged";
}

TEST_F(CartridgeBusTest, OnlyWiredOutputsPullTheIrqLine) {
  struct IrqCase {
    uint8_t lines;
    uint8_t wired;
    bool irq;
  };
  const IrqCase cases[] = {
      {0x00, 0x03, false}, {0x01, 0x03, true},  {0x02, 0x03, true},
      {0x02, 0x01, false}, {0x01, 0x02, false}, {0x03, 0x00, false},
  };
  for (const IrqCase& c : cases) {
    RecordingDevice quiet, device;
    device.lines = c.lines;
    console().memory.plugDevice(quiet, 0xFF, true);
    console().memory.plugDevice(device, c.wired, true);
    EXPECT_EQ(console().memory.cartridgeBus().endLine(Console::CLOCKS_PER_LINE, 2), c.irq)
        << int(c.lines) << " wired " << int(c.wired);
    console().memory.reset();  // unplugs both while they still exist
  }
}

TEST_F(CartridgeBusTest, TheTableHoldsAFixedNumberOfDevices) {
  RecordingDevice devices[CartridgeBus::MAX_DEVICES + 1];
  for (int i = 0; i < CartridgeBus::MAX_DEVICES; ++i) {
    devices[i].answers.add(uint16_t(0x0460 + i), uint16_t(0x0460 + i));
    EXPECT_TRUE(console().memory.plugDevice(devices[i], 0, true)) << i;
  }
  EXPECT_FALSE(console().memory.plugDevice(devices[CartridgeBus::MAX_DEVICES], 0, true));
  // Several devices in one page: each address finds its own.
  for (int i = 0; i < CartridgeBus::MAX_DEVICES; ++i)
    EXPECT_EQ(console().memory.cartridgeBus().deviceAt(uint16_t(0x0460 + i)), &devices[i]) << i;
  EXPECT_EQ(console().memory.cartridgeBus().deviceAt(uint16_t(0x0460 + CartridgeBus::MAX_DEVICES)), nullptr);
}

// ---- The POKEY on its board.

class PokeyOnTheBusTest : public CartridgeBusTest {
 protected:
  // A 16 KB cartridge with POKEYs at `locations` and the header's interrupt
  // bits `interrupts`, mapped as a reset maps it.
  void fit(uint8_t locations, uint8_t interrupts = 0) {
    const test::Bytes rom(0x4000, 0xEA);
    ASSERT_TRUE(console().cartridge.loadData(rom.data(), uint32_t(rom.size())));
    console().cartridge.info.pokey = true;
    console().cartridge.info.pokey_locations = locations;
    console().cartridge.info.interrupts = interrupts;
    console().pokey.reset();
    console().memory.reset();
    console().cartridge.store();
  }
};

TEST_F(PokeyOnTheBusTest, EachChipAnswersWhereItsBoardDecodesIt) {
  struct LocationCase {
    uint8_t locations;
    uint16_t address;  // AUDF1 as the processor writes it
    int chip;          // -1: no chip answers there
  };
  const LocationCase cases[] = {
      {CART_POKEY_AT_4000, 0x4000, 0},
      {CART_POKEY_AT_4000, 0x7FF0, 0},  // the registers repeat through 0x7FFF
      {CART_POKEY_AT_4000, 0x0450, -1},
      {CART_POKEY_AT_0450, 0x0450, 0},
      {CART_POKEY_AT_0450, 0x0440, -1},
      {CART_POKEY_AT_0450, 0x0460, -1},
      {CART_POKEY_AT_0440, 0x0440, 0},  // a lone chip at 0x0440 is the first
      {CART_POKEY_AT_0440 | CART_POKEY_AT_0450, 0x0450, 0},
      {CART_POKEY_AT_0440 | CART_POKEY_AT_0450, 0x0440, 1},
      {CART_POKEY_AT_0800, 0x0800, 0},
      {CART_POKEY_AT_0800, 0x0810, -1},
  };
  for (const LocationCase& c : cases) {
    fit(c.locations);
    console().memory.write(c.address, 0x5A);
    for (int chip = 0; chip < POKEY_MAX_CHIPS; ++chip)
      EXPECT_EQ(console().pokey.chips[chip].audf[0], chip == c.chip ? 0x5A : 0)
          << std::hex << c.address << " at " << int(c.locations) << ", chip " << chip;
    // IRQST reads all ones (nothing pending) where a chip answers.
    if (c.chip >= 0) {
      EXPECT_EQ(console().memory.read(uint16_t(c.address + Pokey::IRQEN_OFFSET)), 0xFF)
          << std::hex << c.address;
      EXPECT_EQ(at(c.address), 0x00) << std::hex << c.address << ": the register's byte is not stored";
    } else if (c.address < 0x4000) {
      EXPECT_EQ(at(c.address), 0x5A) << std::hex << c.address << ": RAM where no chip answers";
    }
  }
}

TEST_F(PokeyOnTheBusTest, RandomReadThroughTheBusSeesTheLineSoFar) {
  fit(CART_POKEY_AT_0450);
  console().memory.write(0x0450 + Pokey::SKCTL_OFFSET, 3);
  const uint16_t random = 0x0450 + Pokey::RANDOM_OFFSET;
  for (uint32_t cycles : {0u, 17u, 40u, 90u}) {
    console().state.cycle_counter = cycles * Console::CLOCKS_PER_CYCLE;
    EXPECT_EQ(console().memory.read(random), console().pokey.read(0, Pokey::RANDOM_OFFSET, cycles)) << cycles;
  }
}

// The header's interrupt byte says which chips' timers reach the processor;
// a header that names none leaves every chip wired.
TEST_F(PokeyOnTheBusTest, TimerInterruptsPullTheLineAsTheHeaderWiresThem) {
  struct WiringCase {
    uint8_t interrupts;
    int pending_chip;
    bool irq;
  };
  const WiringCase cases[] = {
      {0, 0, true},
      {0, 1, true},
      {CART_IRQ_POKEY1, 0, true},
      {CART_IRQ_POKEY1, 1, false},
      {CART_IRQ_POKEY2, 0, false},
      {CART_IRQ_POKEY2, 1, true},
      {CART_IRQ_YM2151, 0, false},
      {CART_IRQ_POKEY1 | CART_IRQ_POKEY2, 1, true},
  };
  for (const WiringCase& c : cases) {
    fit(CART_POKEY_AT_0440 | CART_POKEY_AT_0450, c.interrupts);
    PokeyState& chip = console().pokey.chips[c.pending_chip];
    chip.irqen = 0x01;
    chip.irqst = 0xFE;  // timer 1's request pending
    EXPECT_EQ(console().memory.cartridgeBus().endLine(Console::CLOCKS_PER_LINE, 2), c.irq)
        << "interrupts " << int(c.interrupts) << ", chip " << c.pending_chip;
  }
}

}  // namespace
