// FileRequester: the screen through which the player picks any file: a
// cartridge (plain or zipped), or a keyboard mapping, joystick profile, cheat
// list or settings file, with previews of the game's comment and picture.
#pragma once
#include <string>

enum FileKind {
  FILE_KIND_NONE = -1,
  FILE_KIND_CARTRIDGE = 0,
  FILE_KIND_KEYBOARD,
  FILE_KIND_JOYSTICK,
  FILE_KIND_CHEAT,
  FILE_KIND_SETTINGS,
  FILE_KIND_ARCHIVE,
};

// 1 when a file was picked and loaded, -1 when it was picked but failed to
// load, 0 when the player backed out.
int file_requester(FileKind kind);

FileKind file_kind_of(const std::string& name);
