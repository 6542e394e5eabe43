#include "Cpu.h"

#include <array>
#include <cstdio>
#include <utility>

#include "Console.h"
#include "StateIo.h"

namespace {

enum Mode : uint8_t { IMP, ACC, IMM, ZPG, ZPX, ZPY, ABS, ABX, ABY, IZX, IZY, REL, IND };

// Operand bytes that follow the opcode in each mode, indexed by Mode.
constexpr uint8_t OPERAND_BYTES[] = {0, 0, 1, 1, 1, 1, 2, 2, 2, 1, 1, 1, 2};

// What the shared handler does around an instruction's step, which works on
// one byte `v`:
//   READ        v is the operand read from the effective address;
//   WRITE       the step sets v, which is written to the effective address;
//   MODIFY      v is read, written back unchanged, changed and written again
//               (A itself in accumulator mode);
//   IGNORE      the address is formed and nothing is read there but the
//               dummy read of an indexed form, before its carry;
//   STORE_HIGH  as WRITE, but v is ANDed with the base address's high byte
//               + 1, and a page crossing sends the write to the page v names;
//   BRANCH      the step sets v non-zero to branch to the effective address;
//   IMPLIED     registers only; the chip reads the next byte and drops it;
//   PUSH, PULL  the step gives the byte pushed, or takes the byte pulled;
//   the rest    the whole instruction is the handler's own: JMP, JSR, RTS,
//               RTI, BRK and the halt.
// clang-format off
enum Access : uint8_t {
  READ, WRITE, MODIFY, IGNORE, STORE_HIGH, BRANCH, IMPLIED, PUSH, PULL,
  JUMP, CALL, RETURN, RETURN_FROM_INTERRUPT, BREAK, HALT
};
// clang-format on

struct Registers;  // below, with the flags
using Step = void (*)(Registers& r, uint8_t& v);

struct Instruction {
  char name[4];
  Access access;
  Step step;
};

// --- The bus as the instructions see it --------------------------------------
//
// Every cycle of the chip reads or writes. Some reads only fill a cycle: the
// byte after a one-byte opcode, the stack before a pull, a zero-page base
// before its index is added, the next opcode while a branch is taken. They
// land on program bytes, the stack and page zero, whose chips take no notice
// of a read, so the console's bus skips them (idle). The dummy read at the
// not-yet-carried address of an indexed operand can fall on any register or
// hot spot, so it goes to the bus (dummyRead) like the double write of
// read-modify-write.

// Program bytes (fetch) and page-zero bytes (readZeroPage) are reads like
// any other; a run of instructions tests them more cheaply (RunBus).
struct ConsoleBus {
  Memory& memory;
  uint8_t read(uint16_t address) { return memory.read(address); }
  uint8_t fetch(uint16_t address) { return memory.read(address); }
  uint8_t readZeroPage(uint8_t address) { return memory.read(address); }
  void write(uint16_t address, uint8_t value) { memory.write(address, value); }
  void writeZeroPage(uint8_t address, uint8_t value) { memory.write(address, value); }
  // Read-modify-write's two writes: the byte as read, then as changed.
  void modify(uint16_t address, uint8_t unchanged, uint8_t changed) {
    memory.write(address, unchanged);
    memory.write(address, changed);
  }
  void modifyZeroPage(uint8_t address, uint8_t unchanged, uint8_t changed) {
    modify(address, unchanged, changed);
  }
  void dummyRead(uint16_t address) { memory.read(address); }
  void idle(uint16_t) {}
  // Vectors come straight from the array: they lie in ROM.
  uint8_t vector(uint16_t address) { return memory.base()[address]; }
  void stop() {}  // the halt: a single step ends anyway
};

// The same accesses with the same effects, each recorded as a bus cycle in
// the trace of the instruction being run.
struct TracingBus {
  Memory& memory;
  Cpu::BusTrace& trace;
  void record(uint16_t address, uint8_t value, bool write) {
    if (trace.count < std::size(trace.cycles)) trace.cycles[trace.count++] = {address, value, write};
  }
  uint8_t read(uint16_t address) {
    const uint8_t value = memory.read(address);
    record(address, value, false);
    return value;
  }
  uint8_t fetch(uint16_t address) { return read(address); }
  uint8_t readZeroPage(uint8_t address) { return read(address); }
  void write(uint16_t address, uint8_t value) {
    memory.write(address, value);
    record(address, value, true);
  }
  void writeZeroPage(uint8_t address, uint8_t value) { write(address, value); }
  void modify(uint16_t address, uint8_t unchanged, uint8_t changed) {
    write(address, unchanged);
    write(address, changed);
  }
  void modifyZeroPage(uint8_t address, uint8_t unchanged, uint8_t changed) {
    modify(address, unchanged, changed);
  }
  void dummyRead(uint16_t address) { read(address); }
  void idle(uint16_t address) { record(address, memory.base()[address], false); }
  uint8_t vector(uint16_t address) {
    const uint8_t value = memory.base()[address];
    record(address, value, false);
    return value;
  }
  void stop() {}
};

// A run of instructions brings the line's clock and the RIOT timer up to
// clock, the start of the instruction that reaches a chip: all the run's
// instructions before it counted at once. None of them met a timer event
// (the run ends at the instruction that does), so the timer's count is all
// that changed. Out of line: the run's plain accesses never come here.
[[gnu::noinline]] void bringUpToDate(Console& console, uint32_t clock, uint32_t start_clock) {
  console.state.cycle_counter = clock;
  if (console.riot.timer.running)
    console.riot.countWithoutEvent((clock - start_clock) / Console::CLOCKS_PER_CYCLE);
}

// The bus of Cpu::runUntil. Plain memory is read and written inline, with
// one page test for a program byte; the first access in an instruction
// that reaches more brings the clock and the timer up to date for the chip
// it reaches, and ends the run after the instruction.
struct RunBus {
  Console& console;
  Memory& memory;
  uint32_t clock;        // the line's clock at the start of the instruction
  uint32_t limit;        // the run goes on while the clock is below it; never 0 but here:
  uint32_t start_clock;  // the clock when the run started

