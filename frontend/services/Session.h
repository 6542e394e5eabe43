// Session: one run of the front end on one console: the console itself, the
// player's settings and key maps, the console inputs the keys hold down, and
// the game being played with its slots. The application owns it and makes a
// new one for a fresh start, so what a run leaves behind goes with it.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "Cheats.h"
#include "Console.h"
#include "Controllers.h"
#include "Input.h"
#include "Paths.h"
#include "PlayControl.h"
#include "Recording.h"
#include "Settings.h"
#include "Slots.h"
#include "Television.h"
#include "Video.h"

class Session {
 public:
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The one console the front end plays on: the frame loop, the picture, the
  // sound, the menus and the slots all reach the running game through it.
  Console& console() { return *console_; }

  FolderPaths paths;  // the user and data folders, and the save memories' files in them
  Settings settings;
  // What the run does with the settings, never saved: the clock last handed
  // to the clock control, whether auto-fire holds its button down now, and
  // the number of the next screenshot.
  int32_t clock_applied = 0;
  int32_t auto_fire_holding = 0;
  int32_t screenshot_number = 0;
  Keymap keymap = {};               // the live tables, indexed by KeymapLayer
  MachineInput machine_input = {};  // the console inputs handed to every emulated frame

  // The game: its name (its slots, profiles and comment follow it), whether
  // its comment file exists, the save folder's games with their pictures,
  // and the slot the main menu and the hotkeys use.
  std::string game_name = "default";
  bool comment_present = false;
  std::vector<ThumbnailEntry> thumbnail_list;
  // Its five slots; their thumbnails (slots_make_surfaces) go with the session.
  SaveSlot slots[SLOT_COUNT];
  int selected_slot = 0;
  // Drawn frames until the screenshot asked for is taken (0: none asked); the
  // delay keeps the menu that asked out of the picture. The last one's file,
  // from the user folder ("scr/GAME_3.png"), and the line that said so.
  int32_t screenshot_countdown = 0;
  std::string screenshot_file;
  std::string screenshot_message;

  CheatTable cheats;        // written into the console's memory every frame
  GameRecording recording;  // the player's inputs into a file, from the main menu
  TelevisionFollowed television;
  VideoState video;          // frame skip, the limiter, the frame rate and the lines over the picture
  PlayInputState input;      // the input step's, from one step of play to the next
  PlayControlState play;     // paused, rewinding or fast-forward, and the rewind ring
  TypedKeypadKey typed_key;  // the virtual keyboard's key on a keypad, while held

 private:
  std::unique_ptr<Console> console_;  // on the heap: a console is large
};

// The session the application runs (App owns it).
Session& session();
