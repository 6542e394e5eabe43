// Directory: listings of folders for the file requester and the skin list,
// the kinds of file the requester offers, and the order it shows them in.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// The most subfolders a subfolder listing holds.
constexpr size_t LISTING_MAX_ENTRIES = 2048;

// What a file is, from the text after the last "." of its name, ignoring case.
enum FileKind {
  FILE_KIND_NONE = -1,
  FILE_KIND_CARTRIDGE = 0,  // ".rom", ".a78", ".bin"
  FILE_KIND_KEYBOARD,       // ".kbd"
  FILE_KIND_JOYSTICK,       // ".joy"
  FILE_KIND_CHEAT,          // ".cht"
  FILE_KIND_SETTINGS,       // ".set"
  FILE_KIND_ARCHIVE,        // ".zip": never asked for, listed beside other kinds
};

// The kind of a file name (a path is taken by its last component).
FileKind file_kind_of(const std::string& name);

// One row of a listing: a folder's name carries a trailing "/", except the
// synthetic ".." that leads every listing but the one of "./".
struct ListingEntry {
  FileKind kind = FILE_KIND_NONE;
  bool directory = false;
  std::string name;
};
using Listing = std::vector<ListingEntry>;

// The listing order, as strcmp: folders before files, then compare_entry_names.
int compare_entries(const ListingEntry& a, const ListingEntry& b);

// Replaces listing with path's subfolders and its regular files of kind
// (archives too, unless kind is a keyboard mapping or a joystick profile),
// all of them, skipping names that start with ".".
// A folder that cannot be read leaves just the ".." (nothing at "./").
void list_directory(Listing& listing, const std::string& path, FileKind kind);

// The subfolders of path not starting with ".", each with "/" appended,
// sorted, at most min(capacity, 2048).
std::vector<std::string> list_subdirectories(const std::string& path, size_t capacity);

// The listing order of two names, as strcmp: compared with a to z taken as
// capitals (the two bytes of a double-byte character left as they are), byte
// by byte as signed values, so bytes 0x80 and above come before ASCII; a name
// comes before every longer name that starts with it.
int compare_entry_names(const char* a, const char* b);