  // 0 once the clock and the timer are up to date, which ends the run.
  bool caughtUp() const { return limit == 0; }
  // The accesses that reach more than plain memory are made out of line
  // (wiredRunRead and the others, below): the run's own code then holds the
  // registers across nothing but their rare calls.
  bool catchUp() {
    const bool was_up_to_date = caughtUp();
    limit = 0;
    return was_up_to_date;
  }
  uint8_t wiredRead(uint16_t address);
  uint8_t read(uint16_t address) {
    return memory.readIsPlain(address) ? memory.plainByte(address) : wiredRead(address);
  }
  uint8_t fetch(uint16_t address) {
    return __builtin_expect(memory.fetchIsPlain(address), 1) || memory.readIsPlain(address)
               ? memory.plainByte(address)
               : wiredRead(address);
  }
  uint8_t readZeroPage(uint8_t address) {
    return memory.zeroPageReadIsPlain(address) ? memory.plainByte(address) : wiredRead(address);
  }
  void wiredWrite(uint16_t address, uint8_t value);
  void write(uint16_t address, uint8_t value) {
    if (!memory.storeIfPlain(address, value)) wiredWrite(address, value);
  }
  void writeZeroPage(uint8_t address, uint8_t value) {
    if (!memory.storeZeroPageIfPlain(address, value)) wiredWrite(address, value);
  }
  // Where a write only stores, the first of read-modify-write's two writes
  // puts back the byte just read there and the second overwrites it: only
  // the second is made. Anywhere else a chip may see both.
  void wiredModify(uint16_t address, uint8_t unchanged, uint8_t changed);
  void modify(uint16_t address, uint8_t unchanged, uint8_t changed) {
    if (!memory.storeIfPlain(address, changed)) wiredModify(address, unchanged, changed);
  }
  void modifyZeroPage(uint8_t address, uint8_t unchanged, uint8_t changed) {
    if (!memory.storeZeroPageIfPlain(address, changed)) wiredModify(address, unchanged, changed);
  }
  void dummyRead(uint16_t address) { read(address); }
  void idle(uint16_t) {}
  uint8_t vector(uint16_t address) { return memory.plainByte(address); }
  void stop();
};

// The first access of an instruction that reaches a chip brings the clock
// and the timer up to date for it.
[[gnu::cold, gnu::noinline]] uint8_t wiredRunRead(Console& console, uint16_t address, uint32_t clock,
                                                  uint32_t start_clock, bool up_to_date) {
  if (!up_to_date) bringUpToDate(console, clock, start_clock);
  return console.memory.read(address);
}

[[gnu::cold, gnu::noinline]] void wiredRunWrite(Console& console, uint16_t address, uint8_t value,
                                                uint32_t clock, uint32_t start_clock, bool up_to_date) {
  if (!up_to_date) bringUpToDate(console, clock, start_clock);
  console.memory.write(address, value);
}

[[gnu::cold, gnu::noinline]] void wiredRunModify(Console& console, uint16_t address, uint8_t unchanged,
                                                 uint8_t changed, uint32_t clock, uint32_t start_clock,
                                                 bool up_to_date) {
  if (!up_to_date) bringUpToDate(console, clock, start_clock);
  console.memory.write(address, unchanged);
  console.memory.write(address, changed);
}

[[gnu::cold, gnu::noinline]] void haltInRun(Console& console, uint32_t clock, uint32_t start_clock,
                                            bool up_to_date) {
  if (!up_to_date) bringUpToDate(console, clock, start_clock);
}

inline uint8_t RunBus::wiredRead(uint16_t address) {
  return wiredRunRead(console, address, clock, start_clock, catchUp());
}
inline void RunBus::wiredWrite(uint16_t address, uint8_t value) {
  wiredRunWrite(console, address, value, clock, start_clock, catchUp());
}
inline void RunBus::wiredModify(uint16_t address, uint8_t unchanged, uint8_t changed) {
  wiredRunModify(console, address, unchanged, changed, clock, start_clock, catchUp());
}
inline void RunBus::stop() { haltInRun(console, clock, start_clock, catchUp()); }

// --- Flags and arithmetic -----------------------------------------------------

// The registers as the instructions work on them. Nearly every instruction
// sets N and Z from its result, and most programs test them only in the
// next branch, if at all: so N and Z are kept as the result that gives them
// both (nz) and C as 0 or 1, each one store, and P is put together only
// where the chip shows it: pushed, and when the processor's registers are
// read from outside.
struct Registers {
  uint8_t a, x, y, s;
  uint16_t pc;
  // Z is set while the low byte is 0; N while bit 7 or bit 8 is set. A
  // result byte gives both; bit 8 gives N where it does not come from the
  // byte that gives Z (BIT, the decimal adder).
  uint16_t nz;
  uint8_t c;  // C, 0 or 1
  uint8_t p;  // V, D, I and bit 5; its N, Z, C and B bits mean nothing
};

constexpr uint16_t NZ_NEGATIVE = 0x0180;

// N and Z each from their own source.
inline uint16_t nzOf(bool negative, bool zero) { return uint16_t((negative ? 0x100 : 0) | (zero ? 0 : 1)); }

inline uint8_t status(const Registers& r) {
  return uint8_t((r.p & ~(Cpu::FLAG_N | Cpu::FLAG_Z | Cpu::FLAG_C)) |
                 ((r.nz & NZ_NEGATIVE) ? Cpu::FLAG_N : 0) | (uint8_t(r.nz) ? 0 : Cpu::FLAG_Z) | r.c);
}

inline void setStatus(Registers& r, uint8_t p) {
  r.p = p;
  r.nz = nzOf(p & Cpu::FLAG_N, p & Cpu::FLAG_Z);
  r.c = p & Cpu::FLAG_C;
}

inline Registers registersOf(const CpuRegisters& from) {
  Registers r{from.a, from.x, from.y, from.s, from.pc, 0, 0, 0};
  setStatus(r, from.p);
  return r;
}

inline CpuRegisters cpuRegistersOf(const Registers& r) {
  CpuRegisters to;
  to.a = r.a;
  to.x = r.x;
  to.y = r.y;
  to.p = status(r);
  to.s = r.s;
  to.pc = r.pc;
  return to;
}

inline void setOverflow(Registers& r, bool on) {
  r.p = on ? uint8_t(r.p | Cpu::FLAG_V) : uint8_t(r.p & ~Cpu::FLAG_V);
}

inline void setNZ(Registers& r, uint8_t v) { r.nz = v; }

inline void compare(Registers& r, uint8_t reg, uint8_t m) {
  r.c = reg >= m;
  setNZ(r, uint8_t(reg - m));
}

// ADC. In decimal mode the chip corrects each digit as it goes, invalid
// digits included: Z comes from the binary sum, N and V from the sum before
// the high digit's correction, C after it.
void add(Registers& r, uint8_t m) {
  const unsigned a = r.a, carry = r.c;
  const unsigned binary = a + m + carry;
  if (!(r.p & Cpu::FLAG_D)) {
    r.c = binary > 0xFF;
    setOverflow(r, (binary ^ a) & (binary ^ m) & 0x80);
    setNZ(r, r.a = uint8_t(binary));
    return;
  }
  unsigned low = (a & 0x0F) + (m & 0x0F) + carry;
  if (low >= 0x0A) low = ((low + 0x06) & 0x0F) + 0x10;
  unsigned sum = (a & 0xF0) + (m & 0xF0) + low;
  r.nz = nzOf(sum & 0x80, uint8_t(binary) == 0);
  setOverflow(r, (sum ^ a) & (sum ^ m) & 0x80);
  if (sum >= 0xA0) sum += 0x60;
  r.c = sum >= 0x100;
  r.a = uint8_t(sum);
}

// SBC. Its flags are those of the binary difference in both modes; decimal
// mode only corrects the digits of A.
void subtract(Registers& r, uint8_t m) {
  const int a = r.a, carry = r.c;
  const int binary = a - m - (1 - carry);
  r.c = binary >= 0;
  setOverflow(r, (a ^ m) & (a ^ binary) & 0x80);
  setNZ(r, uint8_t(binary));
  if (!(r.p & Cpu::FLAG_D)) {
    r.a = uint8_t(binary);
    return;
  }
  int low = (a & 0x0F) - (m & 0x0F) + carry - 1;
  if (low < 0) low = ((low - 0x06) & 0x0F) - 0x10;
  int difference = (a & 0xF0) - (m & 0xF0) + low;
  if (difference < 0) difference -= 0x60;
  r.a = uint8_t(difference);
}

// ARR: AND, then ROR A through the adder, which in decimal mode corrects the
// digits of the shifted value and takes C from the high digit.
void andRotateRight(Registers& r, uint8_t m) {
  const uint8_t t = r.a & m;
  const uint8_t carry = r.c;
  uint8_t result = uint8_t(t >> 1 | carry << 7);
  if (!(r.p & Cpu::FLAG_D)) {
    setNZ(r, result);
    r.c = (result >> 6) & 1;
    setOverflow(r, (result ^ (result << 1)) & 0x40);  // bit 6 xor bit 5
    r.a = result;
    return;
  }
  r.nz = nzOf(carry, result == 0);
  setOverflow(r, (t ^ result) & 0x40);
  const unsigned low = t & 0x0F, high = t >> 4;
  if (low + (low & 1) > 5) result = uint8_t((result & 0xF0) | ((result + 0x06) & 0x0F));
  const bool high_carry = high + (high & 1) > 5;
  r.c = high_carry;
  if (high_carry) result = uint8_t(result + 0x60);
  r.a = result;
}

inline void shiftLeft(Registers& r, uint8_t& v) {
  r.c = v >> 7;
  v = uint8_t(v << 1);
}

inline void shiftRight(Registers& r, uint8_t& v) {
  r.c = v & 0x01;
  v >>= 1;
}

inline void rotateLeft(Registers& r, uint8_t& v) {
  const uint8_t carry = r.c;
  r.c = v >> 7;
  v = uint8_t(v << 1 | carry);
}

inline void rotateRight(Registers& r, uint8_t& v) {
  const uint8_t carry = r.c;
  r.c = v & 0x01;
  v = uint8_t(v >> 1 | carry << 7);
}

// The magic constant of ANE and LXA: the bits of A that the chip's bus
// conflict lets through, the usual model's value.
constexpr uint8_t ANE_CONSTANT = 0xEE;

// --- The instructions ---------------------------------------------------------
// Each step serves every addressing mode of its instruction.
// clang-format off
constexpr Instruction LDA = {"LDA", READ, [](Registers& r, uint8_t& m) { setNZ(r, r.a = m); }};
constexpr Instruction LDX = {"LDX", READ, [](Registers& r, uint8_t& m) { setNZ(r, r.x = m); }};
constexpr Instruction LDY = {"LDY", READ, [](Registers& r, uint8_t& m) { setNZ(r, r.y = m); }};
constexpr Instruction STA = {"STA", WRITE, [](Registers& r, uint8_t& v) { v = r.a; }};
constexpr Instruction STX = {"STX", WRITE, [](Registers& r, uint8_t& v) { v = r.x; }};
constexpr Instruction STY = {"STY", WRITE, [](Registers& r, uint8_t& v) { v = r.y; }};

constexpr Instruction TAX = {"TAX", IMPLIED, [](Registers& r, uint8_t&) { setNZ(r, r.x = r.a); }};
constexpr Instruction TAY = {"TAY", IMPLIED, [](Registers& r, uint8_t&) { setNZ(r, r.y = r.a); }};
constexpr Instruction TXA = {"TXA", IMPLIED, [](Registers& r, uint8_t&) { setNZ(r, r.a = r.x); }};
constexpr Instruction TYA = {"TYA", IMPLIED, [](Registers& r, uint8_t&) { setNZ(r, r.a = r.y); }};
constexpr Instruction TSX = {"TSX", IMPLIED, [](Registers& r, uint8_t&) { setNZ(r, r.x = r.s); }};
constexpr Instruction TXS = {"TXS", IMPLIED, [](Registers& r, uint8_t&) { r.s = r.x; }};
constexpr Instruction INX = {"INX", IMPLIED, [](Registers& r, uint8_t&) { setNZ(r, ++r.x); }};
constexpr Instruction INY = {"INY", IMPLIED, [](Registers& r, uint8_t&) { setNZ(r, ++r.y); }};
constexpr Instruction DEX = {"DEX", IMPLIED, [](Registers& r, uint8_t&) { setNZ(r, --r.x); }};
constexpr Instruction DEY = {"DEY", IMPLIED, [](Registers& r, uint8_t&) { setNZ(r, --r.y); }};

constexpr Instruction ORA = {"ORA", READ, [](Registers& r, uint8_t& m) { setNZ(r, r.a |= m); }};
constexpr Instruction AND = {"AND", READ, [](Registers& r, uint8_t& m) { setNZ(r, r.a &= m); }};
constexpr Instruction EOR = {"EOR", READ, [](Registers& r, uint8_t& m) { setNZ(r, r.a ^= m); }};
constexpr Instruction ADC = {"ADC", READ, [](Registers& r, uint8_t& m) { add(r, m); }};
constexpr Instruction SBC = {"SBC", READ, [](Registers& r, uint8_t& m) { subtract(r, m); }};
constexpr Instruction CMP = {"CMP", READ, [](Registers& r, uint8_t& m) { compare(r, r.a, m); }};
constexpr Instruction CPX = {"CPX", READ, [](Registers& r, uint8_t& m) { compare(r, r.x, m); }};
constexpr Instruction CPY = {"CPY", READ, [](Registers& r, uint8_t& m) { compare(r, r.y, m); }};
constexpr Instruction BIT = {"BIT", READ, [](Registers& r, uint8_t& m) {
  r.nz = uint16_t((r.a & m) | (m & 0x80) << 1);
  setOverflow(r, m & Cpu::FLAG_V);
}};

constexpr Instruction INC = {"INC", MODIFY, [](Registers& r, uint8_t& v) { setNZ(r, ++v); }};
constexpr Instruction DEC = {"DEC", MODIFY, [](Registers& r, uint8_t& v) { setNZ(r, --v); }};
constexpr Instruction ASL = {"ASL", MODIFY, [](Registers& r, uint8_t& v) { shiftLeft(r, v); setNZ(r, v); }};
constexpr Instruction LSR = {"LSR", MODIFY, [](Registers& r, uint8_t& v) { shiftRight(r, v); setNZ(r, v); }};
constexpr Instruction ROL = {"ROL", MODIFY, [](Registers& r, uint8_t& v) { rotateLeft(r, v); setNZ(r, v); }};
constexpr Instruction ROR = {"ROR", MODIFY, [](Registers& r, uint8_t& v) { rotateRight(r, v); setNZ(r, v); }};

// PHP and BRK push P with bits 4 and 5 set; PLP and RTI drop them.
constexpr Instruction PHA = {"PHA", PUSH, [](Registers& r, uint8_t& v) { v = r.a; }};
constexpr Instruction PHP = {"PHP", PUSH, [](Registers& r, uint8_t& v) { v = status(r) | Cpu::FLAG_B | Cpu::FLAG_UNUSED; }};
constexpr Instruction PLA = {"PLA", PULL, [](Registers& r, uint8_t& v) { setNZ(r, r.a = v); }};
constexpr Instruction PLP = {"PLP", PULL, [](Registers& r, uint8_t& v) { setStatus(r, Cpu::statusFromByte(v)); }};

constexpr Instruction JMP = {"JMP", JUMP, [](Registers&, uint8_t&) {}};
constexpr Instruction JSR = {"JSR", CALL, [](Registers&, uint8_t&) {}};
constexpr Instruction RTS = {"RTS", RETURN, [](Registers&, uint8_t&) {}};
constexpr Instruction RTI = {"RTI", RETURN_FROM_INTERRUPT, [](Registers&, uint8_t&) {}};
constexpr Instruction BRK = {"BRK", BREAK, [](Registers&, uint8_t&) {}};

constexpr Instruction BPL = {"BPL", BRANCH, [](Registers& r, uint8_t& taken) { taken = !(r.nz & NZ_NEGATIVE); }};
constexpr Instruction BMI = {"BMI", BRANCH, [](Registers& r, uint8_t& taken) { taken = (r.nz & NZ_NEGATIVE) != 0; }};
constexpr Instruction BVC = {"BVC", BRANCH, [](Registers& r, uint8_t& taken) { taken = !(r.p & Cpu::FLAG_V); }};
constexpr Instruction BVS = {"BVS", BRANCH, [](Registers& r, uint8_t& taken) { taken = (r.p & Cpu::FLAG_V) != 0; }};
constexpr Instruction BCC = {"BCC", BRANCH, [](Registers& r, uint8_t& taken) { taken = !r.c; }};
constexpr Instruction BCS = {"BCS", BRANCH, [](Registers& r, uint8_t& taken) { taken = r.c; }};
constexpr Instruction BNE = {"BNE", BRANCH, [](Registers& r, uint8_t& taken) { taken = uint8_t(r.nz) != 0; }};
constexpr Instruction BEQ = {"BEQ", BRANCH, [](Registers& r, uint8_t& taken) { taken = uint8_t(r.nz) == 0; }};

constexpr Instruction CLC = {"CLC", IMPLIED, [](Registers& r, uint8_t&) { r.c = 0; }};
constexpr Instruction SEC = {"SEC", IMPLIED, [](Registers& r, uint8_t&) { r.c = 1; }};
constexpr Instruction CLI = {"CLI", IMPLIED, [](Registers& r, uint8_t&) { r.p &= ~Cpu::FLAG_I; }};
constexpr Instruction SEI = {"SEI", IMPLIED, [](Registers& r, uint8_t&) { r.p |= Cpu::FLAG_I; }};
constexpr Instruction CLV = {"CLV", IMPLIED, [](Registers& r, uint8_t&) { r.p &= ~Cpu::FLAG_V; }};
constexpr Instruction CLD = {"CLD", IMPLIED, [](Registers& r, uint8_t&) { r.p &= ~Cpu::FLAG_D; }};
constexpr Instruction SED = {"SED", IMPLIED, [](Registers& r, uint8_t&) { r.p |= Cpu::FLAG_D; }};
constexpr Instruction NOP = {"NOP", IMPLIED, [](Registers&, uint8_t&) {}};

// The undocumented instructions: what the chip's decoder does with the other
// opcodes, mostly two documented operations at once.
// The operand-taking NOPs: the zero-page and immediate forms read their
// operand, the absolute one reads nothing, the absolute,X ones read the
// uncarried address only and never pay for a page crossing.
constexpr Instruction SKB = {"NOP", READ, [](Registers&, uint8_t&) {}};
constexpr Instruction IGN = {"NOP", IGNORE, [](Registers&, uint8_t&) {}};
constexpr Instruction SLO = {"SLO", MODIFY, [](Registers& r, uint8_t& v) { shiftLeft(r, v); setNZ(r, r.a |= v); }};
constexpr Instruction RLA = {"RLA", MODIFY, [](Registers& r, uint8_t& v) { rotateLeft(r, v); setNZ(r, r.a &= v); }};
constexpr Instruction SRE = {"SRE", MODIFY, [](Registers& r, uint8_t& v) { shiftRight(r, v); setNZ(r, r.a ^= v); }};
constexpr Instruction RRA = {"RRA", MODIFY, [](Registers& r, uint8_t& v) { rotateRight(r, v); add(r, v); }};
constexpr Instruction DCP = {"DCP", MODIFY, [](Registers& r, uint8_t& v) { compare(r, r.a, --v); }};
constexpr Instruction ISC = {"ISC", MODIFY, [](Registers& r, uint8_t& v) { subtract(r, ++v); }};
constexpr Instruction SAX = {"SAX", WRITE, [](Registers& r, uint8_t& v) { v = r.a & r.x; }};
constexpr Instruction LAX = {"LAX", READ, [](Registers& r, uint8_t& m) { setNZ(r, r.a = r.x = m); }};
constexpr Instruction LAS = {"LAS", READ, [](Registers& r, uint8_t& m) {
  setNZ(r, r.a = r.x = r.s = r.s & m);
}};
constexpr Instruction ANC = {"ANC", READ, [](Registers& r, uint8_t& m) { setNZ(r, r.a &= m); r.c = r.a >> 7; }};
constexpr Instruction ALR = {"ALR", READ, [](Registers& r, uint8_t& m) { r.a &= m; shiftRight(r, r.a); setNZ(r, r.a); }};
constexpr Instruction ARR = {"ARR", READ, [](Registers& r, uint8_t& m) { andRotateRight(r, m); }};
constexpr Instruction SBX = {"SBX", READ, [](Registers& r, uint8_t& m) {
  const uint8_t both = r.a & r.x; compare(r, both, m); r.x = uint8_t(both - m);
}};
constexpr Instruction ANE = {"ANE", READ, [](Registers& r, uint8_t& m) {
  setNZ(r, r.a = (r.a | ANE_CONSTANT) & r.x & m);
}};
constexpr Instruction LXA = {"LXA", READ, [](Registers& r, uint8_t& m) {
  setNZ(r, r.a = r.x = (r.a | ANE_CONSTANT) & m);
}};
constexpr Instruction SHA = {"SHA", STORE_HIGH, [](Registers& r, uint8_t& v) { v = r.a & r.x; }};
constexpr Instruction SHX = {"SHX", STORE_HIGH, [](Registers& r, uint8_t& v) { v = r.x; }};
constexpr Instruction SHY = {"SHY", STORE_HIGH, [](Registers& r, uint8_t& v) { v = r.y; }};
constexpr Instruction TAS = {"TAS", STORE_HIGH, [](Registers& r, uint8_t& v) { v = r.s = r.a & r.x; }};
constexpr Instruction JAM = {"JAM", HALT, [](Registers&, uint8_t&) {}};
// clang-format on

struct Opcode {
  const Instruction& instruction;
  Mode mode;
  uint8_t cycles;  // base cycles; branches and page-crossing reads add theirs
};

// The opcode map: instruction, addressing mode and base cycles of each
// opcode, row = high digit, column = low digit. It drives the dispatch, the
// cycle counts and the disassembler.
// clang-format off
constexpr Opcode OPCODES[256] = {
    //        _0           _1           _2           _3           _4           _5           _6           _7           _8           _9           _A           _B           _C           _D           _E           _F
    /* 0_ */ {BRK,IMP,7}, {ORA,IZX,6}, {JAM,IMP,3}, {SLO,IZX,8}, {SKB,ZPG,3}, {ORA,ZPG,3}, {ASL,ZPG,5}, {SLO,ZPG,5}, {PHP,IMP,3}, {ORA,IMM,2}, {ASL,ACC,2}, {ANC,IMM,2}, {IGN,ABS,3}, {ORA,ABS,4}, {ASL,ABS,6}, {SLO,ABS,6},
    /* 1_ */ {BPL,REL,2}, {ORA,IZY,5}, {JAM,IMP,3}, {SLO,IZY,8}, {SKB,ZPX,4}, {ORA,ZPX,4}, {ASL,ZPX,6}, {SLO,ZPX,6}, {CLC,IMP,2}, {ORA,ABY,4}, {NOP,IMP,2}, {SLO,ABY,7}, {IGN,ABX,4}, {ORA,ABX,4}, {ASL,ABX,7}, {SLO,ABX,7},
    /* 2_ */ {JSR,ABS,6}, {AND,IZX,6}, {JAM,IMP,3}, {RLA,IZX,8}, {BIT,ZPG,3}, {AND,ZPG,3}, {ROL,ZPG,5}, {RLA,ZPG,5}, {PLP,IMP,4}, {AND,IMM,2}, {ROL,ACC,2}, {ANC,IMM,2}, {BIT,ABS,4}, {AND,ABS,4}, {ROL,ABS,6}, {RLA,ABS,6},
    /* 3_ */ {BMI,REL,2}, {AND,IZY,5}, {JAM,IMP,3}, {RLA,IZY,8}, {SKB,ZPX,4}, {AND,ZPX,4}, {ROL,ZPX,6}, {RLA,ZPX,6}, {SEC,IMP,2}, {AND,ABY,4}, {NOP,IMP,2}, {RLA,ABY,7}, {IGN,ABX,4}, {AND,ABX,4}, {ROL,ABX,7}, {RLA,ABX,7},
    /* 4_ */ {RTI,IMP,6}, {EOR,IZX,6}, {JAM,IMP,3}, {SRE,IZX,8}, {SKB,ZPG,3}, {EOR,ZPG,3}, {LSR,ZPG,5}, {SRE,ZPG,5}, {PHA,IMP,3}, {EOR,IMM,2}, {LSR,ACC,2}, {ALR,IMM,2}, {JMP,ABS,3}, {EOR,ABS,4}, {LSR,ABS,6}, {SRE,ABS,6},
    /* 5_ */ {BVC,REL,2}, {EOR,IZY,5}, {JAM,IMP,3}, {SRE,IZY,8}, {SKB,ZPX,4}, {EOR,ZPX,4}, {LSR,ZPX,6}, {SRE,ZPX,6}, {CLI,IMP,2}, {EOR,ABY,4}, {NOP,IMP,2}, {SRE,ABY,7}, {IGN,ABX,4}, {EOR,ABX,4}, {LSR,ABX,7}, {SRE,ABX,7},
    /* 6_ */ {RTS,IMP,6}, {ADC,IZX,6}, {JAM,IMP,3}, {RRA,IZX,8}, {SKB,ZPG,3}, {ADC,ZPG,3}, {ROR,ZPG,5}, {RRA,ZPG,5}, {PLA,IMP,4}, {ADC,IMM,2}, {ROR,ACC,2}, {ARR,IMM,2}, {JMP,IND,5}, {ADC,ABS,4}, {ROR,ABS,6}, {RRA,ABS,6},
    /* 7_ */ {BVS,REL,2}, {ADC,IZY,5}, {JAM,IMP,3}, {RRA,IZY,8}, {SKB,ZPX,4}, {ADC,ZPX,4}, {ROR,ZPX,6}, {RRA,ZPX,6}, {SEI,IMP,2}, {ADC,ABY,4}, {NOP,IMP,2}, {RRA,ABY,7}, {IGN,ABX,4}, {ADC,ABX,4}, {ROR,ABX,7}, {RRA,ABX,7},
    /* 8_ */ {SKB,IMM,2}, {STA,IZX,6}, {SKB,IMM,2}, {SAX,IZX,6}, {STY,ZPG,3}, {STA,ZPG,3}, {STX,ZPG,3}, {SAX,ZPG,3}, {DEY,IMP,2}, {SKB,IMM,2}, {TXA,IMP,2}, {ANE,IMM,2}, {STY,ABS,4}, {STA,ABS,4}, {STX,ABS,4}, {SAX,ABS,4},
    /* 9_ */ {BCC,REL,2}, {STA,IZY,6}, {JAM,IMP,3}, {SHA,IZY,6}, {STY,ZPX,4}, {STA,ZPX,4}, {STX,ZPY,4}, {SAX,ZPY,4}, {TYA,IMP,2}, {STA,ABY,5}, {TXS,IMP,2}, {TAS,ABY,5}, {SHY,ABX,5}, {STA,ABX,5}, {SHX,ABY,5}, {SHA,ABY,5},
    /* A_ */ {LDY,IMM,2}, {LDA,IZX,6}, {LDX,IMM,2}, {LAX,IZX,6}, {LDY,ZPG,3}, {LDA,ZPG,3}, {LDX,ZPG,3}, {LAX,ZPG,3}, {TAY,IMP,2}, {LDA,IMM,2}, {TAX,IMP,2}, {LXA,IMM,2}, {LDY,ABS,4}, {LDA,ABS,4}, {LDX,ABS,4}, {LAX,ABS,4},
    /* B_ */ {BCS,REL,2}, {LDA,IZY,5}, {JAM,IMP,3}, {LAX,IZY,5}, {LDY,ZPX,4}, {LDA,ZPX,4}, {LDX,ZPY,4}, {LAX,ZPY,4}, {CLV,IMP,2}, {LDA,ABY,4}, {TSX,IMP,2}, {LAS,ABY,4}, {LDY,ABX,4}, {LDA,ABX,4}, {LDX,ABY,4}, {LAX,ABY,4},
    /* C_ */ {CPY,IMM,2}, {CMP,IZX,6}, {SKB,IMM,2}, {DCP,IZX,8}, {CPY,ZPG,3}, {CMP,ZPG,3}, {DEC,ZPG,5}, {DCP,ZPG,5}, {INY,IMP,2}, {CMP,IMM,2}, {DEX,IMP,2}, {SBX,IMM,2}, {CPY,ABS,4}, {CMP,ABS,4}, {DEC,ABS,6}, {DCP,ABS,6},
    /* D_ */ {BNE,REL,2}, {CMP,IZY,5}, {JAM,IMP,3}, {DCP,IZY,8}, {SKB,ZPX,4}, {CMP,ZPX,4}, {DEC,ZPX,6}, {DCP,ZPX,6}, {CLD,IMP,2}, {CMP,ABY,4}, {NOP,IMP,2}, {DCP,ABY,7}, {IGN,ABX,4}, {CMP,ABX,4}, {DEC,ABX,7}, {DCP,ABX,7},
    /* E_ */ {CPX,IMM,2}, {SBC,IZX,6}, {SKB,IMM,2}, {ISC,IZX,8}, {CPX,ZPG,3}, {SBC,ZPG,3}, {INC,ZPG,5}, {ISC,ZPG,5}, {INX,IMP,2}, {SBC,IMM,2}, {NOP,IMP,2}, {SBC,IMM,2}, {CPX,ABS,4}, {SBC,ABS,4}, {INC,ABS,6}, {ISC,ABS,6},
    /* F_ */ {BEQ,REL,2}, {SBC,IZY,5}, {JAM,IMP,3}, {ISC,IZY,8}, {SKB,ZPX,4}, {SBC,ZPX,4}, {INC,ZPX,6}, {ISC,ZPX,6}, {SED,IMP,2}, {SBC,ABY,4}, {NOP,IMP,2}, {ISC,ABY,7}, {IGN,ABX,4}, {SBC,ABX,4}, {INC,ABX,7}, {ISC,ABX,7},
};
// clang-format on

constexpr int haltingOpcodes() {
  int count = 0;
  for (const Opcode& opcode : OPCODES) count += opcode.instruction.access == HALT;
  return count;
}
static_assert(haltingOpcodes() == 12, "the NMOS 6502 halts on twelve opcodes");

inline uint16_t indexed(uint16_t base, uint8_t index, bool& crossed) {
  const uint16_t address = uint16_t(base + index);
  crossed = (address ^ base) & 0xFF00;
  return address;
}

// The processor on a bus: the addressing modes, the stack and the bus cycles
// of every kind of instruction. Each handler makes one for its instruction;
// inlined, it is the references it holds and its own copy of the registers,
// which the compiler keeps field by field in the host's registers and which
// go back to the processor when its instructions are done (writeBack).
template <class Bus>
struct Core {
  Core(Cpu& cpu, Bus bus) : cpu(cpu), registers(registersOf(cpu.registers)), bus(bus) {}

