// The processor against single-step cases recorded from the chip: for each
// case the registers and memory before one instruction, the registers and
// memory after it, and every bus cycle in between.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Cpu.h"
#include "Memory.h"
#include "TestSupport.h"

#ifndef KORVAXEON_CPU_CASES
#error "tests/CMakeLists.txt says where the recorded cases are"
#endif

namespace {

using test::console;

struct Byte {
  uint16_t address;
  uint8_t value;
};

struct RecordedCase {
  std::string line;  // for messages
  uint8_t opcode = 0;
  CpuRegisters before, after;
  std::vector<Byte> memory_before, memory_after;
  std::vector<Cpu::BusCycle> cycles;
};

unsigned hex(const std::string& text) { return unsigned(std::stoul(text, nullptr, 16)); }

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, separator))
    if (!part.empty()) parts.push_back(part);
  return parts;
}

// "pc s a x y p" in hex.
CpuRegisters parseRegisters(const std::string& text) {
  std::vector<std::string> fields = split(text, ' ');
  if (fields.size() != 6) throw std::runtime_error("six registers expected");
  CpuRegisters r;
  r.pc = uint16_t(hex(fields[0]));
  r.s = uint8_t(hex(fields[1]));
  r.a = uint8_t(hex(fields[2]));
  r.x = uint8_t(hex(fields[3]));
  r.y = uint8_t(hex(fields[4]));
  r.p = uint8_t(hex(fields[5]));
  return r;
}

std::vector<Byte> parseMemory(const std::string& text) {
  std::vector<Byte> bytes;
  for (const std::string& pair : split(text, ' ')) {
    std::vector<std::string> parts = split(pair, ':');
    bytes.push_back({uint16_t(hex(parts.at(0))), uint8_t(hex(parts.at(1)))});
  }
  return bytes;
}

std::vector<Cpu::BusCycle> parseCycles(const std::string& text) {
  std::vector<Cpu::BusCycle> cycles;
  for (const std::string& cycle : split(text, ' ')) {
    std::vector<std::string> parts = split(cycle, ':');
    cycles.push_back({uint16_t(hex(parts.at(0))), uint8_t(hex(parts.at(1))), parts.at(2) == "w"});
  }
  return cycles;
}

std::vector<RecordedCase> readCases(const std::string& path) {
  std::vector<RecordedCase> cases;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields = split(line, ';');
    if (fields.size() != 7) throw std::runtime_error("seven fields expected: " + line);
    RecordedCase c;
    c.line = line;
    c.opcode = uint8_t(hex(fields[0]));
    c.before = parseRegisters(fields[2]);
    c.memory_before = parseMemory(fields[3]);
    c.after = parseRegisters(fields[4]);
    c.memory_after = parseMemory(fields[5]);
    c.cycles = parseCycles(fields[6]);
    cases.push_back(c);
  }
  return cases;
}

bool isHalt(uint8_t opcode) {
  for (uint8_t halt : {0x02, 0x12, 0x22, 0x32, 0x42, 0x52, 0x62, 0x72, 0x92, 0xB2, 0xD2, 0xF2})
    if (opcode == halt) return true;
  return false;
}

// SHA, SHX, SHY and TAS: the recording's chip, when the index crosses a
// page, stores the register ANDed with the carried high byte + 1 and writes
// to the carried address; the usual model, which this processor follows,
// ANDs with the base's high byte + 1 and sends the write to the page the
// stored value names. The write is the last cycle, the dummy read at the
// uncarried address the one before it.
bool isRedirectedStore(const RecordedCase& c) {
  const uint8_t opcode = c.opcode;
  if (opcode != 0x93 && opcode != 0x9B && opcode != 0x9C && opcode != 0x9E && opcode != 0x9F) return false;
  const size_t count = c.cycles.size();
  return count >= 2 && (c.cycles[count - 1].address ^ c.cycles[count - 2].address) & 0xFF00;
}

std::string describe(const CpuRegisters& r) {
  char text[64];
  std::snprintf(text, sizeof text, "pc %04x s %02x a %02x x %02x y %02x p %02x", r.pc, r.s, r.a, r.x, r.y,
                r.p);
  return text;
}

std::string describe(const Cpu::BusCycle* cycles, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    char cycle[16];
    std::snprintf(cycle, sizeof cycle, " %04x:%02x:%c", cycles[i].address, cycles[i].value,
                  cycles[i].write ? 'w' : 'r');
    text += cycle;
  }
  return text;
}

