// Writes the fuzz targets' seed inputs with the project's own writers (the
// zip writer, the save-state writer, the profile writers, the PNG writer) and
// the project's help text, so that every seed is a file the program itself
// makes or reads:
//   make_seeds FOLDER   writes FOLDER/<target>/<seed> for every target
#include <SDL/SDL.h>
#include <minizip/zip.h>
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "Archive.h"
#include "CheatMenu.h"
#include "Cheats.h"
#include "Console.h"
#include "FuzzSupport.h"
#include "HelpViewer.h"
#include "Input.h"
#include "Paths.h"
#include "Profiles.h"
#include "SaveState.h"
#include "Session.h"
#include "Settings.h"
#include "Slots.h"

namespace {

using fuzz::Bytes;

// Set once by main, from the command line, before a seed function runs; target() joins it to a
// target's name with a slash.
std::string root;

// The result of mkdir is ignored, so a folder left by an earlier run is used again. mkdir makes
// one level only, which is why main makes root first. A folder that could not be made shows up at
// the next write, as a seed that fails to open.
std::string target(const std::string& name) {
  std::string path = root + "/" + name;
  mkdir(path.c_str(), 0755);
  return path;
}

// The checks run left to right, so nothing is written or closed when the file did not open. Empty
// bytes skip fwrite and still leave an empty file. The fclose belongs to the check because
// buffered bytes may reach the disk, and fail, only there.
void write(const std::string& path, const Bytes& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  fuzz::expect(file && (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size()) &&
                   std::fclose(file) == 0,
               "a seed is written");
}

void writeText(const std::string& path, const std::string& text) {
  write(path, Bytes(text.begin(), text.end()));
}

// Reads byte by byte into an int, so that a 0xFF byte stays distinct from EOF.
Bytes read(const std::string& path) {
  Bytes bytes;
  FILE* file = std::fopen(path.c_str(), "rb");
  fuzz::expect(file != nullptr, "a written seed reads back");
  for (int c; (c = std::fgetc(file)) != EOF;) bytes.push_back(uint8_t(c));
  std::fclose(file);
  return bytes;
}

void zipped(const std::string& path, const std::string& entry, const Bytes& bytes) {
  fuzz::expect(Archive::compress(path, entry, bytes.data(), uint32_t(bytes.size())),
               "the archive is written");
}

// An archive of several entries, in order, as other zip tools make them.
void zippedMany(const std::string& path, const std::vector<std::pair<std::string, Bytes>>& entries,
                int method = Z_DEFLATED) {
  zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
  fuzz::expect(zip != nullptr, "the archive opens");
  for (const auto& [name, bytes] : entries) {
    zip_fileinfo info{};
    fuzz::expect(
        zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                            bytes.empty() ? 0 : method, Z_DEFAULT_COMPRESSION) == ZIP_OK &&
            (bytes.empty() || zipWriteInFileInZip(zip, bytes.data(), unsigned(bytes.size())) == ZIP_OK) &&
            zipCloseFileInZip(zip) == ZIP_OK,
        "an entry is written");
  }
  fuzz::expect(zipClose(zip, nullptr) == ZIP_OK, "the archive closes");
}

// A ROM whose reset vector points at its first byte as mapped (0xC000 for
// the banked sizes).
Bytes rom(size_t size, uint8_t fill) {
  Bytes bytes(size, fill);
  // The image is mapped to end at 0xFFFF: 4096 bytes start at 0x10000 - 0x1000 = 0xF000, and
  // 0xC000 bytes at 0x4000. Anything larger gets 0xC000.
  const uint16_t start = size <= 0xC000 ? uint16_t(0x10000 - size) : 0xC000;
  // The 6502 reads its reset vector from 0xFFFC, low byte first, which is the fourth byte from the
  // end here. So size must be at least 4.
  bytes[size - 4] = uint8_t(start);
  bytes[size - 3] = uint8_t(start >> 8);
  return bytes;
}