  Cpu& cpu;
  Registers registers;
  Bus bus;

  void writeBack() { cpu.registers = cpuRegistersOf(registers); }

  // PLAIN: the instruction's bytes are known to read as plain memory (a run
  // tests them once, at its opcode), so its fetches test nothing.
  template <bool PLAIN = false>
  uint8_t fetch() {
    if constexpr (PLAIN)
      return bus.memory.plainByte(registers.pc++);
    else
      return bus.fetch(registers.pc++);
  }

  template <bool PLAIN = false>
  uint16_t fetchWord() {
    const uint8_t low = fetch<PLAIN>();
    const uint8_t high = fetch<PLAIN>();
    return uint16_t(high << 8 | low);
  }

  // The stack page goes through the bus, so pushes take part in its mirror.
  void push(uint8_t v) { bus.write(uint16_t(0x0100 | registers.s--), v); }

  uint8_t pull() { return bus.read(uint16_t(0x0100 | ++registers.s)); }

  // The cycle before a pull, spent reading the top of the stack.
  void idleAtStack() { bus.idle(uint16_t(0x0100 | registers.s)); }

  // A pointer in page zero: its high byte comes from the next byte of page
  // zero, so a pointer at 0xFF ends at 0x00.
  uint16_t readPointer(uint8_t z) {
    const uint8_t low = bus.readZeroPage(z);
    const uint8_t high = bus.readZeroPage(uint8_t(z + 1));
    return uint16_t(high << 8 | low);
  }

