// The processor step on a game-like loop of mixed instructions in RAM.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "Console.h"

namespace {

constexpr uint16_t ORIGIN = 0x1000;

// Copies and adjusts a table, walks a second one through a zero-page pointer,
// calls a subroutine that saves A on the stack, and counts a frame in zero
// page: immediate, zero-page, absolute, indexed, indirect, implied, stack,
// branch and jump instructions, about as a game's main loop mixes them.
constexpr uint8_t PROGRAM[] = {
    0xA2, 0x00,        // 1000 start: LDX #$00
    0xA0, 0x10,        // 1002        LDY #$10
    0xBD, 0x00, 0x18,  // 1004 loop:  LDA $1800,X
    0x18,              // 1007        CLC
    0x69, 0x03,        // 1008        ADC #$03
    0x9D, 0x00, 0x19,  // 100A        STA $1900,X
    0xB1, 0x80,        // 100D        LDA ($80),Y
    0x45, 0x82,        // 100F        EOR $82
    0x85, 0x82,        // 1011        STA $82
    0x20, 0x25, 0x10,  // 1013        JSR sub
    0xE8,              // 1016        INX
    0x88,              // 1017        DEY
    0xD0, 0xEA,        // 1018        BNE loop
    0xC9, 0x40,        // 101A        CMP #$40
    0x90, 0x02,        // 101C        BCC skip
    0x06, 0x83,        // 101E        ASL $83
    0xE6, 0x84,        // 1020 skip:  INC $84
    0x4C, 0x00, 0x10,  // 1022        JMP start
    0x48,              // 1025 sub:   PHA
    0xA5, 0x84,        // 1026        LDA $84
    0x29, 0x0F,        // 1028        AND #$0F
    0x2A,              // 102A        ROL A
    0x68,              // 102B        PLA
    0x60,              // 102C        RTS
};

void loadProgram(Console& console) {
  console.memory.reset();
  uint8_t* memory = console.memory.base();
  std::memcpy(memory + ORIGIN, PROGRAM, sizeof PROGRAM);
  for (int i = 0; i < 256; ++i) memory[0x1800 + i] = memory[0x1A00 + i] = uint8_t(i * 37 + 11);
  memory[0x80] = 0x00;  // the pointer to 0x1A00
  memory[0x81] = 0x1A;
  console.cpu.registers = CpuRegisters{};
  console.cpu.registers.s = 0xFF;
  console.cpu.registers.pc = ORIGIN;
}

void BM_ExecuteInstruction(benchmark::State& state) {
  std::unique_ptr<Console> console = std::make_unique<Console>();
  loadProgram(*console);
  Cpu& cpu = console->cpu;
  uint64_t cycles = 0;
  for (auto _ : state) cycles += cpu.executeInstruction();
  benchmark::DoNotOptimize(cycles);
  state.SetItemsProcessed(int64_t(state.iterations()));
  state.counters["cycles/s"] = benchmark::Counter(double(cycles), benchmark::Counter::kIsRate);
  state.counters["cycles/instr"] = double(cycles) / double(state.iterations());
}
BENCHMARK(BM_ExecuteInstruction);

// The same loop as the frame loop runs it: in runs of instructions up to the
// end of a line's clock, the registers held in the host's registers.
void BM_RunUntil(benchmark::State& state) {
  std::unique_ptr<Console> console = std::make_unique<Console>();
  loadProgram(*console);
  Cpu& cpu = console->cpu;
  uint64_t cycles = 0;
  for (auto _ : state) {
    console->state.cycle_counter = 0;
    while (console->state.cycle_counter < Console::CLOCKS_PER_LINE) cpu.runUntil(Console::CLOCKS_PER_LINE);
    cycles += console->state.cycle_counter / Console::CLOCKS_PER_CYCLE;
  }
  benchmark::DoNotOptimize(cycles);
  state.counters["cycles/s"] = benchmark::Counter(double(cycles), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RunUntil);

}  // namespace
