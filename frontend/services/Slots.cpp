#include "Slots.h"

#include <dirent.h>
#include <png.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "ConsolePicture.h"
#include "FileIo.h"
#include "Paths.h"
#include "Picture.h"
#include "PngWriter.h"
#include "Recording.h"
#include "SafeFile.h"
#include "SaveState.h"
#include "Screen.h"
#include "Session.h"
#include "Settings.h"

namespace {

const char DEFAULT_GAME[] = "default";
const char SAVE_PREFIX[] = "sav_";
constexpr size_t SAVE_PREFIX_LENGTH = 4;
constexpr size_t PNG_SIGNATURE_SIZE = 8;

struct SlotsState {
  SDL_Surface* capture = nullptr;  // null: the screen's
  SDL_Surface* preview = nullptr;  // null: own_preview
  SDL_Surface* own_preview = nullptr;
  // libpng's working rows, grown on first use and kept. They live outside the
  // coders because libpng leaves through longjmp, which skips destructors.
  std::vector<uint8_t> png_pixels;
  std::vector<png_bytep> png_rows;
};

SlotsState slots;

// Never an empty prefix: that would put the folders at the file system's root.
const char* home() { return user_folder().c_str(); }

bool valid_slot(int n) { return n >= 0 && n < SLOT_COUNT; }

SDL_Surface* slot_image(int n) { return session().slots[n].thumbnail; }
SDL_Surface* capture_surface() { return slots.capture ? slots.capture : screen_capture(); }

bool slot_path(std::string& out, int n, const char* extension) {
  return format_path(out, "%s/save/sav_%s_%d.%s", home(), session().game_name.c_str(), n, extension);
}

// The file's last change, as the file system keeps it; 0 when it cannot be read.
time_t file_time(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_mtime : 0;
}

bool make_save_folder() {
  std::string folder;
  return format_path(folder, "%s/save", home()) && ensure_folder(folder);
}

bool is_16_bit(const SDL_Surface* image) {
  return image && image->pixels && image->format->BytesPerPixel == 2;
}

uint16_t* pixel_row(SDL_Surface* image, int y) {
  return reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(image->pixels) + size_t(y) * image->pitch);
}

// The surface's pixel of 8-bit components: the top bits of each (red / 8,
// green / 4, blue / 8 for RGB565).
uint16_t pack_pixel(const SDL_PixelFormat* f, uint8_t r, uint8_t g, uint8_t b) {
  return uint16_t(((r >> f->Rloss) << f->Rshift) | ((g >> f->Gloss) << f->Gshift) |
                  ((b >> f->Bloss) << f->Bshift));
}

void unpack_pixel(const SDL_PixelFormat* f, uint16_t pixel, uint8_t* rgb) {
  rgb[0] = uint8_t(((pixel & f->Rmask) >> f->Rshift) << f->Rloss);
  rgb[1] = uint8_t(((pixel & f->Gmask) >> f->Gshift) << f->Gloss);
  rgb[2] = uint8_t(((pixel & f->Bmask) >> f->Bshift) << f->Bloss);
}

void png_error_exit(png_structp png, png_const_charp) { longjmp(png_jmpbuf(png), 1); }
void png_warning_ignore(png_structp, png_const_charp) {}

