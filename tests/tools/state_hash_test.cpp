// Whole cartridges against stored hashes of everything a program can observe
// of the machine: the 64 KB memory array, the processor's registers and halt,
// the line's clock, the RIOT timer as a program reads it, the TIA's, each
// POKEY's, the YM2151's and COVOX's samples and the FrameBuffer. Every test
// cartridge and the default cartridge play 300 frames of the picture test's
// recorded input; a hash that chains every frame is compared every 50
// frames, so a change that makes the emulation faster but not identical
// shows here, and where it starts.
//
// A change meant to alter what the machine does (never one meant only to make
// it faster) rewrites the file with
//   KORVAXEON_WRITE_STATE_HASHES=1 build/tests/tools_tests --gtest_filter='StateHashes.*'
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "InputRecording.h"
#include "Korvaxeon.h"
#include "SaveDeviceFiles.h"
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
  Console& console = test::console();
  const uint8_t* memory = console.memory.base();
  hash.addBytes(memory, Memory::INTIM);
  hash.add(console.riot.peekTimer(Memory::INTIM));
  hash.add(console.riot.peekTimer(Memory::TIMER_FLAG));
  hash.addBytes(memory + Memory::TIMER_FLAG + 1, Memory::ADDRESS_SPACE_SIZE - Memory::TIMER_FLAG - 1);
  const CpuRegisters& r = console.cpu.registers;
  hash.add(uint64_t(r.a) | uint64_t(r.x) << 8 | uint64_t(r.y) << 16 | uint64_t(r.p) << 24 |
           uint64_t(r.s) << 32 | uint64_t(r.pc) << 40 | uint64_t(console.cpu.halted()) << 56);
  hash.add(console.state.cycle_counter);
  hash.addBytes(console.tia.samples.data(), size_t(console.region.state.tia_sample_count));
  if (console.cartridge.info.pokey)
    for (int chip = 0; chip < console.pokey.chipCount(); ++chip)
      hash.addBytes(console.pokey.chip_samples[chip].data(), size_t(console.region.state.pokey_sample_count));
  // The other sound chips, for the cartridges that carry them.
  const size_t samples = size_t(console.region.state.tia_sample_count);
  if (console.cartridge.info.audio & CART_AUDIO_YM2151)
    hash.addBytes(reinterpret_cast<const uint8_t*>(console.ym2151.samples), samples * sizeof(int16_t));
  if (console.cartridge.info.audio & CART_AUDIO_COVOX) hash.addBytes(console.covox.samples.data(), samples);
  hash.addBytes(&console.maria.frameBuffer[0][0], sizeof console.maria.frameBuffer);
}