  // Zero page indexed: the chip reads the base while it adds the index, and the
  // sum stays in page zero.
  template <bool PLAIN>
  uint8_t zeroPageIndexed(uint8_t index) {
    const uint8_t base = fetch<PLAIN>();
    bus.idle(base);
    return uint8_t(base + index);
  }

  // The addressing-mode step: reads the operand bytes and forms the effective
  // address (for branches, the destination).
  template <Mode MODE, bool PLAIN>
  uint16_t effectiveAddress(bool& crossed) {
    if constexpr (MODE == IMM) {
      return registers.pc++;
    } else if constexpr (MODE == ZPG) {
      return fetch<PLAIN>();
    } else if constexpr (MODE == ZPX) {
      return zeroPageIndexed<PLAIN>(registers.x);
    } else if constexpr (MODE == ZPY) {
      return zeroPageIndexed<PLAIN>(registers.y);
    } else if constexpr (MODE == ABS) {
      return fetchWord<PLAIN>();
    } else if constexpr (MODE == ABX) {
      return indexed(fetchWord<PLAIN>(), registers.x, crossed);
    } else if constexpr (MODE == ABY) {
      return indexed(fetchWord<PLAIN>(), registers.y, crossed);
    } else if constexpr (MODE == IZX) {
      return readPointer(zeroPageIndexed<PLAIN>(registers.x));
    } else if constexpr (MODE == IZY) {
      return indexed(readPointer(fetch<PLAIN>()), registers.y, crossed);
    } else if constexpr (MODE == REL) {
      const int8_t offset = int8_t(fetch<PLAIN>());
      return uint16_t(registers.pc + offset);
    } else if constexpr (MODE == IND) {
      // The pointer's high byte comes from the same page: JMP ($12FF) reads
      // 0x12FF and 0x1200.
      const uint16_t pointer = fetchWord<PLAIN>();
      const uint8_t low = bus.read(pointer);
      const uint8_t high = bus.read(uint16_t((pointer & 0xFF00) | uint8_t(pointer + 1)));
      return uint16_t(high << 8 | low);
    } else {
      return 0;  // implied and accumulator
    }
  }