void cartridges() {
  const std::string data = target("cartridge_data");
  write(data + "/plain4k.a78", fuzz::a78(rom(4096, 0xEA), 0, 0));
  write(data + "/pokey16k.a78", fuzz::a78(rom(16384, 0xEA), 0, 1));
  write(data + "/headerless129.bin", Bytes(129, 0x60));
  write(data + "/lowwindow64k.a78", fuzz::a78(rom(65536, 0x00), 1, 0));
  write(data + "/bankedram128k.a78", fuzz::bankedRamCartridge());
  // Today's headers: version 3 words with POKEYs at 0x0450 and 0x0440 and
  // RAM banks, bank sets, and version 4's mapper bytes.
  Bytes v3 = fuzz::a78(rom(131072, 0xEA), 0x04, 0x62);
  v3[0] = 3;
  write(data + "/v3-dualpokey-rambanks.a78", v3);
  Bytes sets = fuzz::a78(rom(0x18000, 0xEA), 0x20, 0x40);
  sets[0] = 3;
  write(data + "/v3-banksets48k.a78", sets);
  Bytes v4 = fuzz::a78(rom(0x40000, 0xEA), 0xFF, 0xFF);
  v4[0] = 4;
  v4[64] = 1;     // SuperGame
  v4[65] = 0x83;  // bank sets, halt-banked RAM
  v4[67] = 4;     // POKEY at 0x0800
  v4[69] = 1;
  write(data + "/v4-banksets-hram.a78", v4);

  const std::string file = target("cartridge_file");
  zipped(file + "/game.zip", "game.a78", fuzz::a78(rom(8192, 0xEA), 0, 0));
  zipped(file + "/banked.zip", "banked.bin", fuzz::bankedRamCartridge());
  zippedMany(file + "/folder-first.zip",
             {{"games/", {}}, {"games/game.a78", fuzz::a78(rom(4096, 0xEA), 0, 0)}});
  write(file + "/plain.a78", fuzz::a78(rom(4096, 0xEA), 0, 0));

  const std::string entry = target("zip_entry");
  zippedMany(entry + "/readme-then-game.zip",
             {{"readme.txt", Bytes(40, 'r')}, {"Game.A78", fuzz::a78(rom(4096, 0xEA), 0, 0)}});
  zippedMany(entry + "/folder-then-bin.zip", {{"roms/", {}}, {"roms/game.bin", rom(8192, 0xEA)}});
  zipped(entry + "/one.zip", "game.a78", fuzz::a78(rom(16384, 0x00), 0, 2));
  zippedMany(entry + "/stored.zip", {{"empty.bin", {}}, {"game.bin", rom(4096, 0x5A)}}, 0);
  write(entry + "/plain.a78", fuzz::a78(rom(4096, 0xEA), 0, 0));
}

void bios() {
  const std::string dir = target("bios_file");
  write(dir + "/7800.rom", rom(4096, 0x5B));
  zipped(dir + "/7800.zip", "7800.rom", rom(16384, 0x5B));
  zippedMany(dir + "/folder-first.zip", {{"bios/", {}}, {"bios/7800.rom", rom(4096, 0x5B)}});
}