std::string hex(uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

// Called before and after each frame (numbered from 1) of playCartridge.
struct FrameHooks {
  std::function<void(uint32_t)> before = [](uint32_t) {};
  std::function<void(uint32_t)> after = [](uint32_t) {};
};

// "NAME FRAME HASH" every CHECKPOINT frames up to frames, as the program loads and plays it.
std::string playCartridge(const std::string& name, const std::string& file,
                          const std::vector<MachineInput>& recording, const test::TempDir& dir,
                          uint32_t frames = FRAMES, const FrameHooks& hooks = {}) {
  Console& console = test::console();
  // Each cartridge meets a SaveKey and a High Score RAM of its own, kept in files as the program keeps them.
  SaveDeviceFiles saves;
  SaveDeviceFiles::Names files;
  files.save_key = dir.file(name + ".eep");
  files.high_score_rom = dir.file("hiscore.rom");
  files.high_score_ram = dir.file(name + ".nvr");
  saves.open(console, files);
  if (!console.cartridge.loadFile(file)) return name + " can't load\n";
  console.database.load(console.cartridge.info.digest);
  // The timer outlives resets: each cartridge starts from the power-on timer,
  // not from whatever the cartridge played before it left.
  console.powerCycle();
  Hash hash;
  std::string lines;
  for (uint32_t frame = 1; frame <= frames; ++frame) {
    console.ports.setInput(0, PortInput{});
    console.ports.setInput(1, PortInput{});
    hooks.before(frame);
    saves.frame(console);
    console.runFrame(frame <= recording.size() ? recording[frame - 1] : MachineInput{});
    hooks.after(frame);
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
      if (file.size() > 4 && file.compare(file.size() - 4, 4, ".a78") == 0)
        names.push_back(file.substr(0, file.size() - 4));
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

std::vector<MachineInput> recordedInput() {
  std::vector<MachineInput> recording;
  std::string error;
  EXPECT_TRUE(InputRecording::load(std::string(KORVAXEON_FRAME_HASHES_DIR) + "/input.txt", recording, error))
      << error;
  return recording;
}

std::string storedText() {
  std::ifstream stored(STORED);
  std::stringstream want;
  want << stored.rdbuf();
  return want.str();
}

// The lines of one checkpoint frame.
std::vector<std::string> checkpoint(const std::vector<std::string>& all, uint32_t frame) {
  std::vector<std::string> found;
  const std::string mark = " " + std::to_string(frame) + " ";
  for (const std::string& line : all)
    if (line.find(mark) != std::string::npos) found.push_back(line);
  return found;
}

TEST(StateHashes, EveryCartridgeLeavesTheStoredMachineState) {
  const std::vector<MachineInput> recording = recordedInput();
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
  // The first checkpoint that differs names the cartridge and the frames.
  const std::vector<std::string> wanted = lines(storedText()), played = lines(got);
  ASSERT_EQ(wanted.size(), played.size());
  for (size_t i = 0; i < wanted.size(); ++i)
    ASSERT_EQ(wanted[i], played[i]) << "the machine's state differs from the stored one";
}

// Maria draws the host's pixels beside the console colours when the front end
// gives it a palette, and leaves that out for frames frame skip drops. Every
// cartridge plays with both, every third frame without: the machine's state
// stays the stored one, each row drawn in host pixels is the FrameBuffer's
// row through the palette, and a frame drawn with them has every picture row
// in them.
TEST(StateHashes, HostPixelsAreTheFrameBufferThroughThePalette) {
  Console& console = test::console();
  constexpr uint32_t PLAYED = 100;
  uint16_t palette[256];
  for (int i = 0; i < 256; ++i) palette[i] = uint16_t((i * 257) ^ 0x5A3C);  // every value distinct
  const std::vector<std::string> stored_lines = checkpoint(lines(storedText()), PLAYED);
  ASSERT_FALSE(stored_lines.empty());

  FrameHooks hooks;
  hooks.before = [&](uint32_t frame) { console.maria.drawColours(frame % 3 != 0); };
  std::string failure;
  hooks.after = [&](uint32_t frame) {
    const bool drawn = frame % 3 != 0;
    const int first = int(console.region.state.picture_window.top - console.region.state.dma_window.top);
    const int last = int(console.region.state.picture_window.bottom - console.region.state.dma_window.top);
    for (int row = 0; row < FRAME_BUFFER_ROWS && failure.empty(); ++row) {
      const bool shown = row >= first && row <= last;
      if (shown && console.maria.colourRowCurrent(row) != drawn)
        failure = "frame " + std::to_string(frame) + " row " + std::to_string(row) + " current is wrong";
      if (!console.maria.colourRowCurrent(row)) continue;
      for (int x = 0; x < FRAME_BUFFER_COLUMNS; ++x)
        if (console.maria.colourFrame[row][x] != palette[console.maria.frameBuffer[row][x]]) {
          failure = "frame " + std::to_string(frame) + " row " + std::to_string(row) + " column " +
                    std::to_string(x);
          break;
        }
    }
  };

  const std::vector<MachineInput> recording = recordedInput();
  test::TempDir dir;
  std::string got;
  console.maria.setColourPalette(palette);
  for (const auto& [name, file] : cartridges(false)) {
    got += playCartridge(name, file, recording, dir, PLAYED, hooks);
    ASSERT_EQ(failure, "") << name;
  }
  console.maria.setColourPalette(nullptr);
  const std::vector<std::string> played = checkpoint(lines(got), PLAYED);
  ASSERT_EQ(played.size(), stored_lines.size());
  for (size_t i = 0; i < played.size(); ++i)
    EXPECT_EQ(played[i], stored_lines[i]) << "the host pixels changed the machine's state";
}

}  // namespace
