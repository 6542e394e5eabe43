#include "RunnerOptions.h"

#include <cerrno>
#include <cstdlib>

#include "InputRecording.h"
#include "Riot.h"

namespace runner {
namespace {

// Whole decimal numbers from 1 to 2^31 only: no sign, no trailing text.
bool parseCount(const std::string& text, uint32_t& value) {
  // Ten digits are enough for 2147483648 and far too few to overflow strtoull, so errno needs no
  // check.
  if (text.empty() || text.size() > 10) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  unsigned long long parsed = std::strtoull(text.c_str(), nullptr, 10);
  if (parsed == 0 || parsed > 0x80000000ull) return false;
  value = uint32_t(parsed);
  return true;
}

}  // namespace

const char* usage() {
  return "usage: korvaxeon-run [options] CARTRIDGE\n"
         "Runs a cartridge headless and prints one result line; see korvaxeon-run(1).\n"
         "  --help              print this and exit\n"
         "  --version           print the version and exit\n"
         "  --bios FILE         enable this boot ROM\n"
         "  --db FILE           cartridge database (default: ./korvaxeon.dat when it exists)\n"
         "  --frames N          frames to run (default 60)\n"
         "  --press NAME@A-B    hold a console input during frames A to B (from 1, inclusive);\n"
         "                      NAME: J1_RIGHT J1_LEFT J1_DOWN J1_UP J1_FIRE1 J1_FIRE2, the same\n"
         "                      for J2, RESET SELECT PAUSE LDIFF RDIFF; repeatable\n"
         "  --load-state FILE   load a save state before the first frame\n"
         "  --save-state FILE   save a state after the last frame\n"
         "  --png FILE          the last frame's picture as RGB PNG, 320x224 (PAL 320x274)\n"
         "  --frame-dump FILE   the last frame's whole FrameBuffer, 294x320 raw bytes\n"
         "  --wav FILE          the sound as mono 8-bit PCM at 31440 Hz\n"
         "  --bench             report the run's time and emulated frames per second on\n"
         "                      standard error (the result line never carries timing)\n"
         "  --log               route the core's reports to standard error\n"
         "  --frame-hash        print the hash of the last frame's picture\n"
         "  --frame-hashes FILE write each frame's number and picture hash, one line a frame\n"
         "  --input FILE        replay a recording: one line a frame naming the inputs held\n"
         "                      (the --press names, or - for none) and the ports' devices'\n"
         "                      words (P1_MOTION=DX,DY, P1_PADDLES=A,B, P1_KEYPAD=KEYS,\n"
         "                      P1_GUN=X,Y, P1_TRIGGER, P1_PAD=L+R, P1_DEVICE=NAME; P2_ for\n"
         "                      port 2); sets the frame count unless --frames is given\n"
         "  --trace FILE        one line per instruction: frame, line, clock in the line,\n"
         "                      address, bytes and disassembly, registers\n"
         "  --region ntsc|pal   run as that console whatever the cartridge says\n"
         "  --fm-rate full|half the YM2151's waveform at the chip's every sample (full, the\n"
         "                      default) or at every other one (half: the handheld's)\n";
}

std::string fullUsage() { return std::string(usage()) + deviceUsage(); }

bool parseKeyName(const std::string& name, uint8_t& key) { return InputRecording::parseName(name, key); }

bool parseRegion(const std::string& text, RegionChoice& region) {
  if (text == "ntsc")
    region = RegionChoice::Ntsc;
  else if (text == "pal")
    region = RegionChoice::Pal;
  else
    return false;
  return true;
}

bool parseFmRate(const std::string& text, FmRate& rate) {
  if (text == "full")
    rate = FmRate::FULL;
  else if (text == "half")
    rate = FmRate::HALF;
  else
    return false;
  return true;
}

bool parsePress(const std::string& text, Press& press) {
  // For "J1_UP@10-20" the "@" is at 5 and the dash at 8, which gives "J1_UP", "10" and "20". A
  // second dash would fall into the last part, where parseCount refuses it.
  size_t at = text.rfind('@');
  if (at == std::string::npos) return false;
  size_t dash = text.find('-', at);
  if (dash == std::string::npos) return false;
  // The fields are filled from left to right until one fails, so press may be half written on
  // false; parseOptions then drops it.
  return parseKeyName(text.substr(0, at), press.key) &&
         parseCount(text.substr(at + 1, dash - at - 1), press.first) &&
         parseCount(text.substr(dash + 1), press.last) && press.first <= press.last;
}

bool parseOptions(int argc, const char* const* argv, Options& options, std::string& error) {
  struct Valued {
    const char* flag;
    std::string Options::*target;
  };
  static const Valued VALUED[] = {
      {"--bios", &Options::bios},
      {"--db", &Options::database},
      {"--load-state", &Options::loadState},
      {"--save-state", &Options::saveState},
      {"--png", &Options::png},
      {"--frame-dump", &Options::frameDump},
      {"--wav", &Options::wav},
      {"--frame-hashes", &Options::frameHashes},
      {"--input", &Options::input},
      {"--trace", &Options::trace},
  };
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      return true;
    }
    if (arg == "--version") {
      options.version = true;
      return true;
    }
    if (arg == "--bench") {
      options.bench = true;
      continue;
    }
    if (arg == "--log") {
      options.log = true;
      continue;
    }
    // The ports' devices.
    Parsed device = parseDeviceOption(argc, argv, i, options.devices, error);
    if (device == Parsed::Bad) return false;
    if (device == Parsed::Ok) continue;
    if (arg == "--frame-hash") {
      options.frameHash = true;
      continue;
    }

    bool needsValue = arg == "--frames" || arg == "--press" || arg == "--region" || arg == "--fm-rate";
    for (const Valued& v : VALUED) needsValue = needsValue || arg == v.flag;
    if (needsValue) {
      if (i + 1 >= argc || argv[i + 1][0] == '\0') {
        error = arg + " needs a value";
        return false;
      }
      std::string value = argv[++i];
      if (arg == "--frames") {
        if (!parseCount(value, options.frames)) {
          error = "bad frame count: " + value;
          return false;
        }
        options.framesGiven = true;
      } else if (arg == "--region") {
        if (!parseRegion(value, options.region)) {
          error = "bad --region value: " + value + " (ntsc or pal)";
          return false;
        }
      } else if (arg == "--fm-rate") {
        if (!parseFmRate(value, options.fmRate)) {
          error = "bad --fm-rate value: " + value + " (full or half)";
          return false;
        }
      } else if (arg == "--press") {
        Press press;
        if (!parsePress(value, press)) {
          error = "bad --press value: " + value;
          return false;
        }
        options.presses.push_back(press);
      } else {
        for (const Valued& v : VALUED)
          if (arg == v.flag) options.*(v.target) = value;
      }
      continue;
    }
    if (arg.size() > 1 && arg[0] == '-') {
      error = "unknown option: " + arg;
      return false;
    }
    if (!options.cartridge.empty()) {
      error = "only one cartridge can be given";
      return false;
    }
    options.cartridge = arg;
  }
  if (options.cartridge.empty()) {
    error = "no cartridge given";
    return false;
  }
  return true;
}

}  // namespace runner