void database() {
  const std::string dir = target("database");
  Console& console = fuzz::console();
  const Bytes image = fuzz::largeHeaderlessImage();
  fuzz::expect(console.cartridge.loadData(image.data(), uint32_t(image.size())),
               "the database's cartridge loads");
  const std::string& digest = console.cartridge.info.digest;
  std::string text = "; records of the fuzzed cartridge, one for every scheme\n";
  for (int type = 0; type <= CART_TYPE_COUNT; ++type) {
    std::string file = text + "[" + digest + "]\ntitle=Fuzz " + std::to_string(type) +
                       "\ntype=" + std::to_string(type) + "\npokey=" + (type % 2 ? "true" : "false") +
                       "\ncontroller1=1\ncontroller2=1\nregion=0\nflags=" + std::to_string(type * 33 % 131) +
                       "\n";
    writeText(dir + "/type" + std::to_string(type) + ".dat", file);
  }
  writeText(dir + "/cut-short.dat", "[" + digest + "]\ntitle=Cut\ntype=1\n");
  // The line ends and line lengths a database edited elsewhere may have.
  const std::string record = "[" + digest + "]\ntitle=T\ntype=6\npokey=1\nc1=1\nc2=1\nregion=0\nflags=131\n";
  std::string crlf, cr;
  for (char c : record) {
    crlf += c == '\n' ? "\r\n" : std::string(1, c);
    cr += c == '\n' ? '\r' : c;
  }
  writeText(dir + "/crlf.dat", crlf);
  writeText(dir + "/cr-only.dat", cr);
  writeText(dir + "/long-title.dat",
            "[" + digest + "]\ntitle=" + std::string(300, 'A') + "\ntype=1\n=2\n\n\n\n\n");
  std::string nul = record;
  nul[40] = '\0';
  writeText(dir + "/nul.dat", nul);
}

void states() {
  const std::string dir = target("savestate");
  Console& console = fuzz::console();
  const Bytes hsc = fuzz::highScoreRom();
  console.high_score.setRom(hsc.data(), hsc.size());
  const Bytes image = fuzz::everyChipCartridge();
  fuzz::expect(console.cartridge.loadData(image.data(), uint32_t(image.size())),
               "the state's cartridge loads");
  console.reset();
  // A few frames: the POKEYs' periods, counts and timer are under way.
  for (int frame = 0; frame < 3; ++frame) console.runFrame(MachineInput{});
  uint8_t* memory = console.memory.base();
  for (uint32_t a = 0x1800; a < 0x1900; ++a) memory[a] = uint8_t(a);
  const std::string ram = dir + "/ram.sta";
  fuzz::expect(SaveState::save(console, ram), "a state with cartridge RAM");
  console.cartridge.info.type = CART_PLAIN;
  const std::string plain = dir + "/plain.sta";
  fuzz::expect(SaveState::save(console, plain), "a state without");
  console.cartridge.info.type = CART_BANKED_RAM_BANKS;
  // The same states unzipped, as the loader also reads them, and each in
  // the old fixed layout: registers, bank, 0x0000-0x3FFF, then the RAM.
  for (const std::string& zip : {ram, plain}) {
    const uint32_t size = Archive::uncompressedSize(zip);
    Bytes bytes(size);
    fuzz::expect(size && Archive::decompress(zip, bytes.data(), size), "a state reads back");
    write(zip + ".raw", bytes);
    // Without the check block, as an older program wrote it: the fuzzer's
    // edits of it reach the fields' checks instead of the CRC's.
    constexpr size_t CHECK_BLOCK = 12;
    write(zip + ".unchecked", Bytes(bytes.begin(), bytes.end() - CHECK_BLOCK));
    Bytes old(zip == ram ? SaveState::STATE_SIZE_WITH_RAM : SaveState::STATE_SIZE, 0);
    std::copy(bytes.begin(), bytes.begin() + SaveState::BLOCKS_OFFSET, old.begin());
    old[16] = 1;
    std::copy(memory, memory + 0x4000, old.begin() + 61);
    write(zip + ".v1", old);
  }
}

void profiles() {
  const std::string home = fuzz::folder() + "/home";  // removed at exit
  mkdir(home.c_str(), 0755);
  for (const char* kind : {"set", "kbd", "joy", "cht"}) mkdir((home + "/" + kind).c_str(), 0755);
  settings_set_startup_values();
  paths_set(home, ".");
  session().game_name = "default";
  keymap_reset_defaults();
  fuzz::expect(save_settings() && save_keyboard() && save_joystick(), "the profiles are written");
  cheats_clear();
  cheat_set(0, 0x1840, 0x63, "Lives");
  cheat_set(1, 0x00f0, 0xff, "Disabled, with a comma");
  cheat_table()[1].state = CHEAT_DISABLED;
  fuzz::expect(save_cheats(), "the cheats are written");
  write(target("settings_file") + "/default.set", read(home + "/set/default.set"));
  write(target("keyboard_file") + "/default.kbd", read(home + "/kbd/default.kbd"));
  write(target("joystick_file") + "/default.joy", read(home + "/joy/default.joy"));
  write(target("cheat_file") + "/default.cht", read(home + "/cht/default.cht"));
}