// Decodes the rest of a PNG whose signature has been read into the image's
// top-left corner. No object with a destructor may live here (longjmp).
bool decode_png(FILE* file, SDL_Surface* image) {
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_error_exit, png_warning_ignore);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_set_sig_bytes(png, int(PNG_SIGNATURE_SIZE));
  // libpng itself refuses a header larger than the image, before it allocates anything for it.
  png_set_user_limits(png, png_uint_32(image->w), png_uint_32(image->h));
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (width > png_uint_32(image->w) || height > png_uint_32(image->h)) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_strip_16(png);
  png_set_palette_to_rgb(png);
  png_set_expand_gray_1_2_4_to_8(png);
  png_set_packing(png);
  png_set_strip_alpha(png);
  png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const size_t row_bytes = png_get_rowbytes(png, info);
  const int channels = png_get_channels(png, info);
  slots.png_pixels.resize(row_bytes * height);
  slots.png_rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) slots.png_rows[y] = slots.png_pixels.data() + y * row_bytes;
  png_read_image(png, slots.png_rows.data());

  const SDL_PixelFormat* format = image->format;
  for (png_uint_32 y = 0; y < height; ++y) {
    const uint8_t* source = slots.png_rows[y];
    uint16_t* target = pixel_row(image, int(y));
    for (png_uint_32 x = 0; x < width; ++x, source += channels) {
      // Colour arrives blue, green, red; grey is one value for all three.
      target[x] = channels >= 3 ? pack_pixel(format, source[2], source[1], source[0])
                                : pack_pixel(format, source[0], source[0], source[0]);
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// Encodes the whole image as 8-bit RGB.
bool encode_png(FILE* file, SDL_Surface* image) {
  const auto fill = [](const void* context, int y, uint8_t* out) {
    const SDL_Surface* surface = static_cast<const SDL_Surface*>(context);
    const uint16_t* source = pixel_row(const_cast<SDL_Surface*>(surface), y);
    for (int x = 0; x < surface->w; ++x, out += 3) unpack_pixel(surface->format, source[x], out);
  };
  return png_write_rows(file, image->w, image->h, 3, fill, image);
}

// Picks the thumbnail's pixels out of the picture the screen shows (320x224
// for NTSC, 320x240 for PAL): (x, y) takes (x * 320 / width, y * rows / height),
// that is (5x/2, 224y/89) for 128x89 on NTSC.
void scale_picture(SDL_Surface* capture, SDL_Surface* image, int rows) {
  for (int y = 0; y < image->h; ++y) {
    const uint16_t* source = pixel_row(capture, y * rows / image->h);
    uint16_t* target = pixel_row(image, y);
    for (int x = 0; x < image->w; ++x) target[x] = source[x * PICTURE_COLUMNS / image->w];
  }
}

const ThumbnailEntry* find_thumbnail(const std::string& game) {
  for (const ThumbnailEntry& entry : session().thumbnail_list)
    if (strcasecmp(entry.game.c_str(), game.c_str()) == 0) return &entry;
  return nullptr;
}

// The game of a save-folder picture "sav_<game>_<n>.png"; empty when the name
// is no such picture.
std::string thumbnail_game(const char* name) {
  const char* dot = std::strrchr(name, '.');
  if (!dot || strcasecmp(dot, ".png") != 0 || strncasecmp(name, SAVE_PREFIX, SAVE_PREFIX_LENGTH) != 0)
    return {};
  std::string stem(name, size_t(dot - name));
  size_t underscore = stem.rfind('_');
  if (underscore == std::string::npos || underscore < SAVE_PREFIX_LENGTH) return {};
  return stem.substr(SAVE_PREFIX_LENGTH, underscore - SAVE_PREFIX_LENGTH);
}

// N of the game's "GAME_N.png", or -1 for any other name.
int32_t screenshot_number_of(const char* name, const std::string& game) {
  const size_t prefix = game.size() + 1;
  if (std::strncmp(name, game.c_str(), game.size()) != 0 || name[game.size()] != '_') return -1;
  char* end = nullptr;
  const long number = std::strtol(name + prefix, &end, 10);
  if (end == name + prefix || !std::isdigit(static_cast<unsigned char>(name[prefix])) ||
      strcasecmp(end, ".png") != 0 || number >= SCREENSHOT_NUMBER_LIMIT)
    return -1;
  return int32_t(number);
}

}  // namespace

std::string game_name_for(const char* file_name) {
  std::string part = file_name ? file_name : "";
  size_t slash = part.rfind('/');
  if (slash != std::string::npos) part.erase(0, slash + 1);
  // A slot's own file name ("sav_G_3") stands for its game G.
  if (part.size() > SAVE_PREFIX_LENGTH && strncasecmp(part.c_str(), SAVE_PREFIX, SAVE_PREFIX_LENGTH) == 0) {
    size_t underscore = part.rfind('_');
    if (underscore != std::string::npos && underscore >= SAVE_PREFIX_LENGTH && underscore + 1 < part.size() &&
        part[underscore + 1] >= '0' && part[underscore + 1] <= '5')
      part = part.substr(SAVE_PREFIX_LENGTH, underscore - SAVE_PREFIX_LENGTH);
  }
  return part.empty() ? std::string(DEFAULT_GAME) : part;
}

void scan_slots(const char* file_name) {
  session().game_name = game_name_for(file_name);
  for (int n = 0; n < SLOT_COUNT; ++n) {
    SaveSlot& slot = session().slots[n];
    slot.used = false;
    slot.thumbnail_present = false;
    slot.saved = 0;
    std::string state, picture;
    // A name too long for its paths has no files: it is never cut to another game's.
    if (!slot_path(state, n, "sta") || !slot_path(picture, n, "png")) continue;
    if (!file_exists(state)) continue;
    slot.used = true;
    slot.saved = file_time(state);
    if (file_exists(picture) && read_png(slot_image(n), picture.c_str())) slot.thumbnail_present = true;
  }
  std::string comment;
  session().comment_present =
      format_path(comment, "%s/txt/%s.txt", home(), session().game_name.c_str()) && file_exists(comment);
  // The screenshots are the game's own too, numbered on from its highest.
  screenshots_continue_numbering();
}

bool save_slot(int n) {
  if (!valid_slot(n)) return false;
  std::string state, picture;
  if (!slot_path(state, n, "sta") || !slot_path(picture, n, "png")) return false;
  make_save_folder();
  if (!save_state(state.c_str())) return false;
  SaveSlot& slot = session().slots[n];
  if (file_exists(state)) {
    slot.used = true;
    slot.saved = file_time(state);
    slot.thumbnail_present = false;
    // A picture that cannot be written does not make the save fail.
    if (make_thumbnail(slot_image(n), picture.c_str())) slot.thumbnail_present = true;
  }
  return true;
}

bool load_slot(int n) {
  if (!valid_slot(n)) return false;
  std::string state;
  if (!slot_path(state, n, "sta")) return false;
  return load_state(state.c_str());
}

bool delete_slot(int n) {
  if (!valid_slot(n)) return false;
  std::string state, picture;
  if (!slot_path(state, n, "sta") || !slot_path(picture, n, "png")) return false;
  if (std::remove(state.c_str()) != 0) return false;
  session().slots[n].used = false;
  session().slots[n].thumbnail_present = false;
  session().slots[n].saved = 0;
  // Every slot's picture goes with its state, slot 0's too: a stale picture
  // would otherwise turn up again beside the slot's next state.
  if (file_exists(picture)) std::remove(picture.c_str());
  return true;
}

bool make_thumbnail(SDL_Surface* image, const char* file_name) {
  SDL_Surface* capture = capture_surface();
  const int rows = picture_area().rows;
  if (!is_16_bit(image) || !is_16_bit(capture) || capture->w < PICTURE_COLUMNS || capture->h < rows)
    return false;
  picture_copy(capture, 0);
  scale_picture(capture, image, rows);
  return write_png(image, file_name);
}

int32_t next_screenshot_number() {
  int32_t next = 0;
  std::string folder;
  if (!format_path(folder, "%s/scr", home())) return next;
  DIR* directory = opendir(folder.c_str());
  if (!directory) return next;
  while (const dirent* entry = readdir(directory)) {
    const int32_t number = screenshot_number_of(entry->d_name, session().game_name);
    if (number >= next) next = number + 1;
  }
  closedir(directory);
  return next;
}

void screenshots_continue_numbering() { session().screenshot_number = next_screenshot_number(); }

bool take_screenshot() {
  // Never over an older picture: one added since the game started moves the number on too.
  int32_t k = next_screenshot_number();
  if (k < session().screenshot_number) k = session().screenshot_number;
  std::string folder, path;
  if (!format_path(folder, "%s/scr", home()) || !ensure_folder(folder)) return false;
  if (!format_path(path, "%s/scr/%s_%d.png", home(), session().game_name.c_str(), int(k)) ||
      !console_picture_write_png(session().console(), path))
    return false;
  session().screenshot_number = k + 1;
  session().screenshot_file = path.substr(std::strlen(home()) + 1);
  session().console().log.info("Wrote the screenshot " + path + ".");
  return true;
}

void build_thumbnail_list() {
  session().thumbnail_list.clear();
  std::unordered_set<std::string> games;  // keys of the games listed: a folder of thousands stays quick
  std::string folder;
  if (!format_path(folder, "%s/save", home())) return;
  DIR* directory = opendir(folder.c_str());
  if (!directory) return;
  while (const dirent* entry = readdir(directory)) {
    const char* name = entry->d_name;
    if (name[0] == '.') continue;
    std::string game = thumbnail_game(name);
    if (game.empty() || games.count(game_key(game))) continue;  // the first picture met stands for its game
    std::string path;
    struct stat info;
    if (!format_path(path, "%s/%s", folder.c_str(), name) || stat(path.c_str(), &info) != 0 ||
        S_ISDIR(info.st_mode))
      continue;
    games.insert(game_key(game));
    session().thumbnail_list.push_back({game, name});
  }
  closedir(directory);
}

bool load_preview_thumbnail(const char* file_name) {
  std::string part = file_name ? file_name : "";
  size_t slash = part.rfind('/');
  if (slash != std::string::npos) part.erase(0, slash + 1);
  size_t dot = part.rfind('.');
  if (dot != std::string::npos) part.erase(dot);
  if (part.empty()) return false;
  const ThumbnailEntry* entry = find_thumbnail(part);
  std::string path;
  if (!entry || !format_path(path, "%s/save/%s", home(), entry->file.c_str())) return false;
  return read_png(slots_preview_image(), path.c_str());
}

bool read_png(SDL_Surface* image, const char* file_name) {
  if (!is_16_bit(image) || !file_name) return false;
  FILE* file = FileIo::openForReading(file_name);
  if (!file) return false;
  png_byte signature[PNG_SIGNATURE_SIZE];
  bool read = std::fread(signature, 1, sizeof signature, file) == sizeof signature &&
              png_sig_cmp(signature, 0, sizeof signature) == 0;
  if (read) {
    const bool locked = SDL_MUSTLOCK(image) && SDL_LockSurface(image) == 0;
    read = decode_png(file, image);
    if (locked) SDL_UnlockSurface(image);
  }
  std::fclose(file);
  return read;
}

bool write_png(SDL_Surface* image, const char* file_name) {
  if (!is_16_bit(image) || !file_name || !*file_name) return false;
  // The old picture stays until the new one is complete.
  ReplacingFile file(file_name);
  if (!file.stream()) return false;
  const bool locked = SDL_MUSTLOCK(image) && SDL_LockSurface(image) == 0;
  bool written = encode_png(file.stream(), image);
  if (locked) SDL_UnlockSurface(image);
  return written && file.commit();
}

// The archive replaces the old state only once the new one is complete.
bool save_state(const char* file_name) {
  return SaveState::save(session().console(), file_name ? file_name : "");
}

// A recording replays from power-on: a state or a reset in it would not
// replay, so either ends it (no frame runs between the load and the stop).
// A refused state changes nothing, and the recording goes on.
bool load_state(const char* file_name) {
  if (!SaveState::load(session().console(), file_name ? file_name : "")) return false;
  recording_stop();
  return true;
}

void reset_machine() {
  recording_stop();
  session().console().reset();
}

std::string game_key(const std::string& game) {
  std::string key = game;
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return key;
}

void slots_make_surfaces() {
  // Made once per run, in the screen's format.
  for (SaveSlot& slot : session().slots)
    if (!slot.thumbnail) slot.thumbnail = screen_create_surface(THUMBNAIL_WIDTH, THUMBNAIL_HEIGHT);
  if (!slots.own_preview) slots.own_preview = screen_create_surface(THUMBNAIL_WIDTH, THUMBNAIL_HEIGHT);
}

SDL_Surface* slots_preview_image() { return slots.preview ? slots.preview : slots.own_preview; }

void slots_use_surfaces(SDL_Surface* capture, SDL_Surface* preview) {
  slots.capture = capture;
  slots.preview = preview;
}
