// Editor: the full-screen text editor for comments and the cheat list.
#pragma once
#include <string>

struct TextDocument;

// Opens the editor on the file over the open screens (the one loop steps it);
// false when the path cannot be the player's file or no screen can open. The
// title names what is edited on the screen's first row (the file's path when
// there is none); the last row says which buttons do what.
bool editor_open(const char* path, const char* title = nullptr);

// What the first row names (tests).
const std::string& editor_title();
// The document the editor holds, kept between runs; null before the first run (tests).
const TextDocument* editor_document();
// Forgets the document, the clipboard and the editor's state, as at program start (tests).
void editor_reset();
