// Editor: the full-screen text editor for comments and the cheat list.
#pragma once

// Edits the file and returns when the player leaves.
void editor_run(const char* path);
