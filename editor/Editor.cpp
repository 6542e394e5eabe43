#include "Editor.h"

// Placeholder until the text editor lands.
void editor_run(const char*) {}
