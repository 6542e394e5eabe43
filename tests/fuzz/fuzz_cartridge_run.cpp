// A cartridge is outside input twice over: its file is parsed, and then its
// bytes run as the console's program and display lists. Any image that loads
// is reset and run for two frames, so that whatever a hostile or damaged ROM
// makes the processor, Maria, the TIA, the POKEY and the bank switching do
// stays inside the machine's memory and each frame ends.
#include "Console.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Console& console = fuzz::console();
  if (size > 0xFFFFFFFFu || !console.cartridge.loadData(data, uint32_t(size))) return 0;
  console.bios.enabled = false;
  console.save_key.erase();  // each image meets a fresh SaveKey, as it would a new console
  console.reset();
  MachineInput input{};
  input[J1_FIRE1] = 1;  // the test cartridges change their picture on a button
  console.runFrame(input);
  input[J1_FIRE1] = 0;
  console.runFrame(input);
  return 0;
}
