#include "Runner.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "BuildInfo.h"
#include "ConsolePicture.h"
#include "FileIo.h"
#include "InputRecording.h"
#include "Korvaxeon.h"
#include "PictureFiles.h"
#include "SaveDeviceFiles.h"

namespace runner {
namespace {

bool loadBios(Console& console, const std::string& path, FILE* err) {
  if (path.empty()) return true;
  if (!console.bios.load(path)) {
    std::fprintf(err, "korvaxeon-run: can't load boot ROM %s\n", path.c_str());
    return false;
  }
  console.bios.enabled = true;
  return true;
}

bool chooseDatabase(Console& console, const std::string& path, FILE* err) {
  if (path.empty()) return true;  // the default file, when it exists
  // Only a regular file: the database reader takes nothing else.
  if (!FileIo::isRegularFile(path)) {
    std::fprintf(err, "korvaxeon-run: can't open database %s\n", path.c_str());
    return false;
  }
  console.database.setPath(path);
  return true;
}

// As the front end loads a cartridge: the image, the database's corrections, a reset.
bool loadCartridge(Console& console, const std::string& path, FILE* err) {
  if (!console.loadCartridge(path)) {
    std::fprintf(err, "korvaxeon-run: can't load cartridge %s\n", path.c_str());
    return false;
  }
  return true;
}

// The recording's line for the frame, with the presses.
MachineInput inputForFrame(const std::vector<Press>& presses, MachineInput input, uint32_t frame) {
  for (const Press& press : presses)
    if (frame >= press.first && frame <= press.last) input[press.key] = 1;
  return input;
}

// One frame's sound: the console's mix of every chip that sounds, as the
// unsigned 8-bit samples of a WAV file, where 128 is silence. The mix is 0
// while every chip rests, so silence is 128 from the first sample on and a
// sound starting gives no step; the mix is scaled by the one shift that
// fits the loudest case of the chips sounding on either side of 128.
bool appendFrameSound(const Console& console, WavStream& sound) {
  constexpr int32_t SILENCE = 128;
  int16_t mix[SAMPLE_BUFFER_SIZE];
  uint8_t samples[SAMPLE_BUFFER_SIZE];
  const uint32_t count = console.mixer.mixFrame(mix);
  const Mixer::Range range = console.mixer.range();
  const int32_t widest = std::max(range.highest, -range.lowest);
  int shift = 0;
  while ((widest >> shift) > SILENCE - 1) ++shift;
  for (uint32_t i = 0; i < count; ++i)
    samples[i] = uint8_t(std::clamp(SILENCE + (int32_t(mix[i]) >> shift), 0, 255));
  return sound.append(samples, count);
}

// Whether a file can be put at path (its folder takes a temporary, and
// nothing that is not a regular file is there): asked before the run, so
// that a long run never ends in an output it cannot write.
bool canWrite(const std::string& path) {
  std::string temporary;
  FILE* probe = FileIo::createTemporaryBeside(path, temporary);
  FileIo::abandonTemporary(probe, temporary);
  return probe != nullptr;
}

bool checkOutputs(const Options& options, FILE* err) {
  for (const std::string* path : {&options.png, &options.frameDump, &options.saveState}) {
    if (!path->empty() && !canWrite(*path)) {
      std::fprintf(err, "korvaxeon-run: can't write %s\n", path->c_str());
      return false;
    }
  }
  return true;
}

// --frame-hashes: a line a frame, written as the run goes.
struct FrameHashes {
  FILE* file = nullptr;
  std::string temporary;
  ~FrameHashes() { FileIo::abandonTemporary(file, temporary); }
};

bool writeOutputs(Console& console, const Options& options, FILE* err) {
  struct Output {
    const std::string& path;
    bool (*write)(Console&, const std::string&);
  };
  const Output outputs[] = {
      // The same file as the front end's screenshot of the frame.
      {options.png, [](Console& c, const std::string& p) { return console_picture_write_png(c, p); }},
      {options.frameDump, [](Console& c, const std::string& p) { return writeFrameDump(c, p); }},
  };
  for (const Output& output : outputs) {
    if (!output.path.empty() && !output.write(console, output.path)) {
      std::fprintf(err, "korvaxeon-run: can't write %s\n", output.path.c_str());
      return false;
    }
  }
  if (!options.saveState.empty() && !SaveState::save(console, options.saveState)) {
    std::fprintf(err, "korvaxeon-run: can't save state %s\n", options.saveState.c_str());
    return false;
  }
  return true;
}

// --input, read a frame at a time as the run goes: a week-long recording
// never sits in memory whole. It is read through once first, so that a bad
// line is refused before the run, and its frames are counted.
struct Recording {
  InputRecording::Reader reader;
  uint32_t frames = 0;
  bool ended = true;  // past the last line (or no recording): nothing is held
  // The device choices of the first line: made before the cartridge's reset,
  // as the front end had made them when the recording's power cycle came.
  uint8_t first_choice[2] = {InputRecording::CHOICE_UNCHANGED, InputRecording::CHOICE_UNCHANGED};
};

bool openRecording(const Options& options, Recording& recording, FILE* err) {
  if (options.input.empty()) return true;
  std::string error;
  InputRecording::Frame input;
  InputRecording::Reader::Next next = InputRecording::Reader::Next::End;
  if (recording.reader.open(options.input, error)) {
    while ((next = recording.reader.next(input, error)) == InputRecording::Reader::Next::Frame) {
      if (recording.frames == 0)
        for (int port = 0; port < 2; ++port) recording.first_choice[port] = input.choice[port];
      ++recording.frames;
    }
  }
  if (next != InputRecording::Reader::Next::End || !recording.reader.open(options.input, error)) {
    std::fprintf(err, "korvaxeon-run: can't replay input %s: %s\n", options.input.c_str(), error.c_str());
    return false;
  }
  // A recording of no frames is a broken or truncated file, not a request
  // for the default run: a CI job replaying it would pass on nothing.
  if (recording.frames == 0) {
    std::fprintf(err, "korvaxeon-run: can't replay input %s: it holds no frames\n", options.input.c_str());
    return false;
  }
  recording.ended = false;
  return true;
}

// The recording's next frame; false (said on err) when the file no longer
// reads as it did before the run.
bool nextRecorded(const Options& options, Recording& recording, InputRecording::Frame& input, FILE* err) {
  input = InputRecording::Frame{};
  if (recording.ended) return true;
  std::string error;
  switch (recording.reader.next(input, error)) {
    case InputRecording::Reader::Next::Frame: return true;
    case InputRecording::Reader::Next::End: recording.ended = true; return true;
    case InputRecording::Reader::Next::Bad: break;
  }
  std::fprintf(err, "korvaxeon-run: can't replay input %s: %s\n", options.input.c_str(), error.c_str());
  return false;
}

// --trace: a line per instruction, as the processor is about to run it.
struct Trace {
  Console* console = nullptr;
  FILE* file = nullptr;
  std::string temporary;
  uint32_t frame = 0;
};

void traceInstruction(void* context) {
  const Trace& trace = *static_cast<const Trace*>(context);
  Console& console = *trace.console;
  const CpuRegisters& r = console.cpu.registers;
  std::fprintf(trace.file, "%u %u %u %s  A=%02X X=%02X Y=%02X P=%02X S=%02X\n", trace.frame,
               unsigned(console.maria.state.line_number), unsigned(console.state.cycle_counter),
               console.cpu.disassemble(r.pc).c_str(), r.a, r.x, r.y, r.p, r.s);
}

bool startTrace(Console& console, const Options& options, Trace& trace, FILE* err) {
  if (options.trace.empty()) return true;
  trace.file = FileIo::createTemporaryBeside(options.trace, trace.temporary);
  if (!trace.file) {
    std::fprintf(err, "korvaxeon-run: can't write %s\n", options.trace.c_str());
    return false;
  }
  trace.console = &console;
  console.setTraceHook(&traceInstruction, &trace);
  return true;
}

bool finishTrace(Console& console, const Options& options, Trace& trace, FILE* err) {
  if (!trace.file) return true;
  console.setTraceHook(nullptr, nullptr);
  if (!FileIo::commitTemporary(trace.file, trace.temporary, options.trace)) {
    std::fprintf(err, "korvaxeon-run: can't write %s\n", options.trace.c_str());
    return false;
  }
  return true;
}

// A usage error is one line naming the problem and where the usage is, so
// that it is not lost in a CI job's log under the whole usage.
int usageError(FILE* err, const std::string& problem) {
  std::fprintf(err, "korvaxeon-run: %s\ntry 'korvaxeon-run --help'\n", problem.c_str());
  return EXIT_USAGE;
}

std::string hashText(uint64_t hash) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

}  // namespace

int run(Console& console, Options options, FILE* out, FILE* err) {
  console.log.setSink(options.log ? Log::standardErrorSink : nullptr);
  prepareDevices(console, options.devices);
  // The save devices' memories live in files, as the program keeps them:
  // the SaveKey's in --savekey's, the High Score Cartridge's in the working folder.
  SaveDeviceFiles saves;
  SaveDeviceFiles::Names names;
  if (!options.devices.saveKeyFile.empty()) names.save_key = options.devices.saveKeyFile;
  saves.open(console, names);
  console.setRegion(options.region);
  console.setFmRate(options.fmRate);
  Recording recording;
  if (!openRecording(options, recording, err)) return EXIT_LOAD_FAILED;
  for (int port = 0; port < 2; ++port)
    if (recording.first_choice[port] != InputRecording::CHOICE_UNCHANGED)
      console.ports.setOverride(port, recording.first_choice[port]);
  if (!options.framesGiven && recording.frames > 0) options.frames = recording.frames;
  // A WAV file counts its bytes in 32 bits: some 38 hours of PAL sound, two samples a line.
  constexpr uint32_t MOST_SAMPLES_A_FRAME = 2 * 313;
  if (!options.wav.empty() && uint64_t(options.frames) * MOST_SAMPLES_A_FRAME > WavStream::MAX_SAMPLES)
    return usageError(err, "--wav holds at most " +
                               std::to_string(WavStream::MAX_SAMPLES / MOST_SAMPLES_A_FRAME) +
                               " frames of sound");
  if (!loadBios(console, options.bios, err) || !chooseDatabase(console, options.database, err) ||
      !loadCartridge(console, options.cartridge, err))
    return EXIT_LOAD_FAILED;
  std::string why;
  if (!options.loadState.empty() && !SaveState::load(console, options.loadState, &why)) {
    std::fprintf(err, "korvaxeon-run: can't load state %s: %s\n", options.loadState.c_str(), why.c_str());
    return EXIT_LOAD_FAILED;
  }

  // Every output is known to be writable before the first frame; the sound
  // and the hashes go to their files as they come.
  WavStream sound;
  FrameHashes frameHashes;
  if (!checkOutputs(options, err)) return EXIT_LOAD_FAILED;
  if (!options.wav.empty() && !sound.open(options.wav, console.audioSampleRate())) {
    std::fprintf(err, "korvaxeon-run: can't write %s\n", options.wav.c_str());
    return EXIT_LOAD_FAILED;
  }
  if (!options.frameHashes.empty() &&
      !(frameHashes.file = FileIo::createTemporaryBeside(options.frameHashes, frameHashes.temporary))) {
    std::fprintf(err, "korvaxeon-run: can't write %s\n", options.frameHashes.c_str());
    return EXIT_LOAD_FAILED;
  }
  bool soundWritten = true;
  bool hashesWritten = true;
  Trace trace;
  if (!startTrace(console, options, trace, err)) return EXIT_LOAD_FAILED;
  auto start = std::chrono::steady_clock::now();
  for (uint32_t frame = 1; frame <= options.frames; ++frame) {
    InputRecording::Frame recorded;
    if (!nextRecorded(options, recording, recorded, err)) return EXIT_LOAD_FAILED;
    // A device the player chose during the recording: in place before the
    // frame, as the front end's menu puts it.
    for (int port = 0; port < 2; ++port) {
      if (recorded.choice[port] == InputRecording::CHOICE_UNCHANGED ||
          recorded.choice[port] == console.ports.override(port))
        continue;
      console.ports.setOverride(port, recorded.choice[port]);
      console.ports.applyChoice(console.cartridge.info);
    }
    feedDevices(console, options.devices, frame, recorded.ports);
    trace.frame = frame;
    saves.frame(console);  // a failed write is tried again; the last one, below, decides
    console.runFrame(inputForFrame(options.presses, recorded.keys, frame));
    if (!options.wav.empty()) soundWritten = appendFrameSound(console, sound) && soundWritten;
    if (frameHashes.file)
      hashesWritten = std::fprintf(frameHashes.file, "%u %s\n", frame,
                                   hashText(console.maria.pictureHash()).c_str()) > 0 &&
                      hashesWritten;
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const bool saved = saves.flush(console);  // as the program does when it ends
  if (!saved) std::fprintf(err, "korvaxeon-run: %s\n", saves.failure().c_str());
  double fps = seconds > 0 ? options.frames / seconds : 0;

  if (!finishTrace(console, options, trace, err) || !writeOutputs(console, options, err))
    return EXIT_LOAD_FAILED;
  if (!options.wav.empty() && !(soundWritten && sound.finish())) {
    std::fprintf(err, "korvaxeon-run: can't write %s\n", options.wav.c_str());
    return EXIT_LOAD_FAILED;
  }
  if (frameHashes.file) {
    FILE* file = frameHashes.file;
    frameHashes.file = nullptr;
    if (!hashesWritten || !FileIo::commitTemporary(file, frameHashes.temporary, options.frameHashes)) {
      std::fprintf(err, "korvaxeon-run: can't write %s\n", options.frameHashes.c_str());
      return EXIT_LOAD_FAILED;
    }
  }
  // The result line is the same bytes for the same run, so that a CI job can
  // compare it with a stored copy: the time goes to --bench's line alone.
  Cartridge& cartridge = console.cartridge;
  std::fprintf(
      out, "frames=%u title=\"%s\" digest=%s type=%u pokey=%d mapper=%s pokeyat=%s save=%s missing=%s",
      options.frames, cartridge.info.title.c_str(), cartridge.info.digest.c_str(),
      unsigned(cartridge.info.type), cartridge.info.pokey ? 1 : 0, cartridge.mapperName().c_str(),
      cartridge.pokeyName().c_str(), cartridge.saveDeviceName().c_str(), cartridge.missingDevices().c_str());
  // The other sound chips and the XM module, after the older fields.
  std::fprintf(out, " ym2151=%d covox=%d xm=%d\n", (cartridge.info.audio & CART_AUDIO_YM2151) ? 1 : 0,
               (cartridge.info.audio & CART_AUDIO_COVOX) ? 1 : 0, console.xm.fitted() ? 1 : 0);
  if (options.frameHash) std::fprintf(out, "frame-hash=%s\n", hashText(console.maria.pictureHash()).c_str());
  if (options.bench)
    std::fprintf(err, "bench: %u frames in %.3f s, %.1f us a frame, %.0f frames/s\n", options.frames, seconds,
                 options.frames ? seconds * 1e6 / options.frames : 0.0, fps);
  return saved ? EXIT_OK : EXIT_SAVE_FAILED;
}

int runCommandLine(Console& console, int argc, const char* const* argv, FILE* out, FILE* err) {
  Options options;
  std::string error;
  if (!parseOptions(argc, argv, options, error)) return usageError(err, error);
  if (options.help) {
    std::fputs(fullUsage().c_str(), out);
    return EXIT_OK;
  }
  if (options.version) {
    std::fprintf(out, "korvaxeon-run %s\n", KORVAXEON_VERSION);
    return EXIT_OK;
  }
  return run(console, options, out, err);
}

}  // namespace runner
