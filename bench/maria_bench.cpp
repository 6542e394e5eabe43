// Maria's per-line work: a busy line on its own and a whole frame of lines.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "Console.h"

namespace {

constexpr uint16_t ZONES = 0x1800;
constexpr uint16_t DIRECT_LIST = 0x1C00;
constexpr uint16_t INDIRECT_LIST = 0x1D00;
constexpr uint16_t CHARACTERS = 0x1E00;
constexpr uint8_t GRAPHICS_PAGE = 0xA0;  // 16 pages of graphics from here, one per zone line
constexpr uint8_t CHARACTER_PAGE = 0xC0;

// Memory with pseudo-random graphics, two display lists that each cover the
// whole line buffer, and 16-line zones for the whole frame, alternating
// between the two lists. CTRL gets ctrl.
void buildScene(Console& console, uint8_t ctrl) {
  console.memory.reset();
  console.maria.state = MariaState{};
  console.maria.reset();
  uint8_t* memory = console.memory.base();
  uint32_t seed = 12345;
  for (uint32_t a = uint32_t(GRAPHICS_PAGE) << 8; a < 0xE000; ++a) {
    seed = seed * 1103515245u + 12345u;
    memory[a] = uint8_t(seed >> 16);
  }
  for (uint16_t reg = 0x20; reg < 0x40; ++reg) memory[reg] = uint8_t(reg * 7);
  memory[Maria::CTRL] = ctrl;
  memory[Maria::DPPH] = ZONES >> 8;
  memory[Maria::DPPL] = ZONES & 0xFF;
  memory[Maria::CHARBASE] = CHARACTER_PAGE;

  // Direct: ten 4-byte headers of four bytes each (16 positions), palettes 0-7,
  // then two 5-byte headers in write mode 1 over the left half: cost 31 + 10 x 20 + 2 x 22.
  uint16_t at = DIRECT_LIST;
  for (int i = 0; i < 10; ++i) {
    const uint8_t header[] = {uint8_t(i * 16), uint8_t((i & 7) << 5 | 28), GRAPHICS_PAGE, uint8_t(i * 16)};
    std::memcpy(memory + at, header, sizeof header);
    at = uint16_t(at + sizeof header);
  }
  for (int i = 0; i < 2; ++i) {
    const uint8_t header[] = {uint8_t(0x80 + i * 8), 0xC0, GRAPHICS_PAGE, uint8_t(0x80 | 28),
                              uint8_t(i * 40)};
    std::memcpy(memory + at, header, sizeof header);
    at = uint16_t(at + sizeof header);
  }
  memory[at] = 0, memory[at + 1] = 0;

  // Indirect: 20 two-byte characters over the whole line (160 positions),
  // cost 31 + 10 + 20 x 12 = 281.
  const uint8_t indirect[] = {CHARACTERS & 0xFF, 0x60, CHARACTERS >> 8, uint8_t(3 << 5 | 12), 0, 0, 0};
  std::memcpy(memory + INDIRECT_LIST, indirect, sizeof indirect);
  for (int c = 0; c < 20; ++c) memory[CHARACTERS + c] = uint8_t(c * 2);

  for (int z = 0; z < 16; ++z) {
    const uint16_t list = (z & 1) ? INDIRECT_LIST : DIRECT_LIST;
    const uint8_t entry[] = {0x0F, uint8_t(list >> 8), uint8_t(list & 0xFF)};
    std::memcpy(memory + ZONES + 3 * z, entry, sizeof entry);
  }
}

// One line in the picture window: stores the previous row and walks the list.
void runBusyLine(benchmark::State& run, uint8_t ctrl, uint16_t list) {
  std::unique_ptr<Console> console = std::make_unique<Console>();
  Maria& maria = console->maria;
  buildScene(*console, ctrl);
  uint8_t* memory = console->memory.base();
  memory[ZONES + 1] = uint8_t(list >> 8);
  memory[ZONES + 2] = uint8_t(list & 0xFF);
  maria.state.line_number = 16;
  maria.renderLine();
  maria.state.line_number = 100;
  int32_t cost = 0;
  for (auto _ : run) {
    maria.state.zone_offset = 8;       // stay inside the first zone
    maria.state.buffer_line[0] = 100;  // as if line 99 had fetched: the row is stored
    cost = maria.renderLine();
    benchmark::DoNotOptimize(cost);
    benchmark::ClobberMemory();
  }
  run.counters["dma_clocks"] = cost;
}

void BM_RenderLineDirect(benchmark::State& run) { runBusyLine(run, 0x40, DIRECT_LIST); }
void BM_RenderLineDirectKangaroo(benchmark::State& run) { runBusyLine(run, 0x44, DIRECT_LIST); }
void BM_RenderLineIndirect(benchmark::State& run) { runBusyLine(run, 0x50, INDIRECT_LIST); }

void BM_RenderFrame(benchmark::State& run) {
  std::unique_ptr<Console> console = std::make_unique<Console>();
  Maria& maria = console->maria;
  buildScene(*console, 0x50);
  for (auto _ : run) {
    for (uint16_t line = 1; line <= 262; ++line) {
      maria.state.line_number = line;
      benchmark::DoNotOptimize(maria.renderLine());
    }
    benchmark::ClobberMemory();
  }
  run.SetItemsProcessed(int64_t(run.iterations()) * 262);
}

}  // namespace

BENCHMARK(BM_RenderLineDirect);
BENCHMARK(BM_RenderLineDirectKangaroo);
BENCHMARK(BM_RenderLineIndirect);
BENCHMARK(BM_RenderFrame);