  // The operand's read: a program byte, a page-zero byte or any other.
  template <Mode MODE, bool PLAIN>
  uint8_t readOperand(uint16_t address) {
    if constexpr (MODE == IMM && PLAIN)
      return bus.memory.plainByte(address);
    else if constexpr (MODE == IMM)
      return bus.fetch(address);
    else if constexpr (MODE == ZPG || MODE == ZPX || MODE == ZPY)
      return bus.readZeroPage(uint8_t(address));
    else
      return bus.read(address);
  }

  template <Mode MODE>
  void writeOperand(uint16_t address, uint8_t v) {
    if constexpr (MODE == ZPG || MODE == ZPX || MODE == ZPY)
      bus.writeZeroPage(uint8_t(address), v);
    else
      bus.write(address, v);
  }

  template <Mode MODE>
  void modifyOperand(uint16_t address, uint8_t unchanged, uint8_t changed) {
    if constexpr (MODE == ZPG || MODE == ZPX || MODE == ZPY)
      bus.modifyZeroPage(uint8_t(address), unchanged, changed);
    else
      bus.modify(address, unchanged, changed);
  }

  // An indexed mode reads the address before the carry into its high byte is
  // done: a read whose index crosses a page reads twice, and every store and
  // read-modify-write reads once before it writes.
  template <Mode MODE, Access ACCESS>
  void readUncarried(uint16_t address, bool crossed) {
    if constexpr (MODE == ABX || MODE == ABY || MODE == IZY) {
      const uint16_t uncarried = crossed ? uint16_t(address - 0x0100) : address;
      if constexpr (ACCESS == READ) {
        if (crossed) bus.dummyRead(uncarried);
      } else {
        bus.dummyRead(uncarried);
      }
    }
  }

