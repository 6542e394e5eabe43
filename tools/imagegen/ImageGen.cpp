#include <filesystem>
#include <system_error>

#include "Artwork.h"

namespace imagegen {
namespace {

// The keyboard loads, for each set, its panel, its see-through panel and its
// lit keys under these names.
struct SetFiles {
  const char* panel;
  const char* seeThrough;
  const char* lit;
};
// Indexed by the same set number that the drawing functions take, so the rows must keep the order
// of the sets: abc, ABC, 123, #+=.
const SetFiles SET_FILES[KEY_SETS] = {
    {"keys.png", "keys_t.png", "keys_s.png"},
    {"keys_c.png", "keys_c_t.png", "keys_s_c.png"},
    {"nums.png", "nums_t.png", "nums_s.png"},
    {"nums_c.png", "nums_c_t.png", "nums_s_c.png"},
};

bool write(const Canvas& canvas, const std::string& path, bool withAlpha, std::string& error) {
  if (canvas.writePng(path, withAlpha)) return true;
  error = "cannot write " + path;
  return false;
}

}  // namespace

bool writeHome(const std::string& home, std::string& error) {
  std::error_code failure;
  std::filesystem::create_directories(home, failure);
  if (failure) {
    error = "cannot create " + home + ": " + failure.message();
    return false;
  }
  // The backgrounds are read as plain RGB triples, so they carry no alpha.
  if (!write(drawMenuBackground(), home + "/menu.png", false, error) ||
      !write(drawHelpBackground(), home + "/help.png", false, error) ||
      !write(drawSplash(), home + "/splash.png", false, error) ||
      !write(drawThumbnail(), home + "/thumb.png", false, error) ||
      !write(drawIcon(), home + "/korvaxeon.png", true, error))
    return false;

  for (int i = 0; i < SKIN_THEME_COUNT; ++i) {
    const SkinTheme& theme = SKIN_THEMES[i];
    const std::string folder = home + "/graphics/" + theme.folder;
    std::filesystem::create_directories(folder, failure);
    if (failure) {
      error = "cannot create " + folder + ": " + failure.message();
      return false;
    }
    for (int set = 0; set < KEY_SETS; ++set) {
      const SetFiles& files = SET_FILES[set];
      if (!write(drawKeyboardPanel(theme, set, false), folder + "/" + files.panel, true, error) ||
          !write(drawKeyboardPanel(theme, set, true), folder + "/" + files.seeThrough, true, error) ||
          !write(drawKeyboardHighlights(theme, set), folder + "/" + files.lit, true, error))
        return false;
    }
  }
  return true;
}

}  // namespace imagegen
