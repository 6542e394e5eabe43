// PngWriter: the one PNG encoder of the program and its tools (screenshots,
// slot thumbnails, the runner's pictures, the generated images): 8-bit RGB or
// RGBA rows, each filled by the caller just before it is encoded, so no whole
// copy of the image is made.
#pragma once
#include <cstdint>
#include <cstdio>

// Fills row y of the image: width * channels bytes, R G B (A) per pixel.
using PngRowFiller = void (*)(const void* context, int y, uint8_t* out);

// Encodes the image into the open file (which stays open). channels is 3
// (RGB) or 4 (RGBA). False, with nothing more written, when libpng fails or
// the sizes are unusable; libpng's messages are not printed: the caller says
// what could not be saved.
bool png_write_rows(FILE* file, int width, int height, int channels, PngRowFiller fill, const void* context);
