#include "Cpu.h"

#include <array>
#include <cstdio>
#include <utility>

#include "Memory.h"

namespace Cpu {

CpuRegisters registers;

namespace {

// Working values of the instruction being executed; not part of a save state.
struct Work {
  uint8_t opcode = 0;              // the opcode byte just fetched
  uint16_t effective_address = 0;  // formed by the addressing mode
};
Work work;

enum Mode : uint8_t { IMP, ACC, IMM, ZPG, ZPX, ZPY, ABS, ABX, ABY, IZX, IZY, REL, IND };

// Operand bytes that follow the opcode in each mode, indexed by Mode.
constexpr uint8_t OPERAND_BYTES[] = {0, 0, 1, 1, 1, 1, 2, 2, 2, 1, 1, 1, 2};

// What the shared handler does around an instruction's step, which works on
// one byte `v`:
//   READ    v is the operand read from the effective address (indexed modes
//           pay a cycle for a page crossing);
//   WRITE   the step sets v, which is written to the effective address;
//   MODIFY  v is read, changed and written back (A itself in accumulator mode);
//   BRANCH  the step sets v non-zero to branch to the effective address;
//   NONE    no memory operand: registers, stack, jumps.
enum Access : uint8_t { READ, WRITE, MODIFY, BRANCH, NONE };

using Step = void (*)(uint8_t& v);

struct Instruction {
  char name[4];
  Access access;
  Step step;
};

// Flag and stack helpers shared by the instruction steps.

inline void setFlag(uint8_t flag, bool on) {
  registers.p = on ? uint8_t(registers.p | flag) : uint8_t(registers.p & ~flag);
}

inline void setNZ(uint8_t v) {
  registers.p = uint8_t((registers.p & ~(FLAG_N | FLAG_Z)) | (v & FLAG_N) | (v ? 0 : FLAG_Z));
}

// The stack page goes through the bus, so pushes take part in its mirror.
inline void push(uint8_t v) { Memory::write(uint16_t(0x0100 + registers.s--), v); }
inline uint8_t pull() { return Memory::read(uint16_t(0x0100 + ++registers.s)); }

inline void pushWord(uint16_t v) {
  push(uint8_t(v >> 8));
  push(uint8_t(v));
}

inline uint16_t pullWord() {
  uint8_t low = pull();
  uint8_t high = pull();
  return uint16_t(high << 8 | low);
}

inline uint16_t vector(uint16_t address) {
  const uint8_t* memory = Memory::base();
  return uint16_t(memory[address] | memory[address + 1] << 8);
}

inline void compare(uint8_t reg, uint8_t m) {
  setFlag(FLAG_C, reg >= m);
  setNZ(uint8_t(reg - m));
}

void add(uint8_t m) {
  const unsigned a = registers.a, carry = registers.p & FLAG_C;
  if (!(registers.p & FLAG_D)) {
    const unsigned sum = a + m + carry;
    setFlag(FLAG_C, sum > 0xFF);
    setFlag(FLAG_V, (sum ^ a) & ~(m ^ a) & 0x80);
    setNZ(registers.a = uint8_t(sum));
    return;
  }
  unsigned low = (a & 0x0F) + (m & 0x0F) + carry, high = (a >> 4) + (m >> 4);
  if (low > 9) {
    low += 6;
    high += 1;
  }
  // This processor takes Z from the unreduced sum, and N and V from the high
  // digit before its correction.
  setFlag(FLAG_Z, a + m + carry == 0);
  setFlag(FLAG_N, high & 0x08);
  setFlag(FLAG_V, ~(a ^ m) & ((high << 4) ^ a) & 0x80);
  if (high > 9) high += 6;
  setFlag(FLAG_C, high > 0x0F);
  registers.a = uint8_t(high << 4 | (low & 0x0F));
}

void subtract(uint8_t m) {
  const unsigned a = registers.a, borrow = (registers.p & FLAG_C) ? 0 : 1;
  const unsigned difference = (a - m - borrow) & 0xFFFF;
  // The flags are those of the binary difference in both modes.
  setFlag(FLAG_C, (difference >> 8) == 0);
  setFlag(FLAG_V, (difference ^ a) & (m ^ a) & 0x80);
  setNZ(uint8_t(difference));
  if (!(registers.p & FLAG_D)) {
    registers.a = uint8_t(difference);
    return;
  }
  unsigned low = ((a & 0x0F) - (m & 0x0F) - borrow) & 0xFFFF, high = ((a >> 4) - (m >> 4)) & 0xFFFF;
  if (low > 9) {  // unsigned: every negative digit counts
    low = (low - 6) & 0xFFFF;
    high = (high - 1) & 0xFFFF;
  }
  if (high > 9) high -= 6;
  registers.a = uint8_t(high << 4 | (low & 0x0F));
}

void brk() {
  registers.pc++;  // the byte after BRK is skipped: the return address is BRK + 2
  registers.p |= FLAG_B;
  pushWord(registers.pc);
  push(registers.p);
  registers.p |= FLAG_I;
  registers.pc = vector(BREAK_VECTOR);
}

// The 56 instructions of the NMOS 6502; each step serves every addressing
// mode of its instruction.
// clang-format off
constexpr Instruction LDA = {"LDA", READ, [](uint8_t& m) { setNZ(registers.a = m); }};
constexpr Instruction LDX = {"LDX", READ, [](uint8_t& m) { setNZ(registers.x = m); }};
constexpr Instruction LDY = {"LDY", READ, [](uint8_t& m) { setNZ(registers.y = m); }};
constexpr Instruction STA = {"STA", WRITE, [](uint8_t& v) { v = registers.a; }};
constexpr Instruction STX = {"STX", WRITE, [](uint8_t& v) { v = registers.x; }};
constexpr Instruction STY = {"STY", WRITE, [](uint8_t& v) { v = registers.y; }};

constexpr Instruction TAX = {"TAX", NONE, [](uint8_t&) { setNZ(registers.x = registers.a); }};
constexpr Instruction TAY = {"TAY", NONE, [](uint8_t&) { setNZ(registers.y = registers.a); }};
constexpr Instruction TXA = {"TXA", NONE, [](uint8_t&) { setNZ(registers.a = registers.x); }};
constexpr Instruction TYA = {"TYA", NONE, [](uint8_t&) { setNZ(registers.a = registers.y); }};
constexpr Instruction TSX = {"TSX", NONE, [](uint8_t&) { setNZ(registers.x = registers.s); }};
constexpr Instruction TXS = {"TXS", NONE, [](uint8_t&) { registers.s = registers.x; }};
constexpr Instruction INX = {"INX", NONE, [](uint8_t&) { setNZ(++registers.x); }};
constexpr Instruction INY = {"INY", NONE, [](uint8_t&) { setNZ(++registers.y); }};
constexpr Instruction DEX = {"DEX", NONE, [](uint8_t&) { setNZ(--registers.x); }};
constexpr Instruction DEY = {"DEY", NONE, [](uint8_t&) { setNZ(--registers.y); }};

constexpr Instruction ORA = {"ORA", READ, [](uint8_t& m) { setNZ(registers.a |= m); }};
constexpr Instruction AND = {"AND", READ, [](uint8_t& m) { setNZ(registers.a &= m); }};
constexpr Instruction EOR = {"EOR", READ, [](uint8_t& m) { setNZ(registers.a ^= m); }};
constexpr Instruction ADC = {"ADC", READ, [](uint8_t& m) { add(m); }};
constexpr Instruction SBC = {"SBC", READ, [](uint8_t& m) { subtract(m); }};
constexpr Instruction CMP = {"CMP", READ, [](uint8_t& m) { compare(registers.a, m); }};
constexpr Instruction CPX = {"CPX", READ, [](uint8_t& m) { compare(registers.x, m); }};
constexpr Instruction CPY = {"CPY", READ, [](uint8_t& m) { compare(registers.y, m); }};
constexpr Instruction BIT = {"BIT", READ, [](uint8_t& m) {
  registers.p = uint8_t((registers.p & ~(FLAG_N | FLAG_V | FLAG_Z)) | (m & (FLAG_N | FLAG_V)) |
                        ((registers.a & m) ? 0 : FLAG_Z));
}};

constexpr Instruction INC = {"INC", MODIFY, [](uint8_t& v) { setNZ(++v); }};
constexpr Instruction DEC = {"DEC", MODIFY, [](uint8_t& v) { setNZ(--v); }};
constexpr Instruction ASL = {"ASL", MODIFY, [](uint8_t& v) { setFlag(FLAG_C, v & 0x80); setNZ(v <<= 1); }};
constexpr Instruction LSR = {"LSR", MODIFY, [](uint8_t& v) { setFlag(FLAG_C, v & 0x01); setNZ(v >>= 1); }};
constexpr Instruction ROL = {"ROL", MODIFY, [](uint8_t& v) {
  uint8_t carry = registers.p & FLAG_C; setFlag(FLAG_C, v & 0x80); setNZ(v = uint8_t(v << 1 | carry));
}};
constexpr Instruction ROR = {"ROR", MODIFY, [](uint8_t& v) {
  uint8_t carry = registers.p & FLAG_C; setFlag(FLAG_C, v & 0x01); setNZ(v = uint8_t(v >> 1 | carry << 7));
}};

constexpr Instruction PHA = {"PHA", NONE, [](uint8_t&) { push(registers.a); }};
constexpr Instruction PHP = {"PHP", NONE, [](uint8_t&) { push(registers.p); }};  // B, bit 5 as they are
constexpr Instruction PLA = {"PLA", NONE, [](uint8_t&) { setNZ(registers.a = pull()); }};
constexpr Instruction PLP = {"PLP", NONE, [](uint8_t&) { registers.p = pull(); }};  // all 8 bits

constexpr Instruction JMP = {"JMP", NONE, [](uint8_t&) { registers.pc = work.effective_address; }};
constexpr Instruction JSR = {"JSR", NONE, [](uint8_t&) {
  pushWord(uint16_t(registers.pc - 1)); registers.pc = work.effective_address;
}};
constexpr Instruction RTS = {"RTS", NONE, [](uint8_t&) { registers.pc = uint16_t(pullWord() + 1); }};
constexpr Instruction RTI = {"RTI", NONE, [](uint8_t&) { registers.p = pull(); registers.pc = pullWord(); }};
constexpr Instruction BRK = {"BRK", NONE, [](uint8_t&) { brk(); }};

constexpr Instruction BPL = {"BPL", BRANCH, [](uint8_t& taken) { taken = !(registers.p & FLAG_N); }};
constexpr Instruction BMI = {"BMI", BRANCH, [](uint8_t& taken) { taken = registers.p & FLAG_N; }};
constexpr Instruction BVC = {"BVC", BRANCH, [](uint8_t& taken) { taken = !(registers.p & FLAG_V); }};
constexpr Instruction BVS = {"BVS", BRANCH, [](uint8_t& taken) { taken = registers.p & FLAG_V; }};
constexpr Instruction BCC = {"BCC", BRANCH, [](uint8_t& taken) { taken = !(registers.p & FLAG_C); }};
constexpr Instruction BCS = {"BCS", BRANCH, [](uint8_t& taken) { taken = registers.p & FLAG_C; }};
constexpr Instruction BNE = {"BNE", BRANCH, [](uint8_t& taken) { taken = !(registers.p & FLAG_Z); }};
constexpr Instruction BEQ = {"BEQ", BRANCH, [](uint8_t& taken) { taken = registers.p & FLAG_Z; }};

constexpr Instruction CLC = {"CLC", NONE, [](uint8_t&) { registers.p &= ~FLAG_C; }};
constexpr Instruction SEC = {"SEC", NONE, [](uint8_t&) { registers.p |= FLAG_C; }};
constexpr Instruction CLI = {"CLI", NONE, [](uint8_t&) { registers.p &= ~FLAG_I; }};
constexpr Instruction SEI = {"SEI", NONE, [](uint8_t&) { registers.p |= FLAG_I; }};
constexpr Instruction CLV = {"CLV", NONE, [](uint8_t&) { registers.p &= ~FLAG_V; }};
constexpr Instruction CLD = {"CLD", NONE, [](uint8_t&) { registers.p &= ~FLAG_D; }};
constexpr Instruction SED = {"SED", NONE, [](uint8_t&) { registers.p |= FLAG_D; }};
constexpr Instruction NOP = {"NOP", NONE, [](uint8_t&) {}};

// The 105 undocumented opcodes are no instructions on this processor: one
// byte, no effect, no time.
constexpr Instruction UNDEFINED = {"???", NONE, [](uint8_t&) {}};
// clang-format on

struct Opcode {
  const Instruction& instruction;
  Mode mode;
  uint8_t cycles;  // base cycles; branches and page crossings add theirs
};

constexpr Opcode XXX = {UNDEFINED, IMP, 0};

// The opcode map: instruction, addressing mode and base cycles of each
// opcode, row = high digit, column = low digit. It drives the dispatch and
// the disassembler.
// clang-format off
constexpr Opcode OPCODES[256] = {
    //        _0           _1           _2           _3           _4           _5           _6           _7           _8           _9           _A           _B           _C           _D           _E           _F
    /* 0_ */ {BRK,IMP,7}, {ORA,IZX,6}, XXX,         XXX,         XXX,         {ORA,ZPG,3}, {ASL,ZPG,5}, XXX,         {PHP,IMP,3}, {ORA,IMM,2}, {ASL,ACC,2}, XXX,         XXX,         {ORA,ABS,4}, {ASL,ABS,6}, XXX,
    /* 1_ */ {BPL,REL,2}, {ORA,IZY,5}, XXX,         XXX,         XXX,         {ORA,ZPX,4}, {ASL,ZPX,6}, XXX,         {CLC,IMP,2}, {ORA,ABY,4}, XXX,         XXX,         XXX,         {ORA,ABX,4}, {ASL,ABX,7}, XXX,
    /* 2_ */ {JSR,ABS,6}, {AND,IZX,6}, XXX,         XXX,         {BIT,ZPG,3}, {AND,ZPG,3}, {ROL,ZPG,5}, XXX,         {PLP,IMP,4}, {AND,IMM,2}, {ROL,ACC,2}, XXX,         {BIT,ABS,4}, {AND,ABS,4}, {ROL,ABS,6}, XXX,
    /* 3_ */ {BMI,REL,2}, {AND,IZY,5}, XXX,         XXX,         XXX,         {AND,ZPX,4}, {ROL,ZPX,6}, XXX,         {SEC,IMP,2}, {AND,ABY,4}, XXX,         XXX,         XXX,         {AND,ABX,4}, {ROL,ABX,7}, XXX,
    /* 4_ */ {RTI,IMP,6}, {EOR,IZX,6}, XXX,         XXX,         XXX,         {EOR,ZPG,3}, {LSR,ZPG,5}, XXX,         {PHA,IMP,3}, {EOR,IMM,2}, {LSR,ACC,2}, XXX,         {JMP,ABS,3}, {EOR,ABS,4}, {LSR,ABS,6}, XXX,
    /* 5_ */ {BVC,REL,2}, {EOR,IZY,5}, XXX,         XXX,         XXX,         {EOR,ZPX,4}, {LSR,ZPX,6}, XXX,         {CLI,IMP,2}, {EOR,ABY,4}, XXX,         XXX,         XXX,         {EOR,ABX,4}, {LSR,ABX,7}, XXX,
    /* 6_ */ {RTS,IMP,6}, {ADC,IZX,6}, XXX,         XXX,         XXX,         {ADC,ZPG,3}, {ROR,ZPG,5}, XXX,         {PLA,IMP,4}, {ADC,IMM,2}, {ROR,ACC,2}, XXX,         {JMP,IND,5}, {ADC,ABS,4}, {ROR,ABS,6}, XXX,
    /* 7_ */ {BVS,REL,2}, {ADC,IZY,5}, XXX,         XXX,         XXX,         {ADC,ZPX,4}, {ROR,ZPX,6}, XXX,         {SEI,IMP,2}, {ADC,ABY,4}, XXX,         XXX,         XXX,         {ADC,ABX,4}, {ROR,ABX,7}, XXX,
    /* 8_ */ XXX,         {STA,IZX,6}, XXX,         XXX,         {STY,ZPG,3}, {STA,ZPG,3}, {STX,ZPG,3}, XXX,         {DEY,IMP,2}, XXX,         {TXA,IMP,2}, XXX,         {STY,ABS,4}, {STA,ABS,4}, {STX,ABS,4}, XXX,
    /* 9_ */ {BCC,REL,2}, {STA,IZY,6}, XXX,         XXX,         {STY,ZPX,4}, {STA,ZPX,4}, {STX,ZPY,4}, XXX,         {TYA,IMP,2}, {STA,ABY,5}, {TXS,IMP,2}, XXX,         XXX,         {STA,ABX,5}, XXX,         XXX,
    /* A_ */ {LDY,IMM,2}, {LDA,IZX,6}, {LDX,IMM,2}, XXX,         {LDY,ZPG,3}, {LDA,ZPG,3}, {LDX,ZPG,3}, XXX,         {TAY,IMP,2}, {LDA,IMM,2}, {TAX,IMP,2}, XXX,         {LDY,ABS,4}, {LDA,ABS,4}, {LDX,ABS,4}, XXX,
    /* B_ */ {BCS,REL,2}, {LDA,IZY,5}, XXX,         XXX,         {LDY,ZPX,4}, {LDA,ZPX,4}, {LDX,ZPY,4}, XXX,         {CLV,IMP,2}, {LDA,ABY,4}, {TSX,IMP,2}, XXX,         {LDY,ABX,4}, {LDA,ABX,4}, {LDX,ABY,4}, XXX,
    /* C_ */ {CPY,IMM,2}, {CMP,IZX,6}, XXX,         XXX,         {CPY,ZPG,3}, {CMP,ZPG,3}, {DEC,ZPG,5}, XXX,         {INY,IMP,2}, {CMP,IMM,2}, {DEX,IMP,2}, XXX,         {CPY,ABS,4}, {CMP,ABS,4}, {DEC,ABS,6}, XXX,
    /* D_ */ {BNE,REL,2}, {CMP,IZY,5}, XXX,         XXX,         XXX,         {CMP,ZPX,4}, {DEC,ZPX,6}, XXX,         {CLD,IMP,2}, {CMP,ABY,4}, XXX,         XXX,         XXX,         {CMP,ABX,4}, {DEC,ABX,7}, XXX,
    /* E_ */ {CPX,IMM,2}, {SBC,IZX,6}, XXX,         XXX,         {CPX,ZPG,3}, {SBC,ZPG,3}, {INC,ZPG,5}, XXX,         {INX,IMP,2}, {SBC,IMM,2}, {NOP,IMP,2}, XXX,         {CPX,ABS,4}, {SBC,ABS,4}, {INC,ABS,6}, XXX,
    /* F_ */ {BEQ,REL,2}, {SBC,IZY,5}, XXX,         XXX,         XXX,         {SBC,ZPX,4}, {INC,ZPX,6}, XXX,         {SED,IMP,2}, {SBC,ABY,4}, XXX,         XXX,         XXX,         {SBC,ABX,4}, {INC,ABX,7}, XXX,
};
// clang-format on

constexpr int documentedOpcodes() {
  int count = 0;
  for (const Opcode& opcode : OPCODES) count += &opcode.instruction != &UNDEFINED;
  return count;
}
static_assert(documentedOpcodes() == 151, "the NMOS 6502 has 151 documented opcodes");

inline uint8_t fetch() { return Memory::read(registers.pc++); }

inline uint16_t fetchWord() {
  uint8_t low = fetch();
  uint8_t high = fetch();
  return uint16_t(high << 8 | low);
}

// A zero-page pointer: the high byte comes first and from z + 1 as a full
// address, so a pointer at 0xFF takes its high byte from 0x0100.
inline uint16_t readPointer(uint8_t z) {
  uint8_t high = Memory::read(uint16_t(z + 1));
  uint8_t low = Memory::read(z);
  return uint16_t(high << 8 | low);
}

inline uint16_t indexed(uint16_t base, uint8_t index, bool& crossed) {
  uint16_t address = uint16_t(base + index);
  crossed = (address ^ base) & 0xFF00;
  return address;
}

// The addressing-mode step: reads the operand bytes and forms the effective
// address (for branches, the destination).
template <Mode MODE>
inline uint16_t effectiveAddress(bool& crossed) {
  if constexpr (MODE == IMM) return registers.pc++;
  if constexpr (MODE == ZPG) return fetch();
  if constexpr (MODE == ZPX) return uint8_t(fetch() + registers.x);
  if constexpr (MODE == ZPY) return uint8_t(fetch() + registers.y);
  if constexpr (MODE == ABS) return fetchWord();
  if constexpr (MODE == ABX) return indexed(fetchWord(), registers.x, crossed);
  if constexpr (MODE == ABY) return indexed(fetchWord(), registers.y, crossed);
  if constexpr (MODE == IZX) return readPointer(uint8_t(fetch() + registers.x));
  if constexpr (MODE == IZY) return indexed(readPointer(fetch()), registers.y, crossed);
  if constexpr (MODE == REL) {
    int8_t offset = int8_t(fetch());
    return uint16_t(registers.pc + offset);
  }
  if constexpr (MODE == IND) {
    // No page wrap: a pointer at 0x12FF takes its high byte from 0x1300.
    uint16_t pointer = fetchWord();
    uint8_t low = Memory::read(pointer);
    uint8_t high = Memory::read(uint16_t(pointer + 1));
    return uint16_t(high << 8 | low);
  }
  return 0;  // implied and accumulator
}

// One handler per mode x instruction: the addressing-mode step, then the
// instruction's step; returns the extra cycles.
template <Mode MODE, Access ACCESS, Step STEP>
inline uint32_t perform() {
  bool crossed = false;
  const uint16_t address = effectiveAddress<MODE>(crossed);
  work.effective_address = address;
  uint8_t v = 0;
  if constexpr (ACCESS == READ) {
    v = Memory::read(address);
    STEP(v);
    return crossed;
  } else if constexpr (ACCESS == WRITE) {
    STEP(v);
    Memory::write(address, v);
  } else if constexpr (ACCESS == MODIFY && MODE == ACC) {
    STEP(registers.a);
  } else if constexpr (ACCESS == MODIFY) {
    v = Memory::read(address);
    STEP(v);
    Memory::write(address, v);
  } else if constexpr (ACCESS == BRANCH) {
    STEP(v);
    if (v) {
      const uint32_t extra = ((address ^ registers.pc) & 0xFF00) ? 2 : 1;
      registers.pc = address;
      return extra;
    }
  } else {
    STEP(v);
  }
  return 0;
}

template <size_t OPCODE>
uint32_t execute() {
  constexpr const Opcode& opcode = OPCODES[OPCODE];
  return opcode.cycles + perform<opcode.mode, opcode.instruction.access, opcode.instruction.step>();
}

using Handler = uint32_t (*)();

template <size_t... OPCODE>
constexpr std::array<Handler, 256> makeHandlers(std::index_sequence<OPCODE...>) {
  return {{&execute<OPCODE>...}};
}

constexpr std::array<Handler, 256> HANDLERS = makeHandlers(std::make_index_sequence<256>());

}  // namespace

uint32_t executeInstruction() {
  work.opcode = fetch();
  return HANDLERS[work.opcode]();
}

uint32_t resetSequence() {
  registers.p = FLAG_UNUSED | FLAG_I | FLAG_Z;
  registers.pc = vector(RESET_VECTOR);
  return 6;
}

uint32_t nmi() {
  pushWord(registers.pc);
  registers.p &= ~FLAG_B;
  push(registers.p);
  registers.p |= FLAG_I;
  registers.pc = vector(NMI_VECTOR);
  return 7;
}

std::string disassemble(uint16_t address) {
  const uint8_t* memory = Memory::base();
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

}  // namespace Cpu
