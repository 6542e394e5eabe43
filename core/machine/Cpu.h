// Cpu: the console's NMOS 6502, undocumented opcodes and all. The frame loop
// calls executeInstruction over and over; Maria calls nmi; the machine reset
// calls resetSequence.
#pragma once
#include <cstdint>
#include <string>

struct CpuRegisters {
  uint8_t a = 0;    // accumulator
  uint8_t x = 0;    // index register X
  uint8_t y = 0;    // index register Y
  uint8_t p = 0;    // processor status; the chip has no bits 4 and 5: p holds 5 set and 4 clear
  uint8_t s = 0;    // stack pointer; the stack lives at 0x0100 + s
  uint16_t pc = 0;  // program counter
};

class Console;
class Memory;
class StateIo;

class Cpu {
 public:
  explicit Cpu(Console& console);
  Cpu(const Cpu&) = delete;
  Cpu& operator=(const Cpu&) = delete;

  static constexpr uint8_t FLAG_C = 0x01;
  static constexpr uint8_t FLAG_Z = 0x02;
  static constexpr uint8_t FLAG_I = 0x04;
  static constexpr uint8_t FLAG_D = 0x08;
  static constexpr uint8_t FLAG_B = 0x10;       // only in the copy of P that PHP and BRK push
  static constexpr uint8_t FLAG_UNUSED = 0x20;  // always reads as set
  static constexpr uint8_t FLAG_V = 0x40;
  static constexpr uint8_t FLAG_N = 0x80;

  // Interrupt vectors.
  static constexpr uint16_t NMI_VECTOR = 0xFFFA;
  static constexpr uint16_t RESET_VECTOR = 0xFFFC;
  static constexpr uint16_t BREAK_VECTOR = 0xFFFE;

  // The cycles a halted processor lets pass in one executeInstruction: the
  // frame loop goes on around it, and nothing can see the processor's own clock.
  static constexpr uint32_t HALTED_CYCLES = 8;

  // P as the chip holds a byte pulled into it (PLP, RTI): bit 4 dropped, bit 5
  // set. A saved P byte, whatever wrote it, is to be loaded through this.
  static constexpr uint8_t statusFromByte(uint8_t value) { return uint8_t((value & ~FLAG_B) | FLAG_UNUSED); }

  // The registers; read and written directly by the save-state format.
  CpuRegisters registers;

  // Runs one instruction; returns its processor cycles. A halted processor
  // runs nothing and returns HALTED_CYCLES.
  uint32_t executeInstruction();

  // One bus cycle as the chip drives it: dummy reads and the first write of a
  // read-modify-write included.
  struct BusCycle {
    uint16_t address;
    uint8_t value;
    bool write;
  };

  // The bus cycles of one instruction; the longest instruction takes 8.
  struct BusTrace {
    BusCycle cycles[8];
    uint32_t count = 0;
  };

  // Runs instructions while the line's clock (the console's cycle_counter) is
  // below clocks, with the same effects, cycles, clock and RIOT timer as one
  // executeInstruction after another, the clock and the timer stepped after
  // each; the registers meanwhile stay in the host's registers. A read or
  // write that reaches more than plain memory (a chip's register, a device,
  // a bank switch) sees the clock and the timer as at its instruction's start
  // and ends the run after that instruction, so that the frame loop sees what
  // it did (a WSYNC, say); so does a halt. The run also stops before the read
  // of a read-and-branch wait loop, for the frame loop to skip, unless that
  // read is its first instruction. Runs at least one instruction; only for a
  // processor that is not halted.
  void runUntil(uint32_t clocks);

  // Runs one instruction as executeInstruction does, with the same effects,
  // and records its bus cycles in trace (for debugging and for comparing with
  // the chip). Cycles the chip spends reading without effect are recorded with
  // the byte the memory array holds there.
  uint32_t executeInstructionTraced(BusTrace& trace);

  // Halted by one of the twelve halting opcodes until the next reset: the
  // processor runs nothing and ignores the NMI. A save state keeps this.
  bool halted() const { return is_halted; }
  void setHalted(bool halted);

  // Save states: the registers (the CPU block; P is loaded as PLP pulls a
  // byte), and the halt (the CPUS block).
  void describe(StateIo& io);
  void describeHalt(StateIo& io);

  // I set, P = 0x26, PC from the reset vector, the halt released; returns 6.
  uint32_t resetSequence();

  // Enters the non-maskable interrupt whatever I says and returns 7; a halted
  // processor ignores it and returns 0.
  uint32_t nmi();

  // The IRQ line, held low by a cartridge chip: taken unless I is set or the
  // processor is halted; returns 7, or 0 when not taken.
  uint32_t irq();

  // One line of disassembly of the instruction at address, for traces, such as
  // "C000  A9 10     LDA #$10". Reads the memory array without bus side effects.
  std::string disassemble(uint16_t address);

 private:
  // An opcode's handler: runs the instruction after its opcode fetch and
  // returns its cycles. It takes the console alone, the processor and its bus
  // at fixed places in it: one pointer to keep across the calls into the bus's
  // register hooks.
  using Handler = uint32_t (*)(Console& console);

  Console& console;
  bool is_halted = false;  // a halting opcode ran; only a reset releases the chip
  // The handlers executeInstruction dispatches through, indexed by opcode:
  // the running processor's, or the halted one's.
  const Handler* dispatch;
};