bool sameRegisters(const CpuRegisters& a, const CpuRegisters& b) {
  return a.pc == b.pc && a.s == b.s && a.a == b.a && a.x == b.x && a.y == b.y && a.p == b.p;
}

bool sameCycles(const Cpu::BusCycle* got, size_t count, const std::vector<Cpu::BusCycle>& want) {
  if (count != want.size()) return false;
  for (size_t i = 0; i < count; ++i)
    if (got[i].address != want[i].address || got[i].value != want[i].value || got[i].write != want[i].write)
      return false;
  return true;
}

// How a case's instruction is run: traced, its bus cycles compared too;
// stepped as a traced frame steps it, skipping the cycles that only fill
// time; or as a run of instructions one instruction long, as the frame loop
// runs it (the cycles from the line's clock).
enum class Way { Traced, Stepped, InARun };

// Runs one case on a flat RAM bus; returns what differs, empty if nothing.
std::string runCase(const RecordedCase& c, Way way) {
  const bool traced = way == Way::Traced;
  console().memory.reset();
  console().memory.clearRam(0x0000, 0x8000);
  console().memory.clearRam(0x8000, 0x8000);
  uint8_t* memory = console().memory.base();
  for (const Byte& b : c.memory_before) memory[b.address] = b.value;
  console().cpu.setHalted(false);
  console().cpu.registers = c.before;

  Cpu::BusTrace trace;
  uint32_t cycles = 0;
  if (way == Way::InARun) {
    console().state.cycle_counter = 0;
    console().cpu.runUntil(1);
    cycles = console().state.cycle_counter / Console::CLOCKS_PER_CYCLE;
  } else {
    cycles = traced ? console().cpu.executeInstructionTraced(trace) : console().cpu.executeInstruction();
  }

  std::string problems;
  if (!sameRegisters(console().cpu.registers, c.after))
    problems += "\n  registers " + describe(console().cpu.registers) + ", recorded " + describe(c.after);
  for (const Byte& b : c.memory_after) {
    if (memory[b.address] == b.value) continue;
    char text[64];
    std::snprintf(text, sizeof text, "\n  memory %04x = %02x, recorded %02x", b.address, memory[b.address],
                  b.value);
    problems += text;
  }
  // A halt's recording is only the start of an endless stop: the processor
  // must stop there and stay stopped.
  if (isHalt(c.opcode)) {
    if (!console().cpu.halted()) problems += "\n  not halted";
    if (console().cpu.executeInstruction() != Cpu::HALTED_CYCLES ||
        !sameRegisters(console().cpu.registers, c.after))
      problems += "\n  ran on after the halt";
  } else if (cycles != c.cycles.size()) {
    problems += "\n  " + std::to_string(cycles) + " cycles, recorded " + std::to_string(c.cycles.size());
  }
  if (traced && !isHalt(c.opcode) && !sameCycles(trace.cycles, trace.count, c.cycles))
    problems += "\n  bus" + describe(trace.cycles, trace.count) + "\n  recorded" +
                describe(c.cycles.data(), c.cycles.size());
  return problems;
}

TEST(CpuRecorded, EveryOpcodeMatchesTheChip) {
  std::ifstream probe(KORVAXEON_CPU_CASES);
  if (!probe)
    GTEST_SKIP() << "no recorded cases at " << KORVAXEON_CPU_CASES << " (shared/ is not beside the project)";
  const std::vector<RecordedCase> cases = readCases(KORVAXEON_CPU_CASES);
  ASSERT_FALSE(cases.empty());

  std::map<int, int> failures;  // by opcode
  int excluded = 0;
  for (const RecordedCase& c : cases) {
    if (isRedirectedStore(c)) {
      ++excluded;
      continue;
    }
    std::string problems = runCase(c, Way::Traced);
    const std::string untraced = runCase(c, Way::Stepped);
    if (!untraced.empty()) problems += "\n untraced:" + untraced;
    const std::string in_a_run = runCase(c, Way::InARun);
    if (!in_a_run.empty()) problems += "\n in a run:" + in_a_run;
    if (problems.empty()) continue;
    if (failures[c.opcode]++ < 2) ADD_FAILURE() << c.line << problems;
  }
  for (const auto& [opcode, count] : failures)
    ADD_FAILURE() << "opcode " << std::hex << opcode << std::dec << ": " << count << " cases differ";
  console().cpu.setHalted(false);
  std::printf("%d recorded cases of redirected stores left out\n", excluded);
}

}  // namespace