  // JSR reads the high byte of its target after it has pushed the return
  // address (the address of that byte), so a JSR in the stack page reads what
  // it pushed.
  template <bool PLAIN>
  void call() {
    const uint8_t low = fetch<PLAIN>();
    idleAtStack();
    push(uint8_t(registers.pc >> 8));
    push(uint8_t(registers.pc));
    // A read as any other: the pushes came between the instruction's
    // fetches and this one.
    const uint8_t high = bus.read(registers.pc);
    registers.pc = uint16_t(high << 8 | low);
  }

  uint16_t pullWord() {
    const uint8_t low = pull();
    const uint8_t high = pull();
    return uint16_t(high << 8 | low);
  }

  void returnFromSubroutine() {
    bus.idle(registers.pc);
    idleAtStack();
    registers.pc = pullWord();
    bus.idle(registers.pc++);
  }

  void returnFromInterrupt() {
    bus.idle(registers.pc);
    idleAtStack();
    setStatus(registers, Cpu::statusFromByte(pull()));
    registers.pc = pullWord();
  }

  uint16_t readVector(uint16_t address) {
    const uint8_t low = bus.vector(address);
    const uint8_t high = bus.vector(uint16_t(address + 1));
    return uint16_t(high << 8 | low);
  }

  // The interrupt entry: return address, then P with bit 5 set and B as
  // given, then the vector, with I set.
  void interrupt(uint16_t vector, uint8_t break_flag) {
    push(uint8_t(registers.pc >> 8));
    push(uint8_t(registers.pc));
    push(uint8_t((status(registers) & ~Cpu::FLAG_B) | break_flag | Cpu::FLAG_UNUSED));
    registers.p |= Cpu::FLAG_I;
    registers.pc = readVector(vector);
  }

  // BRK skips the byte after it: the return address is BRK + 2.
  void breakInstruction() {
    bus.idle(registers.pc++);
    interrupt(Cpu::BREAK_VECTOR, Cpu::FLAG_B);
  }

  // The halt: the chip reads the byte after the opcode and stops for good. PC
  // is left on the halting opcode, where a trace shows why the chip stopped.
  void halt() {
    bus.idle(registers.pc);
    bus.idle(registers.pc);
    registers.pc--;
    cpu.setHalted(true);
    bus.stop();
  }

  // SHA, SHX, SHY, TAS: the value meets the base address's high byte + 1 on the
  // bus, and a page crossing puts the stored value into the address's high
  // byte as well.
  void storeHigh(uint16_t address, bool crossed, uint8_t v) {
    const uint8_t base_high = uint8_t((address >> 8) - crossed);
    v &= uint8_t(base_high + 1);
    const uint16_t target = crossed ? uint16_t(v << 8 | (address & 0x00FF)) : address;
    bus.write(target, v);
  }

