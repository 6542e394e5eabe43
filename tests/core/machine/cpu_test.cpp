#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CartridgeBus.h"
#include "Console.h"
#include "Cpu.h"
#include "Memory.h"
#include "TestSupport.h"

namespace {

using test::console;

using Bytes = std::vector<uint8_t>;

// Being constexpr lets a table write N | V for a uint8_t field: the int result is a constant that
// fits. ~N is a negative int, which brace initialisation would reject as narrowing, so the tables
// cast it back to uint8_t.
constexpr uint8_t C = Cpu::FLAG_C, Z = Cpu::FLAG_Z, I = Cpu::FLAG_I, D = Cpu::FLAG_D;
constexpr uint8_t B = Cpu::FLAG_B, U = Cpu::FLAG_UNUSED, V = Cpu::FLAG_V, N = Cpu::FLAG_N;

// Programs run from plain RAM at 0x1000, clear of the mirrored pages.
constexpr uint16_t ORIGIN = 0x1000;

// One raw byte store, made without the bus: no mirroring, no read-only check and no side effect.
struct Poke {
  uint16_t address;
  uint8_t value;
};

// Fields are filled by position. {"ADC zp", {0x65, 0x80}, 0x01, 0, 0x02, 0x03, 0, 0x02} starts
// with A 0x01, P 0 and memory 0x02, and expects A 0x03, P 0 and memory still 0x02. P is compared
// whole, so a flag that should survive must appear in expected_p too.
struct FlagCase {
  const char* what;
  Bytes program;
  uint8_t a, p;
  uint8_t m;  // the byte at 0x0080 before
  uint8_t expected_a, expected_p;
  uint8_t expected_m;  // the byte at 0x0080 after
};

class CpuTest : public ::testing::Test {
 protected:
  CpuRegisters& r = console().cpu.registers;

  void SetUp() override {
    console().memory.reset();
    console().cpu.setHalted(false);
    r = CpuRegisters{};
    r.s = 0xFF;
  }

  void TearDown() override { console().cpu.setHalted(false); }

  static uint8_t at(uint16_t address) { return console().memory.base()[address]; }

  static void load(uint16_t address, const Bytes& bytes) {
    for (uint8_t b : bytes) console().memory.base()[address++] = b;
  }

  static void poke(std::initializer_list<Poke> pokes) {
    for (const Poke& p : pokes) console().memory.base()[p.address] = p.value;
  }

  // Stores the target low byte first: 0x3000 becomes 0x00 at vector and 0x30 at vector + 1. It has
  // to poke, because the vectors lie in memory that is read-only after a reset.
  static void setVector(uint16_t vector, uint16_t target) {
    poke({{vector, uint8_t(target)}, {uint16_t(vector + 1), uint8_t(target >> 8)}});
  }

  // Loads one instruction at address and runs it; returns its cycles.
  uint32_t run(const Bytes& bytes, uint16_t address = ORIGIN) {
    load(address, bytes);
    r.pc = address;
    return console().cpu.executeInstruction();
  }

