/*
 * Drives the emulated 6502 one instruction at a time and compares registers, memory and cycle
 * counts with values written out by hand. The processor registers and the memory array are shared
 * static state, so the fixture resets both before a test, and table tests call SetUp again to give
 * each case a fresh start. A case usually pokes operands into memory, sets registers, calls run,
 * which loads the instruction, points PC at it and executes it, and then checks the result. Setup
 * and checks go straight to the memory array, while the processor's own accesses have the bus side
 * effects under test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Cpu.h"
#include "Memory.h"

namespace {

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
  // A reference to the processor's static registers, so assigning to r changes the processor
  // itself, and whatever one test leaves there would reach the next without SetUp.
  CpuRegisters& r = Cpu::registers;

  // Also called by hand inside loops; it wipes memory as well as registers, so pokes and register
  // values must come after it.
  void SetUp() override {
    Memory::reset();
    r = CpuRegisters{};
    // With S at 0xFF the first push lands at 0x01FF, the address the stack tests look at.
    r.s = 0xFF;
  }

  // Reads the array directly, so looking at the timer flag does not clear it as a bus read would.
  static uint8_t at(uint16_t address) { return Memory::base()[address]; }

  // The 16-bit address wraps from 0xFFFF to 0x0000, and bytes go in even where the processor could
  // not write.
  static void load(uint16_t address, const Bytes& bytes) {
    for (uint8_t b : bytes) Memory::base()[address++] = b;
  }

  static void poke(std::initializer_list<Poke> pokes) {
    for (const Poke& p : pokes) Memory::base()[p.address] = p.value;
  }

  // Stores the target low byte first: 0x3000 becomes 0x00 at vector and 0x30 at vector + 1. It has
  // to poke, because the vectors lie in memory that is read-only after a reset.
  static void setVector(uint16_t vector, uint16_t target) {
    poke({{vector, uint8_t(target)}, {uint16_t(vector + 1), uint8_t(target >> 8)}});
  }

  // Loads one instruction at address and runs it; returns its cycles.
  uint32_t run(const Bytes& bytes, uint16_t address = ORIGIN) {
    // Only PC and the program bytes are replaced; the other registers and the rest of memory carry
    // over, so tests can chain calls. Loading happens last, so it overwrites anything poked at the
    // same address.
    load(address, bytes);
    r.pc = address;
    return Cpu::executeInstruction();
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

// The standard NMOS 6502 table, written out independently of the processor's
// own: cycles (0 for the undocumented opcodes) and instruction lengths.
// clang-format off
constexpr uint8_t NMOS_CYCLES[256] = {
//  0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F
    7, 6, 0, 0, 0, 3, 5, 0, 3, 2, 2, 0, 0, 4, 6, 0,  // 0
    2, 5, 0, 0, 0, 4, 6, 0, 2, 4, 0, 0, 0, 4, 7, 0,  // 1
    6, 6, 0, 0, 3, 3, 5, 0, 4, 2, 2, 0, 4, 4, 6, 0,  // 2
    2, 5, 0, 0, 0, 4, 6, 0, 2, 4, 0, 0, 0, 4, 7, 0,  // 3
    6, 6, 0, 0, 0, 3, 5, 0, 3, 2, 2, 0, 3, 4, 6, 0,  // 4
    2, 5, 0, 0, 0, 4, 6, 0, 2, 4, 0, 0, 0, 4, 7, 0,  // 5
    6, 6, 0, 0, 0, 3, 5, 0, 4, 2, 2, 0, 5, 4, 6, 0,  // 6
    2, 5, 0, 0, 0, 4, 6, 0, 2, 4, 0, 0, 0, 4, 7, 0,  // 7
    0, 6, 0, 0, 3, 3, 3, 0, 2, 0, 2, 0, 4, 4, 4, 0,  // 8
    2, 6, 0, 0, 4, 4, 4, 0, 2, 5, 2, 0, 0, 5, 0, 0,  // 9
    2, 6, 2, 0, 3, 3, 3, 0, 2, 2, 2, 0, 4, 4, 4, 0,  // A
    2, 5, 0, 0, 4, 4, 4, 0, 2, 4, 2, 0, 4, 4, 4, 0,  // B
    2, 6, 0, 0, 3, 3, 5, 0, 2, 2, 2, 0, 4, 4, 6, 0,  // C
    2, 5, 0, 0, 0, 4, 6, 0, 2, 4, 0, 0, 0, 4, 7, 0,  // D
    2, 6, 0, 0, 3, 3, 5, 0, 2, 2, 2, 0, 4, 4, 6, 0,  // E
    2, 5, 0, 0, 0, 4, 6, 0, 2, 4, 0, 0, 0, 4, 7, 0,  // F
};
// Undocumented opcodes count as one byte, matching a processor that steps over just the opcode.
// The entries for opcodes in changesFlow are not compared, since PC does not end up after those
// instructions.
constexpr uint8_t NMOS_LENGTHS[256] = {
//  0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F
    1, 2, 1, 1, 1, 2, 2, 1, 1, 2, 1, 1, 1, 3, 3, 1,  // 0
    2, 2, 1, 1, 1, 2, 2, 1, 1, 3, 1, 1, 1, 3, 3, 1,  // 1
    3, 2, 1, 1, 2, 2, 2, 1, 1, 2, 1, 1, 3, 3, 3, 1,  // 2
    2, 2, 1, 1, 1, 2, 2, 1, 1, 3, 1, 1, 1, 3, 3, 1,  // 3
    1, 2, 1, 1, 1, 2, 2, 1, 1, 2, 1, 1, 3, 3, 3, 1,  // 4
    2, 2, 1, 1, 1, 2, 2, 1, 1, 3, 1, 1, 1, 3, 3, 1,  // 5
    1, 2, 1, 1, 1, 2, 2, 1, 1, 2, 1, 1, 3, 3, 3, 1,  // 6
    2, 2, 1, 1, 1, 2, 2, 1, 1, 3, 1, 1, 1, 3, 3, 1,  // 7
    1, 2, 1, 1, 2, 2, 2, 1, 1, 1, 1, 1, 3, 3, 3, 1,  // 8
    2, 2, 1, 1, 2, 2, 2, 1, 1, 3, 1, 1, 1, 3, 1, 1,  // 9
    2, 2, 2, 1, 2, 2, 2, 1, 1, 2, 1, 1, 3, 3, 3, 1,  // A
    2, 2, 1, 1, 2, 2, 2, 1, 1, 3, 1, 1, 3, 3, 3, 1,  // B
    2, 2, 1, 1, 2, 2, 2, 1, 1, 2, 1, 1, 3, 3, 3, 1,  // C
    2, 2, 1, 1, 1, 2, 2, 1, 1, 3, 1, 1, 1, 3, 3, 1,  // D
    2, 2, 1, 1, 2, 2, 2, 1, 1, 2, 1, 1, 3, 3, 3, 1,  // E
    2, 2, 1, 1, 1, 2, 2, 1, 1, 3, 1, 1, 1, 3, 3, 1,  // F
};
// clang-format on

bool isBranch(uint8_t opcode) { return (opcode & 0x1F) == 0x10; }

// BRK, JSR, RTI, JMP, RTS and JMP indirect load PC with a new value, so their length cannot be
// read from it. Branches are absent because the caller makes them fall through.
bool changesFlow(uint8_t opcode) {
  for (uint8_t op : {0x00, 0x20, 0x40, 0x4C, 0x60, 0x6C})
    if (opcode == op) return true;
  return false;
}

// The index registers stay zero, so the cycles measured are the base costs without a page penalty.
// For BEQ, 0xF0, bit 5 is set, so P is 0x00, the branch is not taken and the expected cost is 2.
TEST_F(CpuTest, EveryOpcodeHasTheNmosCyclesAndLength) {
  int documented = 0;
  for (int opcode = 0; opcode < 256; ++opcode) {
    SetUp();
    // Operand 0x80 0x18: zero page 0x80, absolute 0x1880; the pointer at 0x80
    // leads to 0x1800. No index is set, so nothing crosses a page.
    poke({{0x0080, 0x00}, {0x0081, 0x18}});
    // A branch is taken on a set flag when bit 5 of its opcode is set; make
    // every branch fall through.
    if (isBranch(uint8_t(opcode))) r.p = (opcode & 0x20) ? 0x00 : 0xFF;
    // Three bytes are loaded for every opcode; shorter instructions leave the rest unread.
    uint32_t cycles = run({uint8_t(opcode), 0x80, 0x18});
    EXPECT_EQ(cycles, NMOS_CYCLES[opcode]) << "opcode " << std::hex << opcode;
    if (!changesFlow(uint8_t(opcode))) {
      EXPECT_EQ(r.pc, ORIGIN + NMOS_LENGTHS[opcode]) << "opcode " << std::hex << opcode;
    }
    // The comparison adds 1 for a nonzero table entry, so the total also guards the table itself
    // against a lost or extra entry: 151 here and 105 in the next test make 256.
    documented += NMOS_CYCLES[opcode] != 0;
  }
  EXPECT_EQ(documented, 151);
}

TEST_F(CpuTest, UndocumentedOpcodesOnlyAdvancePc) {
  int undocumented = 0;
  // Covers 0x0000 to 0x3FFF, which is the writable area after a reset and includes the stack and
  // the program. Being static keeps 16 KB off the call stack.
  static uint8_t before[0x4000];
  for (int opcode = 0; opcode < 256; ++opcode) {
    if (NMOS_CYCLES[opcode]) continue;
    ++undocumented;
    SetUp();
    // Distinct nonzero values in the order a, x, y, p, s, pc, so a swapped, cleared or stepped
    // register shows up.
    r = CpuRegisters{0x11, 0x22, 0x33, 0xC3, 0x44, ORIGIN};
    load(ORIGIN, {uint8_t(opcode), 0x80, 0x18});
    // The copy is taken after the load, so the program's own bytes do not count as a change.
    std::memcpy(before, Memory::base(), sizeof before);
    EXPECT_EQ(Cpu::executeInstruction(), 0u) << std::hex << opcode;
    EXPECT_EQ(r.pc, ORIGIN + 1) << std::hex << opcode;
    EXPECT_EQ(r.a, 0x11);
    EXPECT_EQ(r.x, 0x22);
    EXPECT_EQ(r.y, 0x33);
    EXPECT_EQ(r.p, 0xC3);
    EXPECT_EQ(r.s, 0x44);
    EXPECT_EQ(std::memcmp(before, Memory::base(), sizeof before), 0) << std::hex << opcode;
  }
  EXPECT_EQ(undocumented, 105);
}

TEST_F(CpuTest, ReadsPayForPageCrossingsOthersDoNot) {
  // The penalty depends on whether the high byte changes between the base address and the indexed
  // one. 0x12FF + 1 = 0x1300 crosses, so LDA abs,X takes 5 cycles instead of 4; 0xFFF0 + 0x20 =
  // 0x0010 crosses too, although it wraps. Stores and read-modify-write instructions cost the same
  // either way: STA abs,X takes 5 here and also 5 in NMOS_CYCLES, where nothing crosses.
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

// The offset 0xFD is -3, and the byte after BNE is at 0x1005, so the loop goes back to DEX at
// 0x1002. Execution stops when PC reaches the NOP, which is not run.
TEST_F(CpuTest, CountdownLoopTakesItsCycles) {
  // LDX #5; loop: DEX; BNE loop; NOP
  load(ORIGIN, {0xA2, 0x05, 0xCA, 0xD0, 0xFD, 0xEA});
  r.pc = ORIGIN;
  uint32_t cycles = 0;
  while (r.pc != ORIGIN + 5) cycles += Cpu::executeInstruction();
  // LDX takes 2, five DEX take 2 each, four taken branches take 3 each and the last, untaken one
  // takes 2: 26 in all.
  EXPECT_EQ(cycles, 2u + 5 * 2 + 4 * 3 + 2);
  EXPECT_EQ(r.x, 0);
  // The last DEX leaves X at zero, which sets Z and clears N; BNE leaves both as they are.
  EXPECT_EQ(r.p, Z);
}

// Each case is an LDA, so A ends as 0x42 only if the address was formed correctly; 0x99 marks the
// place a wrong calculation would reach. For the pointer at 0xFF, 0x34 and 0x12 give 0x1234, while
// wrapping to 0x0000 for the high byte would give 0x9934. With Y, 0x17F8 + 0x10 = 0x1808, so the
// carry has to reach the high byte.
TEST_F(CpuTest, AddressingModesFormTheirAddresses) {
  struct Case {
    const char* what;
    Bytes program;
    uint8_t x, y;
    std::vector<Poke> pokes;  // the byte 0x42 marks the expected operand
  };
  // clang-format off
  const Case cases[] = {
      {"(zp,X) at 0xFF takes its high byte from 0x0100", {0xA1, 0xFF}, 0, 0,
       {{0x00FF, 0x34}, {0x0100, 0x12}, {0x0000, 0x99}, {0x1234, 0x42}}},
      {"(zp),Y at 0xFF takes its high byte from 0x0100", {0xB1, 0xFF}, 0, 1,
       {{0x00FF, 0x34}, {0x0100, 0x12}, {0x0000, 0x99}, {0x1235, 0x42}}},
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
    // These bytes are stored before run loads the program, so a case must not place one at ORIGIN
    // or in the two bytes after it.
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

TEST_F(CpuTest, JumpIndirectHasNoPageWrap) {
  // The program cannot sit at ORIGIN, because its first byte would replace the 0x99 at 0x1000.
  // That byte is what a pointer wrapping inside its page would take as the high byte, sending PC
  // to 0x9934.
  const uint16_t origin = 0x3000;
  poke({{0x10FF, 0x34}, {0x1100, 0x12}, {0x1000, 0x99}});
  EXPECT_EQ(run({0x6C, 0xFF, 0x10}, origin), 5u);
  EXPECT_EQ(r.pc, 0x1234);

  // The pointer's high byte at 0xFFFF + 1 wraps round to 0x0000.
  poke({{0xFFFF, 0x78}, {0x0000, 0x56}});
  run({0x6C, 0xFF, 0xFF}, origin);
  EXPECT_EQ(r.pc, 0x5678);

  EXPECT_EQ(run({0x4C, 0x34, 0x12}, origin), 3u);
  EXPECT_EQ(r.pc, 0x1234);
}

// The steps build on each other: the flag left set by the STA check is the one the INC check
// reads.
TEST_F(CpuTest, AccessesGoThroughTheBus) {
  // A read of the timer flag clears its bit 7.
  poke({{Memory::TIMER_FLAG, 0x80}});
  run({0xAD, 0x85, 0x02});  // LDA $0285
  EXPECT_EQ(r.a, 0x80);
  EXPECT_EQ(at(Memory::TIMER_FLAG), 0x00);

  // A store reads nothing first: 0x0286 would clear the flag if it were read.
  poke({{Memory::TIMER_FLAG, 0x80}});
  r.a = 0x5A;
  run({0x8D, 0x86, 0x02});  // STA $0286
  EXPECT_EQ(at(0x0286), 0x5A);
  EXPECT_EQ(at(Memory::TIMER_FLAG), 0x80);

  // Read-modify-write: one bus read (which clears the flag), one bus write.
  run({0xEE, 0x87, 0x02});  // INC $0287
  // The bus read of 0x0287 returns the timer flag, 0x80, and clears it; the incremented value then
  // goes to 0x0287 itself. A second read would have returned zero.
  EXPECT_EQ(at(0x0287), 0x81);
  EXPECT_EQ(at(Memory::TIMER_FLAG), 0x00);

  // Stores take part in the RAM mirrors and leave read-only memory alone.
  r.a = 0x55;
  run({0x85, 0x80});  // STA $80
  EXPECT_EQ(at(0x2080), 0x55);
  // 0x4000 is the first read-only address after a reset, so the store is dropped without an error.
  run({0x8D, 0x00, 0x40});  // STA $4000
  EXPECT_EQ(at(0x4000), 0x00);
}

// C counts as an extra 1 for ADC and as "no borrow" for SBC, so a plain subtraction starts with C
// set, and C comes out clear when it borrowed. V marks a signed result out of range: 0x50 + 0x50
// gives 0xA0, two positives with a negative sum.
TEST_F(CpuTest, AddAndSubtractInBinaryAndDecimal) {
  // Decimal ADC corrects the low digit, takes N and V from the high digit, and only then corrects
  // that one. For 58 + 46 + C the low digits make 15, giving 5 and a carry; the high ones make 5 +
  // 4 + 1 = 0xA, which sets N and V; the correction then gives 0x05 with C set, meaning 105. For
  // 81 + 92 the high digits make 0x11, whose bit 3 is clear, so N stays clear while V is set.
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
      {"decimal 99 + 67: Z clear, though the binary sum is 0x100", {0x69, 0x67}, 0x99, D, 0, 0x66, D | C, 0},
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

TEST_F(CpuTest, PlpAndPhpMoveAllEightBits) {
  // The reset gives P its start value of 0x26 but also loads PC from the vector, so PC has to be
  // set afterwards.
  Cpu::resetSequence();
  r.pc = ORIGIN;
  load(ORIGIN, {0x08});  // PHP
  EXPECT_EQ(Cpu::executeInstruction(), 3u);
  // PHP pushes P exactly as it stands, without turning B on.
  EXPECT_EQ(at(0x01FF), 0x26);
  EXPECT_EQ(r.s, 0xFE);

  for (uint8_t pulled : {0x00, 0xFF, 0x30}) {
    SetUp();
    poke({{0x0100, pulled}});
    r.s = 0xFF;  // the pull wraps S to 0x00
    // Starting from the complement makes every bit of P change, so a bit that PLP failed to load
    // would keep its wrong value.
    r.p = uint8_t(~pulled);
    EXPECT_EQ(run({0x28}), 4u);  // PLP
    EXPECT_EQ(r.p, pulled);
    EXPECT_EQ(r.s, 0x00);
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
    EXPECT_EQ(r.p, p | B | I);  // B stays set in P itself
    EXPECT_EQ(r.pc, 0x3000);
  }
}

// Here the pushed PC is the unchanged 0x1234, the next instruction to run, and RTI takes it back
// as it is, where RTS would add 1. B is cleared both in the pushed copy and in P itself, so a B
// left over from a BRK does not survive the interrupt.
TEST_F(CpuTest, NmiIsTakenWhateverIAndRtiRestores) {
  setVector(Cpu::NMI_VECTOR, 0x3000);
  r.pc = 0x1234;
  r.p = U | B | I | C;  // as left by a BRK
  EXPECT_EQ(Cpu::nmi(), 7u);
  EXPECT_EQ(at(0x01FF), 0x12);
  EXPECT_EQ(at(0x01FE), 0x34);
  EXPECT_EQ(at(0x01FD), U | I | C);
  EXPECT_EQ(r.p, U | I | C);
  EXPECT_EQ(r.pc, 0x3000);

  EXPECT_EQ(run({0x40}, 0x3000), 6u);  // RTI
  EXPECT_EQ(r.pc, 0x1234);             // no + 1
  EXPECT_EQ(r.p, U | I | C);
  EXPECT_EQ(r.s, 0xFF);
}

TEST_F(CpuTest, RtiPullsAllEightBitsOfP) {
  // Laid out as an interrupt leaves it: P lowest, then the low and high bytes of PC. With S at
  // 0xFC the first pull reads 0x01FD.
  poke({{0x01FD, 0xFF}, {0x01FE, 0x78}, {0x01FF, 0x56}});
  r.s = 0xFC;
  r.p = 0;
  run({0x40});
  EXPECT_EQ(r.p, 0xFF);
  EXPECT_EQ(r.pc, 0x5678);
}

TEST_F(CpuTest, ResetSetsOnlyPAndPc) {
  setVector(Cpu::RESET_VECTOR, 0xF000);
  // P starts at 0xFF, so 0x26 shows that reset replaces P instead of only setting bits in it. The
  // other registers get distinct values to prove that they are kept, S among them: no pushes are
  // imitated.
  r = CpuRegisters{0x11, 0x22, 0x33, 0xFF, 0x44, 0x1234};
  EXPECT_EQ(Cpu::resetSequence(), 6u);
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
  // Branch operands are printed as targets: at 0xC000 the offset 0xFE is -2, so 0xC002 - 2 =
  // 0xC000, and 0x80 is -128, giving 0xBF82.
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
      {0xC000, {0x02}, "C000  02        ???"},
      {0xFFFE, {0x4C, 0x00, 0x10}, "FFFE  4C 00 10  JMP $1000"},  // the bytes wrap to 0x0000
  };
  for (const Case& c : cases) {
    // The cast wraps the address, so the case at 0xFFFE puts its third byte at 0x0000.
    for (size_t i = 0; i < c.bytes.size(); ++i) Memory::base()[uint16_t(c.address + i)] = c.bytes[i];
    EXPECT_EQ(Cpu::disassemble(c.address), c.line);
  }

  // The operand's low byte is the timer flag itself, at 0x0285, so a disassembler that read over
  // the bus would clear it. The high byte at 0x0286 is still zero from the reset.
  poke({{0x0284, 0xAD}, {Memory::TIMER_FLAG, 0x80}});
  EXPECT_EQ(Cpu::disassemble(0x0284), "0284  AD 80 00  LDA $0080");
  EXPECT_EQ(at(Memory::TIMER_FLAG), 0x80);
}

}  // namespace