  // A taken branch reads the next opcode while it adds the offset, and the
  // address in the old page while it fixes a page crossing.
  uint32_t branch(uint16_t target) {
    bus.idle(registers.pc);
    const bool crossed = (target ^ registers.pc) & 0xFF00;
    if (crossed) bus.idle(uint16_t((registers.pc & 0xFF00) | (target & 0x00FF)));
    registers.pc = target;
    return 1 + crossed;
  }

  // One handler per mode x instruction: the addressing-mode step, then the
  // instruction's step; returns the extra cycles.
  template <Mode MODE, Access ACCESS, Step STEP, bool PLAIN>
  uint32_t perform() {
    uint8_t v = 0;
    if constexpr (ACCESS == IMPLIED) {
      bus.idle(registers.pc);
      STEP(registers, v);
    } else if constexpr (ACCESS == PUSH) {
      bus.idle(registers.pc);
      STEP(registers, v);
      push(v);
    } else if constexpr (ACCESS == PULL) {
      bus.idle(registers.pc);
      idleAtStack();
      v = pull();
      STEP(registers, v);
    } else if constexpr (ACCESS == CALL) {
      call<PLAIN>();
    } else if constexpr (ACCESS == RETURN) {
      returnFromSubroutine();
    } else if constexpr (ACCESS == RETURN_FROM_INTERRUPT) {
      returnFromInterrupt();
    } else if constexpr (ACCESS == BREAK) {
      breakInstruction();
    } else if constexpr (ACCESS == HALT) {
      halt();
    } else if constexpr (ACCESS == MODIFY && MODE == ACC) {
      bus.idle(registers.pc);
      STEP(registers, registers.a);
    } else {
      bool crossed = false;
      const uint16_t address = effectiveAddress<MODE, PLAIN>(crossed);
      readUncarried<MODE, ACCESS>(address, crossed);
      if constexpr (ACCESS == READ) {
        v = readOperand<MODE, PLAIN>(address);
        STEP(registers, v);
        return crossed;
      } else if constexpr (ACCESS == WRITE) {
        STEP(registers, v);
        writeOperand<MODE>(address, v);
      } else if constexpr (ACCESS == MODIFY) {
        v = readOperand<MODE, PLAIN>(address);
        const uint8_t unchanged = v;
        STEP(registers, v);  // registers only: the bus sees nothing of it
        modifyOperand<MODE>(address, unchanged, v);
      } else if constexpr (ACCESS == STORE_HIGH) {
        STEP(registers, v);
        storeHigh(address, crossed, v);
      } else if constexpr (ACCESS == BRANCH) {
        STEP(registers, v);
        if (v) return branch(address);
      } else if constexpr (ACCESS == JUMP) {
        registers.pc = address;
      }
    }
    return 0;
  }
};

// One opcode's instruction: its base cycles and whatever the instruction adds.
template <class Bus, size_t OPCODE, bool PLAIN = false>
inline uint32_t run(Core<Bus>& core) {
  constexpr const Opcode& opcode = OPCODES[OPCODE];
  return opcode.cycles +
         core.template perform<opcode.mode, opcode.instruction.access, opcode.instruction.step, PLAIN>();
}

// Flattened: the mode, the step and their helpers all inline into the
// opcode's handler, so an instruction costs one indirect call. The processor
// and the bus are both reached from the console, so the handler holds one
// pointer across the register hooks the bus calls.
template <size_t OPCODE>
[[gnu::flatten]] uint32_t execute(Console& console) {
  Core<ConsoleBus> core(console.cpu, ConsoleBus{console.memory});
  const uint32_t cycles = run<ConsoleBus, OPCODE>(core);
  core.writeBack();
  return cycles;
}

template <size_t OPCODE>
[[gnu::flatten]] uint32_t executeTraced(Cpu& cpu, const TracingBus& bus) {
  Core<TracingBus> core(cpu, bus);
  const uint32_t cycles = run<TracingBus, OPCODE>(core);
  core.writeBack();
  return cycles;
}

// executeInstruction's handlers take the console, the traced ones the tracing bus.
using Handler = uint32_t (*)(Console& console);
using TracedHandler = uint32_t (*)(Cpu& cpu, const TracingBus& bus);

template <size_t... OPCODE>
constexpr std::array<Handler, 256> makeHandlers(std::index_sequence<OPCODE...>) {
  return {{&execute<OPCODE>...}};
}

template <size_t... OPCODE>
constexpr std::array<TracedHandler, 256> makeTracedHandlers(std::index_sequence<OPCODE...>) {
  return {{&executeTraced<OPCODE>...}};
}

constexpr std::array<Handler, 256> HANDLERS = makeHandlers(std::make_index_sequence<256>());
constexpr std::array<TracedHandler, 256> TRACED_HANDLERS =
    makeTracedHandlers(std::make_index_sequence<256>());

// A halted processor runs nothing: whatever it fetched, it stays where it is.
uint32_t stayHalted(Console& console) {
  console.cpu.registers.pc--;
  return Cpu::HALTED_CYCLES;
}

template <size_t... OPCODE>
constexpr std::array<Handler, 256> makeHaltedHandlers(std::index_sequence<OPCODE...>) {
  return {{(void(OPCODE), &stayHalted)...}};
}

constexpr std::array<Handler, 256> HALTED_HANDLERS = makeHaltedHandlers(std::make_index_sequence<256>());

// The reads a read-and-branch wait loop can start with (BIT and LDA, zero
// page and absolute): the operand bytes of each, 0 for every other opcode.
constexpr uint8_t waitReadOperandBytes(size_t opcode) {
  return opcode == 0x24 || opcode == 0xA5 ? 1 : opcode == 0x2C || opcode == 0xAD ? 2 : 0;
}

// One instruction of a run; 0 when the run stops before it: a wait loop's
// read (followed by a branch back to it) that the frame loop may skip, as
// it looks for one before every instruction but a run's first.
using RunCore = Core<RunBus>;

template <size_t OPCODE, bool PLAIN>
[[gnu::always_inline]] inline uint32_t runInRun(RunCore& core) {
  if constexpr (constexpr uint8_t operand_bytes = waitReadOperandBytes(OPCODE); operand_bytes != 0) {
    RunBus& bus = core.bus;
    const uint16_t branch_at = uint16_t(core.registers.pc + operand_bytes);
    if (bus.clock != bus.start_clock && !bus.caughtUp() && (bus.memory.plainByte(branch_at) & 0x1F) == 0x10 &&
        uint8_t(bus.memory.plainByte(uint16_t(branch_at + 1)) + 2 + 1 + operand_bytes) == 0) {
      --core.registers.pc;  // the opcode's fetch was a plain read: undone, it did nothing
      return 0;
    }
  }
  return run<RunBus, OPCODE, PLAIN>(core);
}

}  // namespace

