// ConsolePicture: the console's own picture as a PNG file, the one both the
// runner's --png and the front end's screenshots write: every row of the
// running system's picture (320x224 on NTSC, 320x274 on PAL, from its first
// picture line down) as Maria left it in the FrameBuffer, through the
// system's palette. Nothing a front end draws over the screen (the frame
// rate, a message, the menus, the virtual keyboard) is in it, and a PAL
// picture keeps the rows the 240-row screen leaves out.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class Console;

constexpr int CONSOLE_PICTURE_WIDTH = 320;
int console_picture_rows(const Console& console);

// The picture as 8-bit RGB, row by row.
std::vector<uint8_t> console_picture_rgb(const Console& console);

// Writes the picture to path, through a temporary beside it that replaces it
// only once whole; false (and nothing left behind) when it cannot be written.
bool console_picture_write_png(const Console& console, const std::string& path);