  // Runs each case's one instruction from A, P and the byte at 0x0080.
  template <size_t COUNT>
  void runFlagCases(const FlagCase (&cases)[COUNT]) {
    // The memory byte is poked and checked for immediate and accumulator cases as well, which
    // shows that they leave it alone. The label in each message tells which row failed.
    for (const FlagCase& c : cases) {
      SetUp();
      poke({{0x0080, c.m}});
      r.a = c.a;
      r.p = c.p;
      run(c.program);
      EXPECT_EQ(r.a, c.expected_a) << c.what;
      EXPECT_EQ(r.p, c.expected_p) << c.what;
      EXPECT_EQ(at(0x0080), c.expected_m) << c.what;
    }
  }
};

// The NMOS 6502's cycles and instruction lengths for all 256 opcodes, written
// out independently of the processor's own table: no page crossed, branches
// not taken. 0 marks the twelve halting opcodes, tested on their own.
// clang-format off
constexpr uint8_t NMOS_CYCLES[256] = {
//  0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F
    7, 6, 0, 8, 3, 3, 5, 5, 3, 2, 2, 2, 3, 4, 6, 6,  // 0
    2, 5, 0, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,  // 1
    6, 6, 0, 8, 3, 3, 5, 5, 4, 2, 2, 2, 4, 4, 6, 6,  // 2
    2, 5, 0, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,  // 3
    6, 6, 0, 8, 3, 3, 5, 5, 3, 2, 2, 2, 3, 4, 6, 6,  // 4
    2, 5, 0, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,  // 5
    6, 6, 0, 8, 3, 3, 5, 5, 4, 2, 2, 2, 5, 4, 6, 6,  // 6
    2, 5, 0, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,  // 7
    2, 6, 2, 6, 3, 3, 3, 3, 2, 2, 2, 2, 4, 4, 4, 4,  // 8
    2, 6, 0, 6, 4, 4, 4, 4, 2, 5, 2, 5, 5, 5, 5, 5,  // 9
    2, 6, 2, 6, 3, 3, 3, 3, 2, 2, 2, 2, 4, 4, 4, 4,  // A
    2, 5, 0, 5, 4, 4, 4, 4, 2, 4, 2, 4, 4, 4, 4, 4,  // B
    2, 6, 2, 8, 3, 3, 5, 5, 2, 2, 2, 2, 4, 4, 6, 6,  // C
    2, 5, 0, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,  // D
    2, 6, 2, 8, 3, 3, 5, 5, 2, 2, 2, 2, 4, 4, 6, 6,  // E
    2, 5, 0, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,  // F
};
constexpr uint8_t NMOS_LENGTHS[256] = {
//  0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F
    1, 2, 1, 2, 2, 2, 2, 2, 1, 2, 1, 2, 3, 3, 3, 3,  // 0
    2, 2, 1, 2, 2, 2, 2, 2, 1, 3, 1, 3, 3, 3, 3, 3,  // 1
    3, 2, 1, 2, 2, 2, 2, 2, 1, 2, 1, 2, 3, 3, 3, 3,  // 2
    2, 2, 1, 2, 2, 2, 2, 2, 1, 3, 1, 3, 3, 3, 3, 3,  // 3
    1, 2, 1, 2, 2, 2, 2, 2, 1, 2, 1, 2, 3, 3, 3, 3,  // 4
    2, 2, 1, 2, 2, 2, 2, 2, 1, 3, 1, 3, 3, 3, 3, 3,  // 5
    1, 2, 1, 2, 2, 2, 2, 2, 1, 2, 1, 2, 3, 3, 3, 3,  // 6
    2, 2, 1, 2, 2, 2, 2, 2, 1, 3, 1, 3, 3, 3, 3, 3,  // 7
    2, 2, 2, 2, 2, 2, 2, 2, 1, 2, 1, 2, 3, 3, 3, 3,  // 8
    2, 2, 1, 2, 2, 2, 2, 2, 1, 3, 1, 3, 3, 3, 3, 3,  // 9
    2, 2, 2, 2, 2, 2, 2, 2, 1, 2, 1, 2, 3, 3, 3, 3,  // A
    2, 2, 1, 2, 2, 2, 2, 2, 1, 3, 1, 3, 3, 3, 3, 3,  // B
    2, 2, 2, 2, 2, 2, 2, 2, 1, 2, 1, 2, 3, 3, 3, 3,  // C
    2, 2, 1, 2, 2, 2, 2, 2, 1, 3, 1, 3, 3, 3, 3, 3,  // D
    2, 2, 2, 2, 2, 2, 2, 2, 1, 2, 1, 2, 3, 3, 3, 3,  // E
    2, 2, 1, 2, 2, 2, 2, 2, 1, 3, 1, 3, 3, 3, 3, 3,  // F
};
// clang-format on

constexpr uint8_t HALTING_OPCODES[] = {0x02, 0x12, 0x22, 0x32, 0x42, 0x52,
                                       0x62, 0x72, 0x92, 0xB2, 0xD2, 0xF2};

bool isBranch(uint8_t opcode) { return (opcode & 0x1F) == 0x10; }

// BRK, JSR, RTI, JMP, RTS and JMP indirect load PC with a new value, so their length cannot be
// read from it. Branches are absent because the caller makes them fall through.
bool changesFlow(uint8_t opcode) {
  for (uint8_t op : {0x00, 0x20, 0x40, 0x4C, 0x60, 0x6C})
    if (opcode == op) return true;
  return false;
}

TEST_F(CpuTest, EveryOpcodeHasTheNmosCyclesAndLength) {
  for (int opcode = 0; opcode < 256; ++opcode) {
    if (!NMOS_CYCLES[opcode]) continue;
    SetUp();
    // Operand 0x80 0x18: zero page 0x80, absolute 0x1880; the pointer at 0x80
    // leads to 0x1800. No index is set, so nothing crosses a page.
    poke({{0x0080, 0x00}, {0x0081, 0x18}});
    // A branch is taken on a set flag when bit 5 of its opcode is set; make
    // every branch fall through.
    if (isBranch(uint8_t(opcode))) r.p = (opcode & 0x20) ? 0x00 : 0xFF;
    uint32_t cycles = run({uint8_t(opcode), 0x80, 0x18});
    EXPECT_EQ(cycles, NMOS_CYCLES[opcode]) << "opcode " << std::hex << opcode;
    if (!changesFlow(uint8_t(opcode))) {
      EXPECT_EQ(r.pc, ORIGIN + NMOS_LENGTHS[opcode]) << "opcode " << std::hex << opcode;
    }
  }
}

TEST_F(CpuTest, ReadsPayForPageCrossingsOthersDoNot) {
  struct Case {
    const char* what;
    Bytes program;
    uint8_t x, y;
    uint32_t cycles;
  };
  // The pointer at 0x80 holds 0x12FF; the one at 0x90 holds 0xFFF0.
  const Case cases[] = {
      {"LDA abs,X crossing", {0xBD, 0xFF, 0x12}, 1, 0, 5},
      {"LDA abs,X same page", {0xBD, 0xFF, 0x12}, 0, 0, 4},
      {"LDA abs,X wrapping to 0x0000", {0xBD, 0xFF, 0xFF}, 1, 0, 5},
      {"LDA abs,Y crossing", {0xB9, 0xFF, 0x12}, 0, 1, 5},
      {"LDA (zp),Y crossing", {0xB1, 0x80}, 0, 1, 6},
      {"LDA (zp),Y same page", {0xB1, 0x80}, 0, 0, 5},
      {"LDA (zp),Y wrapping to 0x0010", {0xB1, 0x90}, 0, 0x20, 6},
      {"LDA abs,Y indexes by Y, not X", {0xB9, 0xFF, 0x12}, 1, 0, 4},
      {"LDX abs,Y crossing", {0xBE, 0xFF, 0x12}, 0, 1, 5},
      {"LDY abs,X crossing", {0xBC, 0xFF, 0x12}, 1, 0, 5},
      {"ORA abs,X crossing", {0x1D, 0xFF, 0x12}, 1, 0, 5},
      {"AND abs,Y crossing", {0x39, 0xFF, 0x12}, 0, 1, 5},
      {"EOR (zp),Y crossing", {0x51, 0x80}, 0, 1, 6},
      {"ADC abs,X crossing", {0x7D, 0xFF, 0x12}, 1, 0, 5},
      {"CMP abs,Y crossing", {0xD9, 0xFF, 0x12}, 0, 1, 5},
      {"SBC (zp),Y crossing", {0xF1, 0x80}, 0, 1, 6},
      {"LDA zp,X wrapping in page zero", {0xB5, 0xF0}, 0x20, 0, 4},
      {"LDA (zp,X) never pays", {0xA1, 0x70}, 0x10, 0, 6},
      {"STA abs,X crossing", {0x9D, 0xFF, 0x12}, 1, 0, 5},
      {"STA abs,Y crossing", {0x99, 0xFF, 0x12}, 0, 1, 5},
      {"STA (zp),Y crossing", {0x91, 0x80}, 0, 1, 6},
      {"ASL abs,X crossing", {0x1E, 0xFF, 0x12}, 1, 0, 7},
      {"INC abs,X crossing", {0xFE, 0xFF, 0x12}, 1, 0, 7},
      {"LAX abs,Y crossing", {0xBF, 0xFF, 0x12}, 0, 1, 5},
      {"LAX (zp),Y crossing", {0xB3, 0x80}, 0, 1, 6},
      {"LAS abs,Y crossing", {0xBB, 0xFF, 0x12}, 0, 1, 5},
      {"NOP abs,X never pays", {0x1C, 0xFF, 0x12}, 1, 0, 4},
      {"SLO abs,Y crossing: read-modify-write never pays", {0x1B, 0xFF, 0x12}, 0, 1, 7},
      {"ISC (zp),Y crossing", {0xF3, 0x80}, 0, 1, 8},
      {"SHA abs,Y crossing: a store never pays", {0x9F, 0xFF, 0x12}, 0, 1, 5},
      {"SHY abs,X crossing", {0x9C, 0xFF, 0x12}, 1, 0, 5},
  };
  for (const Case& c : cases) {
    SetUp();
    poke({{0x0080, 0xFF}, {0x0081, 0x12}, {0x0090, 0xF0}, {0x0091, 0xFF}});
    r.x = c.x;
    r.y = c.y;
    EXPECT_EQ(run(c.program), c.cycles) << c.what;
  }
}

TEST_F(CpuTest, BranchesPayForTakingAndForANewPage) {
  // The target is the address after the two-byte branch plus a signed offset: 0x10F0 + 2 + 0x20 =
  // 0x1112. The cost is 2 when not taken, 3 when taken and 4 when the target's page differs from
  // that of the next instruction.
  struct Case {
    const char* what;
    uint16_t address;
    Bytes program;
    uint8_t p;
    uint32_t cycles;
    uint16_t pc;
  };
  // Cases with a complemented flag set all the other bits of P, so a branch that tests the wrong
  // bit goes the wrong way.
  const Case cases[] = {
      {"BNE taken into the next page", 0x10F0, {0xD0, 0x20}, 0, 4, 0x1112},
      {"BNE taken in the page", 0x1000, {0xD0, 0x10}, 0, 3, 0x1012},
      {"BNE not taken", 0x1000, {0xD0, 0x10}, Z, 2, 0x1002},
      {"BEQ taken back into the page before", 0x1000, {0xF0, 0xF0}, Z, 4, 0x0FF2},
      {"BPL to itself", 0x1000, {0x10, 0xFE}, 0, 3, 0x1000},
      // The page is that of the next instruction, not of the branch.
      {"branch ending a page, offset 0", 0x10FE, {0x90, 0x00}, 0, 3, 0x1100},
      {"branch ending a page, offset -1", 0x10FE, {0x90, 0xFF}, 0, 4, 0x10FF},
      {"BMI on N", 0x1000, {0x30, 0x02}, N, 3, 0x1004},
      {"BMI without N", 0x1000, {0x30, 0x02}, uint8_t(~N), 2, 0x1002},
      {"BPL on N", 0x1000, {0x10, 0x02}, N, 2, 0x1002},
      {"BVC without V", 0x1000, {0x50, 0x02}, uint8_t(~V), 3, 0x1004},
      {"BVS on V", 0x1000, {0x70, 0x02}, V, 3, 0x1004},
      {"BVS without V", 0x1000, {0x70, 0x02}, uint8_t(~V), 2, 0x1002},
      {"BCC on C", 0x1000, {0x90, 0x02}, C, 2, 0x1002},
      {"BCS on C", 0x1000, {0xB0, 0x02}, C, 3, 0x1004},
      {"BCS without C", 0x1000, {0xB0, 0x02}, uint8_t(~C), 2, 0x1002},
      {"BEQ without Z", 0x1000, {0xF0, 0x02}, uint8_t(~Z), 2, 0x1002},
  };
  for (const Case& c : cases) {
    SetUp();
    r.p = c.p;
    EXPECT_EQ(run(c.program, c.address), c.cycles) << c.what;
    EXPECT_EQ(r.pc, c.pc) << c.what;
    // Branches read P but must not change it.
    EXPECT_EQ(r.p, c.p) << c.what;
  }
}

TEST_F(CpuTest, CountdownLoopTakesItsCycles) {
  // LDX #5; loop: DEX; BNE loop; NOP
  load(ORIGIN, {0xA2, 0x05, 0xCA, 0xD0, 0xFD, 0xEA});
  r.pc = ORIGIN;
  uint32_t cycles = 0;
  while (r.pc != ORIGIN + 5) cycles += console().cpu.executeInstruction();
  EXPECT_EQ(cycles, 2u + 5 * 2 + 4 * 3 + 2);
  EXPECT_EQ(r.x, 0);
  EXPECT_EQ(r.p, Z);
}

TEST_F(CpuTest, AddressingModesFormTheirAddresses) {
  struct Case {
    const char* what;
    Bytes program;
    uint8_t x, y;
    std::vector<Poke> pokes;  // the byte 0x42 marks the expected operand
  };
  // clang-format off
  const Case cases[] = {
      {"(zp,X) at 0xFF takes its high byte from 0x0000", {0xA1, 0xFF}, 0, 0,
       {{0x00FF, 0x34}, {0x0000, 0x12}, {0x0100, 0x99}, {0x1234, 0x42}}},
      {"(zp,X) whose index ends on 0xFF wraps too", {0xA1, 0x80}, 0x7F, 0,
       {{0x00FF, 0x34}, {0x0000, 0x12}, {0x0100, 0x99}, {0x1234, 0x42}}},
      {"(zp),Y at 0xFF takes its high byte from 0x0000", {0xB1, 0xFF}, 0, 1,
       {{0x00FF, 0x34}, {0x0000, 0x12}, {0x0100, 0x99}, {0x1235, 0x42}}},
      {"(zp,X) wraps the pointer's address in page zero", {0xA1, 0xFE}, 3, 0,
       {{0x0001, 0x00}, {0x0002, 0x18}, {0x1800, 0x42}}},
      {"(zp),Y adds Y to the whole address", {0xB1, 0x80}, 0, 0x10,
       {{0x0080, 0xF8}, {0x0081, 0x17}, {0x1808, 0x42}}},
      {"zp,X wraps in page zero", {0xB5, 0xF0}, 0x20, 0, {{0x0010, 0x42}, {0x0110, 0x99}}},
      {"abs,X wraps at the top of memory", {0xBD, 0xFF, 0xFF}, 2, 0, {{0x0001, 0x42}}},
      {"abs,Y", {0xB9, 0x00, 0x18}, 0, 0x81, {{0x1881, 0x42}}},
      {"absolute is little-endian", {0xAD, 0x34, 0x12}, 0, 0, {{0x1234, 0x42}, {0x3412, 0x99}}},
      {"immediate", {0xA9, 0x42}, 0, 0, {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SetUp();
    for (const Poke& p : c.pokes) poke({p});
    r.x = c.x;
    r.y = c.y;
    run(c.program);
    EXPECT_EQ(r.a, 0x42) << c.what;
  }
}

// 0xF0 + 0x20 is 0x110, which is cut to 0x10; 0xF1 + 0x20 becomes 0x11 in the same way. The last
// check shows that the store did not go to 0x0111 instead.
TEST_F(CpuTest, ZeroPageYWrapsForLdxAndStx) {
  poke({{0x0010, 0x42}});
  r.y = 0x20;
  run({0xB6, 0xF0});  // LDX $F0,Y
  EXPECT_EQ(r.x, 0x42);
  r.x = 0x77;
  run({0x96, 0xF1});  // STX $F1,Y
  EXPECT_EQ(at(0x0011), 0x77);
  EXPECT_EQ(at(0x0111), 0x00);
}

TEST_F(CpuTest, JumpIndirectTakesItsHighByteFromTheSamePage) {
  const uint16_t origin = 0x3000;
  poke({{0x10FF, 0x34}, {0x1000, 0x12}, {0x1100, 0x99}});
  EXPECT_EQ(run({0x6C, 0xFF, 0x10}, origin), 5u);
  EXPECT_EQ(r.pc, 0x1234);

  poke({{0xFFFF, 0x78}, {0xFF00, 0x56}, {0x0000, 0x99}});
  run({0x6C, 0xFF, 0xFF}, origin);
  EXPECT_EQ(r.pc, 0x5678);

  // A pointer inside its page reads the next byte as usual.
  poke({{0x1080, 0xCD}, {0x1081, 0xAB}});
  run({0x6C, 0x80, 0x10}, origin);
  EXPECT_EQ(r.pc, 0xABCD);

  EXPECT_EQ(run({0x4C, 0x34, 0x12}, origin), 3u);
  EXPECT_EQ(r.pc, 0x1234);
}

TEST_F(CpuTest, AccessesGoThroughTheBus) {
  // A read of the timer flag clears its bit 7.
  poke({{Memory::TIMER_FLAG, 0x80}});
  run({0xAD, 0x85, 0x02});  // LDA $0285
  EXPECT_EQ(r.a, 0x80);
  EXPECT_EQ(at(Memory::TIMER_FLAG), 0x00);

  // An absolute store reads nothing first: 0x0286 would clear the flag if it
  // were read.
  poke({{Memory::TIMER_FLAG, 0x80}});
  r.a = 0x5A;
  run({0x8D, 0x86, 0x02});  // STA $0286
  EXPECT_EQ(at(0x0286), 0x5A);
  EXPECT_EQ(at(Memory::TIMER_FLAG), 0x80);

  // Read-modify-write: a bus read (which clears the flag), then the writes.
  run({0xEE, 0x87, 0x02});  // INC $0287
  EXPECT_EQ(at(0x0287), 0x81);
  EXPECT_EQ(at(Memory::TIMER_FLAG), 0x00);

  // Indexed forms read the address before its carry: a crossing load and
  // every indexed store touch 0x0285 on the way from 0x02F5 + 0x90 = 0x0385.
  for (uint8_t opcode : {0xBD, 0x9D, 0xDF}) {  // LDA, STA, DCP abs,X
    poke({{Memory::TIMER_FLAG, 0x80}});
    r.x = 0x90;
    run({opcode, 0xF5, 0x02});
    EXPECT_EQ(at(Memory::TIMER_FLAG), 0x00) << std::hex << int(opcode);
  }

  // Stores take part in the RAM mirrors and leave read-only memory alone.
  r.a = 0x55;
  run({0x85, 0x80});  // STA $80
  EXPECT_EQ(at(0x2080), 0x55);
  run({0x8D, 0x00, 0x40});  // STA $4000
  EXPECT_EQ(at(0x4000), 0x00);
}

TEST_F(CpuTest, AddAndSubtractInBinaryAndDecimal) {
  const FlagCase cases[] = {
      {"ADC 0x50 + 0x10", {0x69, 0x10}, 0x50, 0, 0, 0x60, 0, 0},
      {"ADC 0x50 + 0x50 overflows", {0x69, 0x50}, 0x50, 0, 0, 0xA0, N | V, 0},
      {"ADC 0xFF + 0x01 carries", {0x69, 0x01}, 0xFF, 0, 0, 0x00, Z | C, 0},
      {"ADC 0x7F + 0x00 + C", {0x69, 0x00}, 0x7F, C, 0, 0x80, N | V, 0},
      {"ADC 0x80 + 0xFF", {0x69, 0xFF}, 0x80, 0, 0, 0x7F, C | V, 0},
      {"ADC 0xFF + 0xFF + C", {0x69, 0xFF}, 0xFF, C, 0, 0xFF, N | C, 0},
      {"SBC 0x50 - 0xF0 borrows", {0xE9, 0xF0}, 0x50, C, 0, 0x60, 0, 0},
      {"SBC 0x50 - 0xB0 overflows", {0xE9, 0xB0}, 0x50, C, 0, 0xA0, N | V, 0},
      {"SBC 0x00 - 0x01", {0xE9, 0x01}, 0x00, C, 0, 0xFF, N, 0},
      {"SBC 0x05 - 0x05", {0xE9, 0x05}, 0x05, C, 0, 0x00, Z | C, 0},
      {"SBC 0x05 - 0x04 - borrow", {0xE9, 0x04}, 0x05, 0, 0, 0x00, Z | C, 0},
      {"SBC 0x80 - 0x01 overflows", {0xE9, 0x01}, 0x80, C, 0, 0x7F, C | V, 0},
      {"ADC zp", {0x65, 0x80}, 0x01, 0, 0x02, 0x03, 0, 0x02},

      {"decimal 09 + 01", {0x69, 0x01}, 0x09, D, 0, 0x10, D, 0},
      // Z comes from the unreduced sum 0x9A, N from the uncorrected high digit.
      {"decimal 99 + 01", {0x69, 0x01}, 0x99, D, 0, 0x00, D | N | C, 0},
      {"decimal 50 + 50", {0x69, 0x50}, 0x50, D, 0, 0x00, D | N | V | C, 0},
      {"decimal 99 + 67: Z from the binary sum 0x100", {0x69, 0x67}, 0x99, D, 0, 0x66, D | Z | C, 0},
      {"decimal 00 + 00", {0x69, 0x00}, 0x00, D, 0, 0x00, D | Z, 0},
      {"decimal 58 + 46 + C", {0x69, 0x46}, 0x58, D | C, 0, 0x05, D | N | V | C, 0},
      {"decimal 81 + 92", {0x69, 0x92}, 0x81, D, 0, 0x73, D | V | C, 0},
      {"decimal 12 + 34", {0x69, 0x34}, 0x12, D, 0, 0x46, D, 0},
      {"decimal 10 - 01", {0xE9, 0x01}, 0x10, D | C, 0, 0x09, D | C, 0},
      {"decimal 00 - 01", {0xE9, 0x01}, 0x00, D | C, 0, 0x99, D | N, 0},
      {"decimal 46 - 12", {0xE9, 0x12}, 0x46, D | C, 0, 0x34, D | C, 0},
      {"decimal 21 - 34", {0xE9, 0x34}, 0x21, D | C, 0, 0x87, D | N, 0},
      {"decimal 32 - 02 - borrow", {0xE9, 0x02}, 0x32, D, 0, 0x29, D | C, 0},
      {"decimal 05 - 05", {0xE9, 0x05}, 0x05, D | C, 0, 0x00, D | Z | C, 0},

      // Invalid digits go through the same corrections.
      {"decimal 0F + 01", {0x69, 0x01}, 0x0F, D, 0, 0x16, D, 0},
      {"decimal FF + FF + C", {0x69, 0xFF}, 0xFF, D | C, 0, 0x55, D | N | C, 0},
      {"decimal 1A + 00", {0x69, 0x00}, 0x1A, D, 0, 0x20, D, 0},
      {"decimal A0 + 00: N before the correction, C after", {0x69, 0x00}, 0xA0, D, 0, 0x00, D | N | C, 0},
      {"decimal 0A - 00 keeps the invalid digit", {0xE9, 0x00}, 0x0A, D | C, 0, 0x0A, D | C, 0},
      {"decimal 00 - 0F", {0xE9, 0x0F}, 0x00, D | C, 0, 0x9B, D | N, 0},
      {"decimal FF - FF - borrow", {0xE9, 0xFF}, 0xFF, D, 0, 0x99, D | N, 0},
  };
  runFlagCases(cases);
}

TEST_F(CpuTest, LogicShiftsAndComparesSetTheirFlags) {
  // LDA keeps C and V and replaces only N and Z. CMP sets C when A is not below the operand,
  // unsigned: 0x10 against 0x90 clears C, and the difference 0x80 sets N. BIT takes Z from A &
  // memory but N and V from bits 7 and 6 of memory, so 0x01 against 0xC0 sets Z, N and V together.
  const FlagCase cases[] = {
      {"AND #$0F of 0xF0", {0x29, 0x0F}, 0xF0, N, 0, 0x00, Z, 0},
      {"ORA #$80", {0x09, 0x80}, 0x01, Z, 0, 0x81, N, 0},
      {"EOR #$FF of 0xFF", {0x49, 0xFF}, 0xFF, 0, 0, 0x00, Z, 0},
      {"LDA #$80", {0xA9, 0x80}, 0x00, Z | C | V, 0, 0x80, N | C | V, 0},
      {"ASL A carries bit 7 out", {0x0A}, 0x81, 0, 0, 0x02, C, 0},
      {"LSR A clears N", {0x4A}, 0x01, N, 0, 0x00, Z | C, 0},
      {"ROL A brings C in", {0x2A}, 0x80, C, 0, 0x01, C, 0},
      {"ROR A brings C in at bit 7", {0x6A}, 0x01, C, 0, 0x80, N | C, 0},
      {"ROR zp", {0x66, 0x80}, 0x00, 0, 0x02, 0x00, 0, 0x01},
      {"ASL zp", {0x06, 0x80}, 0x00, 0, 0x40, 0x00, N, 0x80},
      {"LSR zp", {0x46, 0x80}, 0x00, 0, 0x03, 0x00, C, 0x01},
      {"ROL zp", {0x26, 0x80}, 0x00, 0, 0x80, 0x00, Z | C, 0x00},
      {"INC zp wraps", {0xE6, 0x80}, 0x00, 0, 0xFF, 0x00, Z, 0x00},
      {"DEC zp wraps", {0xC6, 0x80}, 0x00, 0, 0x00, 0x00, N, 0xFF},
      {"CMP equal", {0xC9, 0x40}, 0x40, 0, 0, 0x40, Z | C, 0},
      {"CMP less", {0xC9, 0x41}, 0x40, C, 0, 0x40, N, 0},
      {"CMP greater", {0xC9, 0x30}, 0x40, 0, 0, 0x40, C, 0},
      {"CMP unsigned, N from the difference", {0xC9, 0x90}, 0x10, 0, 0, 0x10, N, 0},
      {"CMP zp", {0xC5, 0x80}, 0x05, 0, 0x05, 0x05, Z | C, 0x05},
      {"BIT takes N and V from memory", {0x24, 0x80}, 0x01, 0, 0xC0, 0x01, Z | N | V, 0xC0},
      {"BIT with common bits", {0x24, 0x80}, 0x40, Z | N, 0x40, 0x40, V, 0x40},
      {"BIT clears N and V", {0x24, 0x80}, 0x01, N | V, 0x01, 0x01, 0, 0x01},
  };
  runFlagCases(cases);
}

// TSX sets N and Z, while TXS touches no flag. Flag-clearing cases begin with P at 0xFF and
// flag-setting ones with P at 0, so a change to a second bit would show.
TEST_F(CpuTest, TransfersAndRegisterSteps) {
  struct Case {
    const char* what;
    uint8_t opcode;
    CpuRegisters in;  // a, x, y, p, s
    CpuRegisters out;
  };
  const Case cases[] = {
      {"TXS leaves N and Z alone", 0x9A, {0, 0x80, 0, 0, 0xFF}, {0, 0x80, 0, 0, 0x80}},
      {"TXS of zero", 0x9A, {0, 0x00, 0, N, 0xFF}, {0, 0x00, 0, N, 0x00}},
      {"TSX sets Z", 0xBA, {0, 0x55, 0, N, 0x00}, {0, 0x00, 0, Z, 0x00}},
      {"TSX sets N", 0xBA, {0, 0x00, 0, Z, 0xF0}, {0, 0xF0, 0, N, 0xF0}},
      {"TAX", 0xAA, {0x80, 0, 0, 0, 0xFF}, {0x80, 0x80, 0, N, 0xFF}},
      {"TAY", 0xA8, {0x00, 0, 0x12, 0, 0xFF}, {0x00, 0, 0x00, Z, 0xFF}},
      {"TXA", 0x8A, {0x12, 0x34, 0, Z, 0xFF}, {0x34, 0x34, 0, 0, 0xFF}},
      {"TYA", 0x98, {0x12, 0, 0xFE, 0, 0xFF}, {0xFE, 0, 0xFE, N, 0xFF}},
      {"INX wraps", 0xE8, {0, 0xFF, 0, 0, 0xFF}, {0, 0x00, 0, Z, 0xFF}},
      {"INY", 0xC8, {0, 0, 0x7F, 0, 0xFF}, {0, 0, 0x80, N, 0xFF}},
      {"DEX", 0xCA, {0, 0x01, 0, 0, 0xFF}, {0, 0x00, 0, Z, 0xFF}},
      {"DEY wraps", 0x88, {0, 0, 0x00, 0, 0xFF}, {0, 0, 0xFF, N, 0xFF}},
      {"CLC", 0x18, {0, 0, 0, 0xFF, 0xFF}, {0, 0, 0, uint8_t(~C), 0xFF}},
      {"SEC", 0x38, {0, 0, 0, 0, 0xFF}, {0, 0, 0, C, 0xFF}},
      {"CLI", 0x58, {0, 0, 0, 0xFF, 0xFF}, {0, 0, 0, uint8_t(~I), 0xFF}},
      {"SEI", 0x78, {0, 0, 0, 0, 0xFF}, {0, 0, 0, I, 0xFF}},
      {"CLV", 0xB8, {0, 0, 0, 0xFF, 0xFF}, {0, 0, 0, uint8_t(~V), 0xFF}},
      {"CLD", 0xD8, {0, 0, 0, 0xFF, 0xFF}, {0, 0, 0, uint8_t(~D), 0xFF}},
      {"SED", 0xF8, {0, 0, 0, 0, 0xFF}, {0, 0, 0, D, 0xFF}},
      {"NOP", 0xEA, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    SetUp();
    // Replaces the whole register set, including the S that SetUp chose, so each case gives S
    // itself. PC is left out of the rows because run sets it.
    r = c.in;
    EXPECT_EQ(run({c.opcode}), 2u) << c.what;
    EXPECT_EQ(r.a, c.out.a) << c.what;
    EXPECT_EQ(r.x, c.out.x) << c.what;
    EXPECT_EQ(r.y, c.out.y) << c.what;
    EXPECT_EQ(r.p, c.out.p) << c.what;
    EXPECT_EQ(r.s, c.out.s) << c.what;
  }
}

// Four runs share the registers set at the top. The last store relies on 0x30 and 0x31 still being
// zero: 0x0E + 0x22 = 0x30, and STY wrote the byte just past them, at 0x32. P stays zero because
// stores set no flags.
TEST_F(CpuTest, StoresWriteTheirRegister) {
  r.a = 0x11;
  r.x = 0x22;
  r.y = 0x33;
  r.p = 0;
  run({0x8D, 0x00, 0x18});  // STA $1800
  run({0x86, 0x10});        // STX $10
  run({0x94, 0x10});        // STY $10,X -> 0x32
  run({0x81, 0x0E});        // STA ($0E,X) -> pointer at 0x30, zero: 0x0000
  EXPECT_EQ(at(0x1800), 0x11);
  EXPECT_EQ(at(0x0010), 0x22);
  EXPECT_EQ(at(0x0032), 0x33);
  EXPECT_EQ(at(0x0000), 0x11);
  EXPECT_EQ(r.p, 0);
}

// One instruction from given registers and memory: the registers, memory and
// cycles after it. S is 0xFF unless a case gives it.
struct InstructionCase {
  const char* what;
  Bytes program;
  CpuRegisters in;  // a, x, y, p, s
  std::vector<Poke> memory;
  CpuRegisters out;  // a, x, y, p, s
  std::vector<Poke> expected;
  uint32_t cycles;
};

constexpr uint8_t S = 0xFF;

TEST_F(CpuTest, UndocumentedInstructionsDoWhatTheChipDoes) {
  // clang-format off
  const InstructionCase cases[] = {
      // Read-modify-write pairs: the documented shift or step on memory, then
      // the documented operation with A.
      {"SLO zp shifts left, then ORs", {0x07, 0x80}, {0x10, 0, 0, 0, S}, {{0x80, 0x81}},
       {0x12, 0, 0, C, S}, {{0x80, 0x02}}, 5},
      {"SLO abs,Y", {0x1B, 0x00, 0x18}, {0x00, 0, 2, 0, S}, {{0x1802, 0x40}},
       {0x80, 0, 2, N, S}, {{0x1802, 0x80}}, 7},
      {"RLA (zp,X) rotates C in, then ANDs", {0x23, 0x70}, {0xFF, 0x10, 0, C, S},
       {{0x80, 0x00}, {0x81, 0x18}, {0x1800, 0x40}}, {0x81, 0x10, 0, N, S}, {{0x1800, 0x81}}, 8},
      {"SRE zp,X shifts right, then EORs", {0x57, 0x70}, {0x01, 0x10, 0, 0, S}, {{0x80, 0x03}},
       {0x00, 0x10, 0, Z | C, S}, {{0x80, 0x01}}, 6},
      {"RRA abs rotates right, then adds", {0x6F, 0x00, 0x18}, {0x10, 0, 0, C, S}, {{0x1800, 0x02}},
       {0x91, 0, 0, N, S}, {{0x1800, 0x81}}, 6},
      {"RRA adds the bit it rotated out", {0x6F, 0x00, 0x18}, {0x10, 0, 0, 0, S}, {{0x1800, 0x01}},
       {0x11, 0, 0, 0, S}, {{0x1800, 0x00}}, 6},
      {"RRA adds in decimal", {0x67, 0x80}, {0x01, 0, 0, D, S}, {{0x80, 0x12}},
       {0x10, 0, 0, D, S}, {{0x80, 0x09}}, 5},
      {"DCP (zp),Y decrements, then compares", {0xD3, 0x80}, {0x40, 0, 0x10, 0, S},
       {{0x80, 0xF8}, {0x81, 0x17}, {0x1808, 0x41}}, {0x40, 0, 0x10, Z | C, S}, {{0x1808, 0x40}}, 8},
      {"DCP wraps to 0xFF", {0xC7, 0x80}, {0x01, 0, 0, Z | C, S}, {{0x80, 0x00}},
       {0x01, 0, 0, 0, S}, {{0x80, 0xFF}}, 5},
      {"ISC abs,X increments, then subtracts", {0xFF, 0x00, 0x18}, {0x20, 2, 0, C, S}, {{0x1802, 0x0F}},
       {0x10, 2, 0, C, S}, {{0x1802, 0x10}}, 7},
      {"ISC subtracts in decimal", {0xE7, 0x80}, {0x10, 0, 0, D | C, S}, {{0x80, 0x08}},
       {0x01, 0, 0, D | C, S}, {{0x80, 0x09}}, 5},

      // Stores of A AND X, loads of A and X together.
      {"SAX zp leaves the flags alone", {0x87, 0x80}, {0xF0, 0x3C, 0, N | Z, S}, {},
       {0xF0, 0x3C, 0, N | Z, S}, {{0x80, 0x30}}, 3},
      {"SAX zp,Y wraps in page zero", {0x97, 0xF0}, {0xFF, 0x0F, 0x50, 0, S}, {},
       {0xFF, 0x0F, 0x50, 0, S}, {{0x40, 0x0F}, {0x0140, 0x00}}, 4},
      {"SAX (zp,X)", {0x83, 0x70}, {0x5A, 0x10, 0, 0, S}, {{0x80, 0x00}, {0x81, 0x18}},
       {0x5A, 0x10, 0, 0, S}, {{0x1800, 0x10}}, 6},
      {"SAX abs", {0x8F, 0x00, 0x18}, {0x0F, 0x3C, 0, 0, S}, {}, {0x0F, 0x3C, 0, 0, S}, {{0x1800, 0x0C}}, 4},
      {"LAX zp", {0xA7, 0x80}, {0, 0, 0, Z, S}, {{0x80, 0x80}}, {0x80, 0x80, 0, N, S}, {}, 3},
      {"LAX abs,Y", {0xBF, 0x00, 0x18}, {0x11, 0x22, 1, N, S}, {{0x1801, 0x00}}, {0, 0, 1, Z, S}, {}, 4},
      {"LAX zp,Y", {0xB7, 0x70}, {0, 0, 0x10, 0, S}, {{0x80, 0x42}}, {0x42, 0x42, 0x10, 0, S}, {}, 4},
      {"LAX (zp,X)", {0xA3, 0x70}, {0, 0x10, 0, 0, S}, {{0x80, 0x00}, {0x81, 0x18}, {0x1800, 0x7F}},
       {0x7F, 0x7F, 0, 0, S}, {}, 6},
      {"LAX (zp),Y", {0xB3, 0x80}, {0, 0, 1, 0, S}, {{0x80, 0x00}, {0x81, 0x18}, {0x1801, 0xFF}},
       {0xFF, 0xFF, 1, N, S}, {}, 5},
      {"LAX abs", {0xAF, 0x00, 0x18}, {0, 0, 0, 0, S}, {{0x1800, 0x01}}, {1, 1, 0, 0, S}, {}, 4},
      {"LAS ANDs memory with S into A, X and S", {0xBB, 0x00, 0x18}, {0, 0, 0, Z, 0xF0}, {{0x1800, 0x3C}},
       {0x30, 0x30, 0, 0, 0x30}, {}, 4},

      // Immediates.
      {"ANC copies N into C", {0x0B, 0x80}, {0xC0, 0, 0, 0, S}, {}, {0x80, 0, 0, N | C, S}, {}, 2},
      {"ANC 0x2B clears C with N", {0x2B, 0x0F}, {0xF0, 0, 0, C, S}, {}, {0x00, 0, 0, Z, S}, {}, 2},
      {"ALR ANDs, then shifts right", {0x4B, 0x03}, {0xFF, 0, 0, N, S}, {}, {0x01, 0, 0, C, S}, {}, 2},
      {"ALR clears C and N", {0x4B, 0x80}, {0x81, 0, 0, C, S}, {}, {0x40, 0, 0, 0, S}, {}, 2},
      {"ARR: C from bit 6", {0x6B, 0xFF}, {0xFF, 0, 0, C, S}, {}, {0xFF, 0, 0, N | C, S}, {}, 2},
      {"ARR: V from bit 6 xor bit 5", {0x6B, 0x80}, {0xFF, 0, 0, 0, S}, {}, {0x40, 0, 0, C | V, S}, {}, 2},
      {"ARR in decimal corrects both digits", {0x6B, 0x7F}, {0xFF, 0, 0, D, S}, {},
       {0x95, 0, 0, D | V | C, S}, {}, 2},
      {"ARR in decimal takes N from the old C", {0x6B, 0xFF}, {0x22, 0, 0, D | C, S}, {},
       {0x91, 0, 0, D | N, S}, {}, 2},
      {"ANE with A = 0 shows the magic constant", {0x8B, 0xFF}, {0x00, 0xFF, 0, 0, S}, {},
       {0xEE, 0xFF, 0, N, S}, {}, 2},
      {"ANE with A = 0xFF is A AND X AND #", {0x8B, 0x3C}, {0xFF, 0x0F, 0, 0, S}, {},
       {0x0C, 0x0F, 0, 0, S}, {}, 2},
      {"LXA with A = 0 shows the magic constant", {0xAB, 0xFF}, {0x00, 0x12, 0, 0, S}, {},
       {0xEE, 0xEE, 0, N, S}, {}, 2},
      {"LXA of 0", {0xAB, 0x00}, {0xFF, 0x12, 0, N, S}, {}, {0x00, 0x00, 0, Z, S}, {}, 2},
      {"SBX subtracts from A AND X", {0xCB, 0x10}, {0xF0, 0x3C, 0, 0, S}, {}, {0xF0, 0x20, 0, C, S}, {}, 2},
      {"SBX borrows without using C", {0xCB, 0x31}, {0xF0, 0x3C, 0, C, S}, {}, {0xF0, 0xFF, 0, N, S}, {}, 2},
      {"SBX ignores decimal mode", {0xCB, 0x01}, {0x10, 0xFF, 0, D, S}, {}, {0x10, 0x0F, 0, D | C, S}, {}, 2},
      {"SBC 0xEB is SBC #", {0xEB, 0x01}, {0x10, 0, 0, C, S}, {}, {0x0F, 0, 0, C, S}, {}, 2},

      // Stores ANDed with the base address's high byte + 1.
      {"SHA (zp),Y", {0x93, 0x80}, {0xFF, 0xF3, 0x10, 0, S}, {{0x80, 0x00}, {0x81, 0x18}},
       {0xFF, 0xF3, 0x10, 0, S}, {{0x1810, 0x11}}, 6},
      {"SHA abs,Y crossing writes in the page its value names", {0x9F, 0xF0, 0x18}, {0x0F, 0x0D, 0x20, 0, S}, {},
       {0x0F, 0x0D, 0x20, 0, S}, {{0x0910, 0x09}, {0x1910, 0x00}}, 5},
      {"SHX abs,Y", {0x9E, 0x00, 0x18}, {0, 0xFF, 5, 0, S}, {}, {0, 0xFF, 5, 0, S}, {{0x1805, 0x19}}, 5},
      {"SHY abs,X", {0x9C, 0x00, 0x18}, {0, 5, 0x0F, 0, S}, {}, {0, 5, 0x0F, 0, S}, {{0x1805, 0x09}}, 5},
      {"SHY abs,X crossing", {0x9C, 0xFF, 0x17}, {0, 1, 0x0B, 0, S}, {}, {0, 1, 0x0B, 0, S},
       {{0x0800, 0x08}, {0x1800, 0x00}}, 5},
      {"TAS sets S to A AND X and stores S AND the high byte + 1", {0x9B, 0x00, 0x18}, {0xF7, 0x3F, 2, 0, S}, {},
       {0xF7, 0x3F, 2, 0, 0x37}, {{0x1802, 0x11}}, 5},
  };
  // clang-format on
  for (const InstructionCase& c : cases) {
    SetUp();
    for (const Poke& p : c.memory) poke({p});
    r = c.in;
    EXPECT_EQ(run(c.program), c.cycles) << c.what;
    EXPECT_EQ(r.a, c.out.a) << c.what;
    EXPECT_EQ(r.x, c.out.x) << c.what;
    EXPECT_EQ(r.y, c.out.y) << c.what;
    EXPECT_EQ(r.p, c.out.p) << c.what;
    EXPECT_EQ(r.s, c.out.s) << c.what;
    EXPECT_EQ(r.pc, ORIGIN + c.program.size()) << c.what;
    for (const Poke& p : c.expected)
      EXPECT_EQ(at(p.address), p.value) << c.what << " at " << std::hex << p.address;
  }
}

TEST_F(CpuTest, UndocumentedNopsOnlyAdvancePc) {
  const uint8_t nops[] = {0x1A, 0x3A, 0x5A, 0x7A, 0xDA, 0xFA, 0x80, 0x82, 0x89, 0xC2, 0xE2, 0x04, 0x44, 0x64,
                          0x14, 0x34, 0x54, 0x74, 0xD4, 0xF4, 0x0C, 0x1C, 0x3C, 0x5C, 0x7C, 0xDC, 0xFC};
  static uint8_t before[0x4000];
  for (uint8_t opcode : nops) {
    SetUp();
    r = CpuRegisters{0x11, 0x22, 0x33, 0xE3, 0x44, ORIGIN};
    load(ORIGIN, {opcode, 0x80, 0x18});
    std::memcpy(before, console().memory.base(), sizeof before);
    console().cpu.executeInstruction();
    EXPECT_EQ(r.pc, ORIGIN + NMOS_LENGTHS[opcode]) << std::hex << int(opcode);
    EXPECT_EQ(r.a, 0x11);
    EXPECT_EQ(r.x, 0x22);
    EXPECT_EQ(r.y, 0x33);
    EXPECT_EQ(r.p, 0xE3);
    EXPECT_EQ(r.s, 0x44);
    EXPECT_EQ(std::memcmp(before, console().memory.base(), sizeof before), 0) << std::hex << int(opcode);
  }
}

TEST_F(CpuTest, HaltingOpcodesStopTheProcessorUntilReset) {
  static uint8_t before[0x4000];
  for (uint8_t opcode : HALTING_OPCODES) {
    SetUp();
    setVector(Cpu::NMI_VECTOR, 0x3000);
    setVector(Cpu::RESET_VECTOR, 0x2000);
    load(0x2000, {0xE8});                // INX
    load(ORIGIN, {opcode, 0xE8, 0xE8});  // what would run if the processor went on
    r = CpuRegisters{0x11, 0x22, 0x33, 0xE1, 0xF0, ORIGIN};
    EXPECT_GT(console().cpu.executeInstruction(), 0u);
    EXPECT_TRUE(console().cpu.halted()) << std::hex << int(opcode);
    std::memcpy(before, console().memory.base(), sizeof before);

    uint32_t cycles = 0;
    for (int i = 0; i < 100; ++i) cycles += console().cpu.executeInstruction();
    EXPECT_EQ(cycles, 100 * Cpu::HALTED_CYCLES);
    EXPECT_EQ(console().cpu.nmi(), 0u);  // the NMI does not wake it
    EXPECT_EQ(r.pc, ORIGIN) << std::hex << int(opcode);
    EXPECT_EQ(r.x, 0x22);
    EXPECT_EQ(r.s, 0xF0);
    EXPECT_EQ(r.p, 0xE1);
    EXPECT_EQ(std::memcmp(before, console().memory.base(), sizeof before), 0) << std::hex << int(opcode);

    console().cpu.resetSequence();
    EXPECT_FALSE(console().cpu.halted());
    EXPECT_EQ(console().cpu.executeInstruction(), 2u);
    EXPECT_EQ(r.x, 0x23) << std::hex << int(opcode);
  }
}

TEST_F(CpuTest, AHaltSetFromOutsideHoldsLikeOneExecuted) {
  load(ORIGIN, {0xE8});  // INX
  r.pc = ORIGIN;
  console().cpu.setHalted(true);  // as a save state restores it
  EXPECT_EQ(console().cpu.executeInstruction(), Cpu::HALTED_CYCLES);
  EXPECT_EQ(r.pc, ORIGIN);
  EXPECT_EQ(r.x, 0);
  console().cpu.setHalted(false);
  EXPECT_EQ(console().cpu.executeInstruction(), 2u);
  EXPECT_EQ(r.x, 1);
}

TEST_F(CpuTest, StatusBitsFourAndFiveExistOnlyOnTheStack) {
  console().cpu.resetSequence();
  r.pc = ORIGIN;
  load(ORIGIN, {0x08});  // PHP
  EXPECT_EQ(console().cpu.executeInstruction(), 3u);
  EXPECT_EQ(at(0x01FF), 0x36);  // 0x26 with bits 4 and 5 set
  EXPECT_EQ(r.p, 0x26);
  EXPECT_EQ(r.s, 0xFE);

  struct Case {
    uint8_t pulled, p;
  };
  for (const Case& c : {Case{0x00, U}, Case{0xFF, uint8_t(~B)}, Case{0x30, U}, Case{0xCF, 0xEF}}) {
    for (uint8_t opcode : {0x28, 0x40}) {  // PLP, RTI
      SetUp();
      poke({{0x0100, c.pulled}});
      r.s = 0xFF;  // the pull wraps S to 0x00
      r.p = uint8_t(~c.pulled);
      run({opcode});
      EXPECT_EQ(r.p, c.p) << std::hex << int(opcode) << " pulling " << int(c.pulled);
    }
  }
}

// A push stores first and then lowers S; a pull raises S first and then reads. S is 8 bits, so
// pushing at 0x00 writes 0x0100 and leaves 0xFF, and the pull wraps back to 0x00.
TEST_F(CpuTest, StackWrapsInPageOneAndIsMirrored) {
  r.a = 0x99;
  r.s = 0x00;
  EXPECT_EQ(run({0x48}), 3u);  // PHA
  EXPECT_EQ(at(0x0100), 0x99);
  EXPECT_EQ(r.s, 0xFF);

  // A and P are cleared so that the pulled 0x99 and the N it sets must come from PLA.
  r.a = 0x00;
  r.p = 0;
  EXPECT_EQ(run({0x68}), 4u);  // PLA
  EXPECT_EQ(r.a, 0x99);
  EXPECT_EQ(r.p, N);
  EXPECT_EQ(r.s, 0x00);

  // 0x0150 lies in the mirrored upper part of the stack page, so the push also appears at 0x2150,
  // unlike the one at 0x0100.
  r.s = 0x50;
  r.a = 0x3C;
  run({0x48});
  EXPECT_EQ(at(0x0150), 0x3C);
  EXPECT_EQ(at(0x2150), 0x3C);
}

// JSR pushes the address of its own last byte, 0x1002, high byte first, and RTS adds 1 after
// pulling it. That gives 0x1003, the instruction after the three-byte call.
TEST_F(CpuTest, JsrAndRtsReturnPastTheCall) {
  EXPECT_EQ(run({0x20, 0x34, 0x12}), 6u);  // JSR $1234
  EXPECT_EQ(r.pc, 0x1234);
  EXPECT_EQ(at(0x01FF), 0x10);
  EXPECT_EQ(at(0x01FE), 0x02);
  EXPECT_EQ(r.s, 0xFD);
  EXPECT_EQ(run({0x60}, 0x1234), 6u);  // RTS
  EXPECT_EQ(r.pc, ORIGIN + 3);
  EXPECT_EQ(r.s, 0xFF);
}

TEST_F(CpuTest, JsrReadsItsTargetsHighByteAfterPushing) {
  // JSR at 0x01FD with S = 0xFF: the push of the return address (0x01FF, the
  // address of the operand's high byte) overwrites that high byte with 0x01
  // before the chip reads it.
  poke({{0x01FF, 0x12}});
  EXPECT_EQ(run({0x20, 0x34}, 0x01FD), 6u);
  EXPECT_EQ(r.pc, 0x0134);
  EXPECT_EQ(at(0x01FF), 0x01);
  EXPECT_EQ(at(0x01FE), 0xFF);
  EXPECT_EQ(r.s, 0xFD);
}

TEST_F(CpuTest, BrkPushesPastItsPaddingByteAndIgnoresI) {
  for (uint8_t p : {uint8_t(U), uint8_t(U | I | C)}) {
    SetUp();
    setVector(Cpu::BREAK_VECTOR, 0x3000);
    r.p = p;
    EXPECT_EQ(run({0x00, 0xEA}, 0x2000), 7u);
    EXPECT_EQ(at(0x01FF), 0x20);
    EXPECT_EQ(at(0x01FE), 0x02);
    EXPECT_EQ(at(0x01FD), p | B);
    EXPECT_EQ(r.s, 0xFC);
    EXPECT_EQ(r.p, p | I);  // B exists only in the pushed copy
    EXPECT_EQ(r.pc, 0x3000);
  }
}

TEST_F(CpuTest, NmiIsTakenWhateverIAndRtiRestores) {
  for (uint8_t p : {uint8_t(U | C), uint8_t(U | I | C)}) {
    SetUp();
    setVector(Cpu::NMI_VECTOR, 0x3000);
    r.pc = 0x1234;
    r.p = p;
    EXPECT_EQ(console().cpu.nmi(), 7u);
    EXPECT_EQ(at(0x01FF), 0x12);
    EXPECT_EQ(at(0x01FE), 0x34);
    EXPECT_EQ(at(0x01FD), p);  // B clear, bit 5 set
    EXPECT_EQ(r.p, p | I);
    EXPECT_EQ(r.pc, 0x3000);

    EXPECT_EQ(run({0x40}, 0x3000), 6u);  // RTI
    EXPECT_EQ(r.pc, 0x1234);             // no + 1
    EXPECT_EQ(r.p, p);
    EXPECT_EQ(r.s, 0xFF);
  }
}

TEST_F(CpuTest, ResetSetsOnlyPAndPc) {
  setVector(Cpu::RESET_VECTOR, 0xF000);
  r = CpuRegisters{0x11, 0x22, 0x33, 0xFF, 0x44, 0x1234};
  EXPECT_EQ(console().cpu.resetSequence(), 6u);
  EXPECT_EQ(r.p, 0x26);
  EXPECT_EQ(r.pc, 0xF000);
  EXPECT_EQ(r.a, 0x11);
  EXPECT_EQ(r.x, 0x22);
  EXPECT_EQ(r.y, 0x33);
  EXPECT_EQ(r.s, 0x44);
}

TEST_F(CpuTest, DisassemblesOneLineWithoutSideEffects) {
  struct Case {
    uint16_t address;
    Bytes bytes;
    const char* line;
  };
  const Case cases[] = {
      {0xC000, {0xA9, 0x10}, "C000  A9 10     LDA #$10"},
      {0xC000, {0xBD, 0x34, 0x12}, "C000  BD 34 12  LDA $1234,X"},
      {0xC000, {0xEA}, "C000  EA        NOP"},
      {0xC000, {0x0A}, "C000  0A        ASL A"},
      {0xC000, {0x65, 0x80}, "C000  65 80     ADC $80"},
      {0xC000, {0x96, 0x80}, "C000  96 80     STX $80,Y"},
      {0xC000, {0xB5, 0x80}, "C000  B5 80     LDA $80,X"},
      {0xC000, {0xA1, 0x80}, "C000  A1 80     LDA ($80,X)"},
      {0xC000, {0xB1, 0x80}, "C000  B1 80     LDA ($80),Y"},
      {0xC000, {0xBE, 0x00, 0x18}, "C000  BE 00 18  LDX $1800,Y"},
      {0xC000, {0x6C, 0xFF, 0x10}, "C000  6C FF 10  JMP ($10FF)"},
      {0xC000, {0xD0, 0xFE}, "C000  D0 FE     BNE $C000"},
      {0xC000, {0x10, 0x80}, "C000  10 80     BPL $BF82"},
      {0xC000, {0x02}, "C000  02        JAM"},
      {0xC000, {0x0B, 0x80}, "C000  0B 80     ANC #$80"},
      {0xC000, {0x4B, 0x0F}, "C000  4B 0F     ALR #$0F"},
      {0xC000, {0xBF, 0x00, 0x18}, "C000  BF 00 18  LAX $1800,Y"},
      {0xC000, {0xC3, 0x80}, "C000  C3 80     DCP ($80,X)"},
      {0xC000, {0x93, 0x80}, "C000  93 80     SHA ($80),Y"},
      {0xC000, {0x9E, 0x00, 0x18}, "C000  9E 00 18  SHX $1800,Y"},
      {0xC000, {0xEB, 0x01}, "C000  EB 01     SBC #$01"},
      {0xC000, {0x80, 0x12}, "C000  80 12     NOP #$12"},
      {0xC000, {0x1C, 0x00, 0x18}, "C000  1C 00 18  NOP $1800,X"},
      {0xC000, {0x1A}, "C000  1A        NOP"},
      {0xFFFE, {0x4C, 0x00, 0x10}, "FFFE  4C 00 10  JMP $1000"},  // the bytes wrap to 0x0000
  };
  for (const Case& c : cases) {
    for (size_t i = 0; i < c.bytes.size(); ++i) console().memory.base()[uint16_t(c.address + i)] = c.bytes[i];
    EXPECT_EQ(console().cpu.disassemble(c.address), c.line);
  }

  poke({{0x0284, 0xAD}, {Memory::TIMER_FLAG, 0x80}});
  EXPECT_EQ(console().cpu.disassemble(0x0284), "0284  AD 80 00  LDA $0080");
  EXPECT_EQ(at(Memory::TIMER_FLAG), 0x80);
}

// The usual mnemonic of every opcode, row = high digit, column = low digit.
// clang-format off
const char* const MNEMONIC_ROWS[16] = {
    /* 0_ */ "BRK ORA JAM SLO NOP ORA ASL SLO PHP ORA ASL ANC NOP ORA ASL SLO",
    /* 1_ */ "BPL ORA JAM SLO NOP ORA ASL SLO CLC ORA NOP SLO NOP ORA ASL SLO",
    /* 2_ */ "JSR AND JAM RLA BIT AND ROL RLA PLP AND ROL ANC BIT AND ROL RLA",
    /* 3_ */ "BMI AND JAM RLA NOP AND ROL RLA SEC AND NOP RLA NOP AND ROL RLA",
    /* 4_ */ "RTI EOR JAM SRE NOP EOR LSR SRE PHA EOR LSR ALR JMP EOR LSR SRE",
    /* 5_ */ "BVC EOR JAM SRE NOP EOR LSR SRE CLI EOR NOP SRE NOP EOR LSR SRE",
    /* 6_ */ "RTS ADC JAM RRA NOP ADC ROR RRA PLA ADC ROR ARR JMP ADC ROR RRA",
    /* 7_ */ "BVS ADC JAM RRA NOP ADC ROR RRA SEI ADC NOP RRA NOP ADC ROR RRA",
    /* 8_ */ "NOP STA NOP SAX STY STA STX SAX DEY NOP TXA ANE STY STA STX SAX",
    /* 9_ */ "BCC STA JAM SHA STY STA STX SAX TYA STA TXS TAS SHY STA SHX SHA",
    /* A_ */ "LDY LDA LDX LAX LDY LDA LDX LAX TAY LDA TAX LXA LDY LDA LDX LAX",
    /* B_ */ "BCS LDA JAM LAX LDY LDA LDX LAX CLV LDA TSX LAS LDY LDA LDX LAX",
    /* C_ */ "CPY CMP NOP DCP CPY CMP DEC DCP INY CMP DEX SBX CPY CMP DEC DCP",
    /* D_ */ "BNE CMP JAM DCP NOP CMP DEC DCP CLD CMP NOP DCP NOP CMP DEC DCP",
    /* E_ */ "CPX SBC NOP ISC CPX SBC INC ISC INX SBC NOP SBC CPX SBC INC ISC",
    /* F_ */ "BEQ SBC JAM ISC NOP SBC INC ISC SED SBC NOP ISC NOP SBC INC ISC",
};
// clang-format on

TEST_F(CpuTest, DisassemblerNamesEveryOpcodeByItsUsualMnemonicAndLength) {
  for (int opcode = 0; opcode < 256; ++opcode) {
    console().memory.base()[ORIGIN] = uint8_t(opcode);
    console().memory.base()[ORIGIN + 1] = 0x80;
    console().memory.base()[ORIGIN + 2] = 0x18;
    const std::string line = console().cpu.disassemble(ORIGIN);
    // "C000  A9 10     LDA #$10": the bytes in a column of eight, then the mnemonic.
    const std::string expected = std::string(MNEMONIC_ROWS[opcode >> 4]).substr(size_t(opcode & 15) * 4, 3);
    EXPECT_EQ(line.substr(16, 3), expected) << std::hex << opcode << ": " << line;
    const std::string bytes = line.substr(6, 8);
    const size_t shown = bytes.find_last_not_of(' ') / 3 + 1;
    EXPECT_EQ(shown, NMOS_LENGTHS[opcode]) << std::hex << opcode << ": " << line;
  }
}

// A chip on the cartridge bus that logs every access that reaches it, in
// order, and answers reads with 0xA5 plus the address's low bit.
class LoggingDevice final : public CartridgeDevice {
 public:
  struct Access {
    uint16_t address;
    int value;  // -1 for a read
    bool operator==(const Access& other) const { return address == other.address && value == other.value; }
  };
  std::vector<Access> log;

  BusRanges ranges() const override {
    BusRanges answers;
    answers.add(0x1C80, 0x1C8F);
    return answers;
  }
  uint8_t read(uint16_t address) override {
    log.push_back({address, -1});
    return peek(address);
  }
  uint8_t peek(uint16_t address) const override { return uint8_t(0xA5 ^ (address & 1)); }
  void write(uint16_t address, uint8_t value) override { log.push_back({address, value}); }
  void endLine(uint32_t, uint32_t) override {}
  uint8_t irqLines() const override { return 0; }
  void reset() override {}
  void describe(StateIo&) override {}
};

// The frame loop runs the processor in runs of instructions that keep the
// registers and the flags in the host's registers, skip the tests of program
// bytes in a plain page and make only the second write of read-modify-write
// on plain memory. Each program here reaches a chip mid-run or fetches where
// those shortcuts must not hold; run in runs (each one ends after the access
// that reached the chip) it must give the chip the same accesses and leave
// the same registers, memory and clock as one instruction after another.
TEST_F(CpuTest, RunsGiveTheChipsWhatSingleStepsGive) {
  struct Case {
    const char* what;
    uint16_t origin;
    Bytes program;
  };
  const Case cases[] = {
      // The flags a run keeps apart (N and Z from one result, C alone) come
      // back together in P when the run ends at the chip's access.
      {"flags before a chip write", 0x1000, {0xA9, 0x80, 0xC9, 0x7F, 0x8D, 0x81, 0x1C, 0x08}},
      {"read-modify-write of a chip register writes twice", 0x1000, {0xEE, 0x80, 0x1C, 0x3E, 0x81, 0x1C}},
      {"read-modify-write in page zero, then a chip read",
       0x1000,
       {0xE6, 0x80, 0x06, 0x81, 0x2C, 0x81, 0x1C, 0x08}},
      // Operand bytes in the chip's range are the chip's reads.
      {"an immediate operand the chip gives", 0x1C7F, {0xA9}},
      {"an address half in the chip's range", 0x1C7E, {0xAD, 0x34}},
      // An instruction across a page boundary, its operand in the next page.
      {"an operand across a page boundary", 0x10FE, {0xA9, 0x42, 0x85, 0x90, 0x69, 0xC0, 0x08}},
      {"JSR and RTS across a page boundary", 0x10FE, {0x20, 0x00, 0x12}},
  };
  struct Outcome {
    CpuRegisters registers;
    std::vector<LoggingDevice::Access> log;
    uint32_t clock;
    std::vector<uint8_t> ram;
  };
  for (const Case& c : cases) {
    Outcome outcomes[2];
    for (int in_runs = 0; in_runs < 2; ++in_runs) {
      SetUp();
      console().memory.clearRam(0x4000, 0x4000);
      LoggingDevice device;
      ASSERT_TRUE(console().memory.plugDevice(device, 0, true));
      load(c.origin, c.program);
      load(0x1200, {0x60});  // the subroutine: RTS
      poke({{0x0080, 0xFF}, {0x2080, 0xFF}, {0x0081, 0x81}, {0x2081, 0x81}});
      // Every byte after a program is 0, a BRK, whose vector leads to a halt;
      // a program that runs on into the chip's range executes the chip's
      // bytes (LDA and LDY zero page) until it leaves it.
      setVector(Cpu::BREAK_VECTOR, 0x1300);
      load(0x1300, {0x02});
      r.p = Cpu::FLAG_UNUSED | Cpu::FLAG_I;
      r.pc = c.origin;
      console().state.cycle_counter = 0;
      for (int step = 0; step < 20 && !console().cpu.halted(); ++step) {
        if (in_runs) {
          console().cpu.runUntil(Console::CLOCKS_PER_LINE);
        } else {
          console().state.cycle_counter += Console::CLOCKS_PER_CYCLE * console().cpu.executeInstruction();
        }
      }
      EXPECT_TRUE(console().cpu.halted()) << c.what;
      outcomes[in_runs] = {r, device.log, console().state.cycle_counter,
                           std::vector<uint8_t>(console().memory.base(), console().memory.base() + 0x4000)};
      console().memory.reset();  // unplugs the device before it goes
    }
    const Outcome &stepped = outcomes[0], &ran = outcomes[1];
    EXPECT_EQ(ran.registers.a, stepped.registers.a) << c.what;
    EXPECT_EQ(ran.registers.x, stepped.registers.x) << c.what;
    EXPECT_EQ(ran.registers.y, stepped.registers.y) << c.what;
    EXPECT_EQ(ran.registers.p, stepped.registers.p) << c.what;
    EXPECT_EQ(ran.registers.s, stepped.registers.s) << c.what;
    EXPECT_EQ(ran.registers.pc, stepped.registers.pc) << c.what;
    EXPECT_TRUE(ran.log == stepped.log)
        << c.what << ": " << ran.log.size() << " accesses in runs, " << stepped.log.size() << " stepped";
    EXPECT_EQ(ran.clock, stepped.clock) << c.what;
    EXPECT_TRUE(ran.ram == stepped.ram) << c.what;
    EXPECT_FALSE(stepped.log.empty() && c.origin >= 0x1C00) << c.what << ": the chip saw nothing";
  }
}

}  // namespace