// Flattened into one function, so that the registers, the clock and the bus
// stay in the host's registers from one instruction to the next; the
// dispatch is a jump through the switch's table.
[[gnu::flatten]] void Cpu::runUntil(uint32_t clocks) {
  Console& machine = console;
  uint32_t clock = machine.state.cycle_counter;
  const uint32_t start_clock = clock;
  // A run ends at the instruction that brings the timer to an event.
  // (Past the clock it starts at, so that only a caught-up run's is 0.)
  uint32_t limit = clocks;
  if (machine.riot.timer.running) {
    const int64_t before_event = machine.riot.cyclesBeforeEvent();
    const int64_t event_clock =
        int64_t(clock) + (before_event > 0 ? before_event * Console::CLOCKS_PER_CYCLE : 1);
    if (event_clock < int64_t(limit)) limit = uint32_t(event_clock);
  }
  RunCore core(*this, RunBus{machine, machine.memory, clock, limit, start_clock});
  const Memory& memory = machine.memory;
  for (;;) {
    uint32_t ran = 0;
    // An instruction is at most three bytes long: from an opcode in a page's
    // first 254 bytes it stays in that page, whose one test then clears all
    // of its fetches.
    const bool plain = memory.fetchIsPlain(core.registers.pc) && uint8_t(core.registers.pc) <= 0xFD;
    if (__builtin_expect(plain, 1)) {
      switch (core.fetch<true>()) {
#define KX_RUN_CASE(N)             \
  case N:                          \
    ran = runInRun<N, true>(core); \
    break;
#define KX_RUN_CASES4(N) KX_RUN_CASE(N) KX_RUN_CASE(N + 1) KX_RUN_CASE(N + 2) KX_RUN_CASE(N + 3)
#define KX_RUN_CASES16(N) KX_RUN_CASES4(N) KX_RUN_CASES4(N + 4) KX_RUN_CASES4(N + 8) KX_RUN_CASES4(N + 12)
#define KX_RUN_CASES64(N) \
  KX_RUN_CASES16(N) KX_RUN_CASES16(N + 16) KX_RUN_CASES16(N + 32) KX_RUN_CASES16(N + 48)
        KX_RUN_CASES64(0x00)
        KX_RUN_CASES64(0x40)
        KX_RUN_CASES64(0x80)
        KX_RUN_CASES64(0xC0)
#undef KX_RUN_CASE
      }
    } else {
      switch (core.fetch()) {
#define KX_RUN_CASE(N) \
  case N: ran = runInRun<N, false>(core); break;
        KX_RUN_CASES64(0x00)
        KX_RUN_CASES64(0x40)
        KX_RUN_CASES64(0x80)
        KX_RUN_CASES64(0xC0)
#undef KX_RUN_CASES64
#undef KX_RUN_CASES16
#undef KX_RUN_CASES4
#undef KX_RUN_CASE
      }
    }
    if (ran == 0) {
      // Stopped before an instruction: every one run left the timer short
      // of its event (else the run would have ended after it).
      core.writeBack();
      bringUpToDate(machine, core.bus.clock, start_clock);
      return;
    }
    clock = core.bus.clock + Console::CLOCKS_PER_CYCLE * ran;
    if (clock >= core.bus.limit) break;
    core.bus.clock = clock;
  }
  core.writeBack();
  // The last instruction is stepped as a single step is, with the timer's
  // events; all before it were counted without one.
  const uint32_t cycles = (clock - core.bus.clock) / Console::CLOCKS_PER_CYCLE;
  if (!core.bus.caughtUp()) bringUpToDate(machine, core.bus.clock, start_clock);
  machine.state.cycle_counter += Console::CLOCKS_PER_CYCLE * cycles;
  if (machine.riot.timer.running) machine.riot.updateTimer(uint8_t(cycles));
}

// The table executeInstruction dispatches through starts as the running
// processor's; the halt swaps it rather than have every instruction test a flag.
Cpu::Cpu(Console& console) : console(console), dispatch(HANDLERS.data()) {}

uint32_t Cpu::executeInstruction() { return dispatch[console.memory.read(registers.pc++)](console); }

uint32_t Cpu::executeInstructionTraced(BusTrace& trace) {
  trace.count = 0;
  if (is_halted) return HALTED_CYCLES;
  TracingBus bus{console.memory, trace};
  return TRACED_HANDLERS[bus.read(registers.pc++)](*this, bus);
}

void Cpu::setHalted(bool halted) {
  is_halted = halted;
  dispatch = halted ? HALTED_HANDLERS.data() : HANDLERS.data();
}

uint32_t Cpu::resetSequence() {
  setHalted(false);
  registers.p = FLAG_UNUSED | FLAG_I | FLAG_Z;
  registers.pc = Core<ConsoleBus>(*this, {console.memory}).readVector(RESET_VECTOR);
  return 6;
}

uint32_t Cpu::nmi() {
  if (is_halted) return 0;
  Core<ConsoleBus> core(*this, {console.memory});
  core.interrupt(NMI_VECTOR, 0);
  core.writeBack();
  return 7;
}

uint32_t Cpu::irq() {
  if (is_halted || (registers.p & FLAG_I)) return 0;
  Core<ConsoleBus> core(*this, {console.memory});
  core.interrupt(BREAK_VECTOR, 0);
  core.writeBack();
  return 7;
}

std::string Cpu::disassemble(uint16_t address) {
  const uint8_t* memory = console.memory.base();
  const Opcode& opcode = OPCODES[memory[address]];
  const int length = 1 + OPERAND_BYTES[opcode.mode];
  uint8_t bytes[3];
  char hex[12] = "";
  int used = 0;
  for (int i = 0; i < length; ++i) {
    bytes[i] = memory[uint16_t(address + i)];
    used += std::snprintf(hex + used, sizeof hex - used, i ? " %02X" : "%02X", bytes[i]);
  }
  const unsigned byte = bytes[length > 1 ? 1 : 0];
  const unsigned word = length > 2 ? unsigned(bytes[2] << 8 | bytes[1]) : byte;
  char operand[16] = "";
  switch (opcode.mode) {
    case IMP: break;
    case ACC: std::snprintf(operand, sizeof operand, " A"); break;
    case IMM: std::snprintf(operand, sizeof operand, " #$%02X", byte); break;
    case ZPG: std::snprintf(operand, sizeof operand, " $%02X", byte); break;
    case ZPX: std::snprintf(operand, sizeof operand, " $%02X,X", byte); break;
    case ZPY: std::snprintf(operand, sizeof operand, " $%02X,Y", byte); break;
    case ABS: std::snprintf(operand, sizeof operand, " $%04X", word); break;
    case ABX: std::snprintf(operand, sizeof operand, " $%04X,X", word); break;
    case ABY: std::snprintf(operand, sizeof operand, " $%04X,Y", word); break;
    case IZX: std::snprintf(operand, sizeof operand, " ($%02X,X)", byte); break;
    case IZY: std::snprintf(operand, sizeof operand, " ($%02X),Y", byte); break;
    case IND: std::snprintf(operand, sizeof operand, " ($%04X)", word); break;
    case REL: std::snprintf(operand, sizeof operand, " $%04X", uint16_t(address + 2 + int8_t(byte))); break;
  }
  char line[48];
  std::snprintf(line, sizeof line, "%04X  %-8s  %s%s", address, hex, opcode.instruction.name, operand);
  return line;
}

void Cpu::describe(StateIo& io) {
  io.u8(registers.a);
  io.u8(registers.x);
  io.u8(registers.y);
  io.u8(registers.p);
  // Taken as PLP takes a byte: whatever wrote the state, bits 4 and 5 are the chip's.
  if (io.loading()) registers.p = statusFromByte(registers.p);
  io.u8(registers.s);
  io.u16(registers.pc);
}

// Bit 0: halted by a halting opcode; the other bits are spare. The interrupts
// the processor takes are the chips' (Maria's pending display-list interrupt,
// the POKEY's IRQ line) and travel in their blocks.
void Cpu::describeHalt(StateIo& io) {
  constexpr uint8_t HALTED = 0x01;
  uint8_t bits = is_halted ? HALTED : 0;
  io.u8(bits);
  if (io.loading()) setHalted(bits & HALTED);
}
