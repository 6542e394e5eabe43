// A whole emulated frame: the processor running a loop while Maria walks a
// busy display list on every DMA line and the TIA makes its samples.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "Korvaxeon.h"

namespace {

constexpr uint16_t ZONES = 0x1800;
constexpr uint16_t LIST = 0x1C00;
constexpr uint32_t GRAPHICS = 0xA000;  // 16 pages of graphics in the ROM, one per zone line

// A 48 KB cartridge: a counting loop at 0xC000 and pseudo-random graphics.
std::vector<uint8_t> busyCartridge() {
  std::vector<uint8_t> rom(0xC000, 0xEA);
  const uint8_t program[] = {
      0xA2, 0x00,        // C000 LDX #0
      0xB5, 0x80,        // C002 LDA $80,X
      0x69, 0x01,        // C004 ADC #1
      0x95, 0x80,        // C006 STA $80,X
      0xE8,              // C008 INX
      0xE0, 0x20,        // C009 CPX #$20
      0xD0, 0xF5,        // C00B BNE $C002
      0x4C, 0x00, 0xC0,  // C00D JMP $C000
  };
  std::memcpy(&rom[0xC000 - 0x4000], program, sizeof program);
  uint32_t seed = 99;
  for (uint32_t a = GRAPHICS; a < GRAPHICS + 0x1000; ++a) {
    seed = seed * 1103515245u + 12345u;
    rom[a - 0x4000] = uint8_t(seed >> 16);
  }
  rom[0xC000 - 4] = 0x00;  // reset vector 0xC000
  rom[0xC000 - 3] = 0xC0;
  return rom;
}

// Ten 4-byte headers of four bytes each cover the whole line; 16-line zones
// cover the frame. DMA on, 160A, cycle stealing charged.
void buildBusyScene(Console& console) {
  uint8_t* memory = console.memory.base();
  for (uint16_t reg = 0x20; reg < 0x40; ++reg) memory[reg] = uint8_t(reg * 7);
  memory[0x2C] = ZONES >> 8;
  memory[0x30] = ZONES & 0xFF;
  memory[0x3C] = 0x40;
  uint16_t at = LIST;
  for (int i = 0; i < 10; ++i) {
    const uint8_t header[] = {uint8_t(i * 16), uint8_t((i & 7) << 5 | 28), uint8_t(GRAPHICS >> 8),
                              uint8_t(i * 16)};
    std::memcpy(memory + at, header, sizeof header);
    at = uint16_t(at + sizeof header);
  }
  memory[at] = 0;
  memory[at + 1] = 0;
  for (int z = 0; z < 16; ++z) {
    const uint8_t entry[] = {0x0F, LIST >> 8, LIST & 0xFF};
    std::memcpy(memory + ZONES + 3 * z, entry, sizeof entry);
  }
}

void BM_BusyFrame(benchmark::State& state) {
  std::vector<uint8_t> rom = busyCartridge();
  std::unique_ptr<Console> console = std::make_unique<Console>();
  console->cartridge.loadData(rom.data(), uint32_t(rom.size()));
  console->cartridge.info.flags = CART_FLAG_CYCLE_STEALING;
  console->reset();
  buildBusyScene(*console);
  Tia& tia = console->tia;
  tia.writeRegister(0x15, 4);  // a tone on both channels
  tia.writeRegister(0x17, 5);
  tia.writeRegister(0x19, 8);
  tia.writeRegister(0x16, 8);
  tia.writeRegister(0x1A, 8);
  MachineInput input{};
  for (auto _ : state) {
    console->runFrame(input);
    benchmark::DoNotOptimize(console->maria.frameBuffer[100][100]);
  }
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BusyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
