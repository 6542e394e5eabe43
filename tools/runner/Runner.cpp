#include "Runner.h"

#include <chrono>
#include <string>
#include <vector>

#include "FileIo.h"
#include "HighScore.h"
#include "InputRecording.h"
#include "Korvaxeon.h"
#include "PictureFiles.h"

namespace runner {
namespace {

bool loadBios(const std::string& path, FILE* err) {
  if (path.empty()) return true;
  if (!Bios::load(path)) {
    std::fprintf(err, "korvaxeon-run: can't load boot ROM %s\n", path.c_str());
    return false;
  }
  Bios::enabled = true;
  return true;
}

bool chooseDatabase(const std::string& path, FILE* err) {
  if (path.empty()) return true;  // the default file, when it exists
  // Only a regular file: the database reader takes nothing else.
  if (!FileIo::isRegularFile(path)) {
    std::fprintf(err, "korvaxeon-run: can't open database %s\n", path.c_str());
    return false;
  }
  Database::setPath(path);
  return true;
}

// As the front end loads a cartridge: the image, the database's corrections, a reset.
bool loadCartridge(const std::string& path, FILE* err) {
  if (!Machine::loadCartridge(path)) {
    std::fprintf(err, "korvaxeon-run: can't load cartridge %s\n", path.c_str());
    return false;
  }
  return true;
}

// The recording's line for the frame (nothing held past its end), with the presses.
MachineInput inputForFrame(const std::vector<Press>& presses, const std::vector<MachineInput>& recording,
                           uint32_t frame) {
  MachineInput input = frame <= recording.size() ? recording[frame - 1] : MachineInput{};
  for (const Press& press : presses)
    if (frame >= press.first && frame <= press.last) input[press.key] = 1;
  return input;
}

// One frame's sound: the TIA alone, or the TIA and the POKEY mixed half and half.
void appendFrameSound(std::vector<uint8_t>& sound) {
  for (int i = 0; i < Region::state.tia_sample_count; ++i) {
    uint32_t level = Tia::samples[i];
    if (Cartridge::info.pokey) level = (level + Pokey::samples[i]) / 2;
    sound.push_back(uint8_t(level));
  }
}

bool writeOutputs(const Options& options, const std::vector<uint8_t>& sound, FILE* err) {
  struct Output {
    const std::string& path;
    bool (*write)(const std::string&, const std::vector<uint8_t>&);
  };
  const Output outputs[] = {
      {options.png,
       [](const std::string& p, const std::vector<uint8_t>&) {
         return writeRgbPng(p, PICTURE_WIDTH, pictureHeight(), pictureRgb());
       }},
      {options.frameDump,
       [](const std::string& p, const std::vector<uint8_t>&) { return writeFrameDump(p); }},
      {options.wav, [](const std::string& p,
                       const std::vector<uint8_t>& s) { return writeWav(p, Region::audioSampleRate(), s); }},
  };
  for (const Output& output : outputs) {
    if (!output.path.empty() && !output.write(output.path, sound)) {
      std::fprintf(err, "korvaxeon-run: can't write %s\n", output.path.c_str());
      return false;
    }
  }
  if (!options.saveState.empty() && !SaveState::save(options.saveState)) {
    std::fprintf(err, "korvaxeon-run: can't save state %s\n", options.saveState.c_str());
    return false;
  }
  return true;
}

bool loadRecording(const Options& options, std::vector<MachineInput>& recording, FILE* err) {
  if (options.input.empty()) return true;
  std::string error;
  if (!InputRecording::load(options.input, recording, error)) {
    std::fprintf(err, "korvaxeon-run: can't replay input %s: %s\n", options.input.c_str(), error.c_str());
    return false;
  }
  return true;
}

// --trace: a line per instruction, as the processor is about to run it.
struct Trace {
  FILE* file = nullptr;
  std::string temporary;
  uint32_t frame = 0;
};

void traceInstruction(void* context) {
  const Trace& trace = *static_cast<const Trace*>(context);
  const CpuRegisters& r = Cpu::registers;
  std::fprintf(trace.file, "%u %u %u %s  A=%02X X=%02X Y=%02X P=%02X S=%02X\n", trace.frame,
               unsigned(Maria::state.line_number), unsigned(Machine::state.cycle_counter),
               Cpu::disassemble(r.pc).c_str(), r.a, r.x, r.y, r.p, r.s);
}

bool startTrace(const Options& options, Trace& trace, FILE* err) {
  if (options.trace.empty()) return true;
  trace.file = FileIo::createTemporaryBeside(options.trace, trace.temporary);
  if (!trace.file) {
    std::fprintf(err, "korvaxeon-run: can't write %s\n", options.trace.c_str());
    return false;
  }
  Machine::setTraceHook(&traceInstruction, &trace);
  return true;
}

bool finishTrace(const Options& options, Trace& trace, FILE* err) {
  if (!trace.file) return true;
  Machine::setTraceHook(nullptr, nullptr);
  if (!FileIo::commitTemporary(trace.file, trace.temporary, options.trace)) {
    std::fprintf(err, "korvaxeon-run: can't write %s\n", options.trace.c_str());
    return false;
  }
  return true;
}

std::string hashText(uint64_t hash) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

}  // namespace

int run(Options options, FILE* out, FILE* err) {
  Log::setSink(options.log ? Log::standardErrorSink : nullptr);
  prepareDevices(options.devices);
  Machine::setRegion(options.region);
  std::vector<MachineInput> recording;
  if (!loadRecording(options, recording, err)) return EXIT_LOAD_FAILED;
  if (!options.framesGiven && !recording.empty()) options.frames = uint32_t(recording.size());
  if (!loadBios(options.bios, err) || !chooseDatabase(options.database, err) ||
      !loadCartridge(options.cartridge, err))
    return EXIT_LOAD_FAILED;
  if (!options.loadState.empty() && !SaveState::load(options.loadState)) {
    std::fprintf(err, "korvaxeon-run: can't load state %s\n", options.loadState.c_str());
    return EXIT_LOAD_FAILED;
  }

  std::vector<uint8_t> sound;
  if (!options.wav.empty()) sound.reserve(size_t(options.frames) * size_t(Region::state.tia_sample_count));
  std::string frameHashes;
  Trace trace;
  if (!startTrace(options, trace, err)) return EXIT_LOAD_FAILED;
  auto start = std::chrono::steady_clock::now();
  for (uint32_t frame = 1; frame <= options.frames; ++frame) {
    feedDevices(options.devices, frame);
    trace.frame = frame;
    Machine::runFrame(inputForFrame(options.presses, recording, frame));
    if (!options.wav.empty()) appendFrameSound(sound);
    if (!options.frameHashes.empty())
      frameHashes += std::to_string(frame) + " " + hashText(Maria::pictureHash()) + "\n";
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  Machine::flushSaveDevices();  // as the program does when it ends
  double fps = seconds > 0 ? options.frames / seconds : 0;

  if (!finishTrace(options, trace, err) || !writeOutputs(options, sound, err)) return EXIT_LOAD_FAILED;
  if (!options.frameHashes.empty() &&
      !FileIo::replaceFile(options.frameHashes, frameHashes.data(), frameHashes.size())) {
    std::fprintf(err, "korvaxeon-run: can't write %s\n", options.frameHashes.c_str());
    return EXIT_LOAD_FAILED;
  }
  std::fprintf(out,
               "frames=%u title=\"%s\" digest=%s type=%u pokey=%d mapper=%s pokeyat=%s save=%s fps=%.0f\n",
               options.frames, Cartridge::info.title.c_str(), Cartridge::info.digest.c_str(),
               unsigned(Cartridge::info.type), Cartridge::info.pokey ? 1 : 0, Cartridge::mapperName().c_str(),
               Cartridge::pokeyName().c_str(), Cartridge::saveDeviceName().c_str(), fps);
  if (options.frameHash) std::fprintf(out, "frame-hash=%s\n", hashText(Maria::pictureHash()).c_str());
  if (options.bench)
    std::fprintf(err, "bench: %u frames in %.3f s, %.1f us a frame, %.0f frames/s\n", options.frames, seconds,
                 options.frames ? seconds * 1e6 / options.frames : 0.0, fps);
  return EXIT_OK;
}

int runCommandLine(int argc, const char* const* argv, FILE* out, FILE* err) {
  Options options;
  std::string error;
  if (!parseOptions(argc, argv, options, error)) {
    std::fprintf(err, "korvaxeon-run: %s\n%s", error.c_str(), fullUsage().c_str());
    return EXIT_USAGE;
  }
  return run(options, out, err);
}

}  // namespace runner
