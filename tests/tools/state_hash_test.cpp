// Whole cartridges against stored hashes of everything a program can observe
// of the machine: the 64 KB memory array, the processor's registers and halt,
// the line's clock, the RIOT timer as a program reads it, the TIA's and the
// POKEY's samples and the FrameBuffer. Every test cartridge and the default
// cartridge play 300 frames of the picture test's recorded input; a hash that
// chains every frame is compared every 50 frames, so a change that makes the
// emulation faster but not identical shows here, and where it starts.
//
// A change meant to alter what the machine does (never one meant only to make
// it faster) rewrites the file with
//   KORVAXEON_WRITE_STATE_HASHES=1 build/tests/tools_tests --gtest_filter='StateHashes.*'
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "InputRecording.h"
#include "Korvaxeon.h"
#include "SaveKey.h"
#include "TestSupport.h"

#if !defined(KORVAXEON_FRAME_HASHES_DIR) || !defined(KORVAXEON_CARTS_DIR) || !defined(KORVAXEON_HOME_DIR)
#error "carts/CMakeLists.txt defines the stored hashes and the cartridges"
#endif

namespace {

constexpr uint32_t FRAMES = 300;
constexpr uint32_t CHECKPOINT = 50;
const std::string STORED = std::string(KORVAXEON_FRAME_HASHES_DIR) + "/machine_state.txt";

// FNV-1a over 64-bit words: fast enough for the whole memory every frame.
struct Hash {
  uint64_t value = 0xCBF29CE484222325ull;
  void add(uint64_t word) { value = (value ^ word) * 0x100000001B3ull; }
  void addBytes(const uint8_t* bytes, size_t size) {
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
      uint64_t word = 0;
      for (int b = 0; b < 8; ++b) word |= uint64_t(bytes[i + b]) << (8 * b);
      add(word);
    }
    for (; i < size; ++i) add(bytes[i]);
  }
};

// What a program sees of the machine after a frame. The timer's registers are
// taken as a read would give them, not from wherever the timer keeps them.
void addFrame(Hash& hash) {
  const uint8_t* memory = Memory::base();
  hash.addBytes(memory, Memory::INTIM);
  hash.add(Riot::peekTimer(Memory::INTIM));
  hash.add(Riot::peekTimer(Memory::TIMER_FLAG));
  hash.addBytes(memory + Memory::TIMER_FLAG + 1, Memory::ADDRESS_SPACE_SIZE - Memory::TIMER_FLAG - 1);
  const CpuRegisters& r = Cpu::registers;
  hash.add(uint64_t(r.a) | uint64_t(r.x) << 8 | uint64_t(r.y) << 16 | uint64_t(r.p) << 24 |
           uint64_t(r.s) << 32 | uint64_t(r.pc) << 40 | uint64_t(Cpu::halted()) << 56);
  hash.add(Machine::state.cycle_counter);
  hash.addBytes(Tia::samples.data(), size_t(Region::state.tia_sample_count));
  if (Cartridge::info.pokey) hash.addBytes(Pokey::samples.data(), size_t(Region::state.pokey_sample_count));
  hash.addBytes(&Maria::frameBuffer[0][0], sizeof Maria::frameBuffer);
}

std::string hex(uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

// "NAME FRAME HASH" every CHECKPOINT frames, as the program loads and plays it.
std::string playCartridge(const std::string& name, const std::string& file,
                          const std::vector<MachineInput>& recording, const test::TempDir& dir) {
  SaveKey::setFile(dir.file(name + ".eep"));
  if (!Cartridge::loadFile(file)) return name + " can't load\n";
  Database::load(Cartridge::info.digest);
  Machine::reset();
  Hash hash;
  std::string lines;
  for (uint32_t frame = 1; frame <= FRAMES; ++frame) {
    Ports::setInput(0, PortInput{});
    Ports::setInput(1, PortInput{});
    Machine::runFrame(frame <= recording.size() ? recording[frame - 1] : MachineInput{});
    addFrame(hash);
    if (frame % CHECKPOINT == 0) lines += name + " " + std::to_string(frame) + " " + hex(hash.value) + "\n";
  }
  return lines;
}

// The stored file's cartridges, in its order; when writing it, every test
// cartridge and the default cartridge.
std::vector<std::pair<std::string, std::string>> cartridges(bool writing) {
  std::vector<std::string> names;
  if (writing) {
    for (const std::string& file : test::folderNames(KORVAXEON_CARTS_DIR))
      if (file.size() > 4 && file.compare(file.size() - 4, 4, ".a78") == 0) names.push_back(file.substr(0, file.size() - 4));
    names.push_back("default");
  } else {
    std::ifstream stored(STORED);
    for (std::string name, frame, hash; stored >> name >> frame >> hash;)
      if (names.empty() || names.back() != name) names.push_back(name);
  }
  std::vector<std::pair<std::string, std::string>> found;  // name, file
  for (const std::string& name : names)
    found.emplace_back(name, name == "default" ? std::string(KORVAXEON_HOME_DIR) + "/default.a78"
                                               : std::string(KORVAXEON_CARTS_DIR) + "/" + name + ".a78");
  return found;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) result.push_back(line);
  return result;
}

TEST(StateHashes, EveryCartridgeLeavesTheStoredMachineState) {
  std::vector<MachineInput> recording;
  std::string error;
  ASSERT_TRUE(InputRecording::load(std::string(KORVAXEON_FRAME_HASHES_DIR) + "/input.txt", recording, error))
      << error;
  const bool writing = std::getenv("KORVAXEON_WRITE_STATE_HASHES") != nullptr;
  const auto carts = cartridges(writing);
  ASSERT_GT(carts.size(), 10u) << STORED << " names too few cartridges";

  test::TempDir dir;
  std::string got;
  for (const auto& [name, file] : carts) got += playCartridge(name, file, recording, dir);
  if (writing) {
    std::ofstream(STORED) << got;
    GTEST_SKIP() << "wrote " << STORED;
  }
  std::ifstream stored(STORED);
  std::stringstream want;
  want << stored.rdbuf();
  // The first checkpoint that differs names the cartridge and the frames.
  const std::vector<std::string> wanted = lines(want.str()), played = lines(got);
  ASSERT_EQ(wanted.size(), played.size());
  for (size_t i = 0; i < wanted.size(); ++i)
    ASSERT_EQ(wanted[i], played[i]) << "the machine's state differs from the stored one";
}

}  // namespace
