// InputRecording::load on any file: it reads one frame a line or fails naming
// the line at fault, and every frame it reads writes back as a line that reads
// the same.
#include "FuzzSupport.h"
#include "InputRecording.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::writeInput("game.inp", data, size);
  std::vector<MachineInput> frames;
  std::string error;
  if (!InputRecording::load(path, frames, error)) {
    fuzz::expect(frames.empty(), "a failed load keeps no frames");
    fuzz::expect(error.rfind("line ", 0) == 0 || error == "too large" || error == "can't read it",
                 "a failure names its line");
    return 0;
  }
  for (const MachineInput& input : frames) {
    MachineInput again;
    fuzz::expect(InputRecording::parseLine(InputRecording::formatLine(input), again, error) && again == input,
                 "a frame reads back as written");
  }
  return 0;
}