// A surface in the same RGB565 format as the read_png target's image. The caller frees it.
SDL_Surface* surface(int w, int h) {
  SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 16, 0xF800, 0x07E0, 0x001F, 0);
  fuzz::expect(s != nullptr, "a surface");
  // Rows are found through pitch, in bytes, since a row may be longer than w * 2. The colour wraps
  // to 16 bits: at x 127, y 88 the sum is 135607, stored as 4535.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x] =
          uint16_t(x * 977 + y * 131);
  return s;
}

// The forms read_png must expand, which the program's own writer never makes.
void libpngForm(const std::string& path, int w, int h, int depth, int colour, int interlace) {
  FILE* file = std::fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // A later libpng error jumps back to this setjmp, which then returns nonzero and fails this same
  // check. The pointers are tested first because png_jmpbuf needs a valid png.
  fuzz::expect(file && png && info && !setjmp(png_jmpbuf(png)), "libpng writes");
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), depth, colour, interlace,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Four colours are as many as a depth of 2 bits can index. The transparency chunk covers entry 0
  // only, making it fully clear; entries without a value are opaque.
  if (colour == PNG_COLOR_TYPE_PALETTE) {
    png_color entries[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    png_set_PLTE(png, info, entries, 4);
    png_byte alpha[1] = {0};
    png_set_tRNS(png, info, alpha, 1, nullptr);
  }
  png_write_info(png, info);
  // Taken from libpng because pixels may be smaller than a byte: 9 pixels of 2 bits are 18 bits,
  // so 3 bytes a row. It is known only once the header is set.
  const size_t row_bytes = png_get_rowbytes(png, info);
  Bytes row(row_bytes);
  // Adam7 takes seven passes. Each is given the whole picture, and libpng picks out the pixels
  // belonging to that pass, so the row bytes must depend on i and y but not on pass.
  const int passes = interlace == PNG_INTERLACE_ADAM7 ? png_set_interlace_handling(png) : 1;
  for (int pass = 0; pass < passes; ++pass)
    for (int y = 0; y < h; ++y) {
      for (size_t i = 0; i < row_bytes; ++i) row[i] = uint8_t(i * 37 + y * 11);
      png_write_row(png, row.data());
    }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

void pictures() {
  const std::string dir = target("read_png");
  // One picture fills the thumbnail exactly and one covers only a corner of it, the two cases the
  // target checks for accepted pictures.
  SDL_Surface* whole = surface(THUMBNAIL_WIDTH, THUMBNAIL_HEIGHT);
  SDL_Surface* corner = surface(16, 12);
  fuzz::expect(
      write_png(whole, (dir + "/thumbnail.png").c_str()) && write_png(corner, (dir + "/corner.png").c_str()),
      "the pictures are written");
  SDL_FreeSurface(whole);
  SDL_FreeSurface(corner);
  // All of these are smaller than the thumbnail, so their size is no reason to refuse them.
  // Together they cover a palette with transparency, depths below and above 8 bits, alpha and
  // interlacing.
  libpngForm(dir + "/palette2.png", 9, 7, 2, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE);
  libpngForm(dir + "/grey1.png", 13, 5, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE);
  libpngForm(dir + "/greyalpha16.png", 6, 6, 16, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_INTERLACE_NONE);
  libpngForm(dir + "/rgba-interlaced.png", 10, 9, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_ADAM7);
  libpngForm(dir + "/rgb16.png", 4, 3, 16, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE);
}

// Line feeds as carriage return and line feed, as a text edited elsewhere has them.
std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// The project's help text, and the lengths and line ends around the viewer's bounds.
void helpText(const std::string& help) {
  const std::string dir = target("help_text");
  writeText(dir + "/help.txt", help);
  writeText(dir + "/crlf.txt", crlf(help));
  // Lines of growing length, a lone carriage return in the middle of a line, an empty line, and a
  // last line with no line feed.
  writeText(dir + "/long-lines.txt", std::string(511, 'x') + "\n" + std::string(600, 'y') + "\n" +
                                         std::string(1100, 'z') + "\rhidden\n\n" + std::string(1022, 'w'));
  std::string pairs;  // two-byte characters across the page's width
  // 60 characters of two bytes each make 120 bytes, so a cut at a byte count can fall inside a
  // character. The file's last two lines end in a lead byte whose second byte is absent.
  for (int k = 0; k < 60; ++k) pairs += "\xC3\xA9";
  writeText(dir + "/pairs.txt", pairs + "\n" + std::string(52, '-') + "\xC3\n\xC2");
  // The empty lines use up the whole bound, so "beyond" is the first line past it.
  writeText(dir + "/past-the-lines.txt", std::string(HELP_MAX_LINES, '\n') + "beyond\n");
}

// "address-value comment" lines with the forms a list edited by hand has.
void cheatList() {
  const std::string dir = target("cheat_list");
  writeText(
      dir + "/cheat.txt",
      "2D-9 Infinite lives\n0x1840-0x63 Lives, with a comma\r\n\n   \n\tFFFF-FF   spaced comment\n"
      "-1-2 signs\n12-\nzz-9 no number\n1A2B-3C4D saturated value and a comment longer than its entry\n");
  writeText(dir + "/long.txt",
            "1-2 " + std::string(300, 'c') + "\n" + std::string("3-4 a\0hidden\n", 13) + "5-6 no final feed");
  std::string many;
  for (int k = 0; k < CHEAT_IMPORT_MAX_LINES; ++k) many += "1-2\n";
  writeText(dir + "/past-the-lines.txt", many + "3-4 beyond\n");
}

// Tabs, Latin-1, every line end, long lines and words.
void editorText(const std::string& help) {
  const std::string dir = target("editor_text");
  writeText(dir + "/help.txt", help);
  // The bytes above 0x7F are single Latin-1 characters and do not form valid UTF-8.
  writeText(dir + "/tabs-latin1.txt", "Name\tValue\r\nCaf\xE9 cr\xE8me\t\xA0\r\n\r\n");
  writeText(dir + "/mixed-ends.txt", "lf\ncrlf\r\nlone\rcr\n\r\r\nlast");
  std::string words;
  // 100 characters that can be broken at spaces, followed by runs of 70, 30, 60 and 3000 letters
  // that cannot, parted by a tab, a vertical tab and a form feed.
  for (int k = 0; k < 20; ++k) words += "word ";
  writeText(dir + "/long-line.txt", words + "\r\n" + std::string(70, 'L') + "\t" + std::string(30, 'm') +
                                        "\v" + std::string(60, 'n') + "\f" + std::string(3000, 'o') + "\r\n");
}

void palette() {
  // Exactly PALETTE_BYTES long, the shortest file the palette target expects to load.
  write(target("palette_file") + "/default.pal",
        Bytes(Region::default_palette, Region::default_palette + Region::PALETTE_BYTES));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds FOLDER\n");
    return 2;
  }
  // Has to come before the seed functions, which all build their paths from root.
  root = argv[1];
  mkdir(root.c_str(), 0755);
  cartridges();
  bios();
  database();
  states();
  profiles();
  pictures();
  palette();
  // Read once and shared by the two text targets. A help text that does not open fails the check
  // in read.
  const Bytes help = read(KORVAXEON_HELP_TEXT);
  helpText(std::string(help.begin(), help.end()));
  cheatList();
  editorText(std::string(help.begin(), help.end()));
  return 0;
}
