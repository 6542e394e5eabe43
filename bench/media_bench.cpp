// Loading cartridges and states from files and saving states: the whole read
// (and, for zips, the inflation and the CRC check) or the whole replacing
// write, in a temporary folder.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Korvaxeon.h"

namespace {

constexpr uint32_t CARTRIDGE_SIZE = 1024 * 1024;

struct MediaFolder {
  MediaFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/korvaxeon-bench-XXXXXX";
    path = mkdtemp(pattern.data()) ? pattern : ".";
    std::vector<uint8_t> rom(CARTRIDGE_SIZE);
    uint32_t seed = 7;
    for (uint8_t& byte : rom) byte = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
    plain = path + "/game.bin";
    zipped = path + "/game.zip";
    state = path + "/sav_game_1.sta";
    FILE* file = std::fopen(plain.c_str(), "wb");
    if (file) {
      std::fwrite(rom.data(), 1, rom.size(), file);
      std::fclose(file);
    }
    Archive::compress(zipped, "game.bin", rom.data(), uint32_t(rom.size()));
  }
  ~MediaFolder() {
    for (const std::string& file : {plain, zipped, state}) std::remove(file.c_str());
    rmdir(path.c_str());
  }
  std::string path, plain, zipped, state;
};

MediaFolder& folder() {
  static MediaFolder media;
  return media;
}

void BM_LoadPlainCartridge(benchmark::State& state) {
  std::unique_ptr<Console> console = std::make_unique<Console>();
  for (auto _ : state) benchmark::DoNotOptimize(console->cartridge.loadFile(folder().plain));
  state.SetBytesProcessed(int64_t(state.iterations()) * CARTRIDGE_SIZE);
}
BENCHMARK(BM_LoadPlainCartridge)->Unit(benchmark::kMillisecond);

void BM_LoadZippedCartridge(benchmark::State& state) {
  std::unique_ptr<Console> console = std::make_unique<Console>();
  for (auto _ : state) benchmark::DoNotOptimize(console->cartridge.loadFile(folder().zipped));
  state.SetBytesProcessed(int64_t(state.iterations()) * CARTRIDGE_SIZE);
}
BENCHMARK(BM_LoadZippedCartridge)->Unit(benchmark::kMillisecond);

void BM_SaveState(benchmark::State& state) {
  std::unique_ptr<Console> console = std::make_unique<Console>();
  console->cartridge.loadFile(folder().plain);
  console->reset();
  for (auto _ : state) benchmark::DoNotOptimize(SaveState::save(*console, folder().state));
}
BENCHMARK(BM_SaveState)->Unit(benchmark::kMicrosecond);

void BM_LoadState(benchmark::State& state) {
  std::unique_ptr<Console> console = std::make_unique<Console>();
  console->cartridge.loadFile(folder().plain);
  console->reset();
  SaveState::save(*console, folder().state);
  for (auto _ : state) benchmark::DoNotOptimize(SaveState::load(*console, folder().state));
}
BENCHMARK(BM_LoadState)->Unit(benchmark::kMicrosecond);

}  // namespace
