#include "SaveState.h"

// Placeholder until the state format lands.
namespace SaveState {
bool save(const std::string&) { return false; }
bool load(const std::string&) { return false; }
}  // namespace SaveState
