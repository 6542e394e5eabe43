#include "Editor.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "Buttons.h"
#include "KeyCodes.h"
#include "Menu.h"
#include "Paths.h"
#include "SafeFile.h"
#include "Session.h"
#include "Settings.h"
#include "Slots.h"
#include "TextDocument.h"
#include "Ticks.h"
#include "Toolkit.h"
#include "Vkbd.h"

namespace {

// The editor's colours; as a background, the last entry means the help image.
constexpr UiColour PALETTE[] = {
    {255, 255, 255},  // white
    {0, 0, 0},        // black
    {0, 0, 85},       // dark blue
    {0, 170, 0},      // green
    {170, 0, 0},      // red
    {170, 85, 0},     // brown
    {170, 0, 170},    // magenta
    {255, 170, 0},    // orange
    {255, 255, 85},   // yellow
    {0, 255, 0},      // bright green
    {0, 255, 255},    // cyan
    {85, 85, 255},    // bright blue
    {0, 0, 170},      // blue
    {255, 0, 255},    // pink
    {85, 85, 85},     // gray
    {170, 170, 170},  // bright gray
    {128, 128, 255},  // the help image, as a background
};
constexpr int PALETTE_SIZE = int(sizeof PALETTE / sizeof PALETTE[0]);
constexpr int PALETTE_BLACK = 1;
constexpr int PALETTE_HELP_IMAGE = 16;
constexpr int TEXT_COLOUR = 10;
constexpr int BACKGROUND_COLOUR = PALETTE_HELP_IMAGE;

constexpr int TEXT_X = 1;
constexpr int TEXT_Y = 10;  // below the title row
constexpr int HINT_Y = TEXT_Y + 10 * TEXT_VIEW_ROWS;
constexpr int TITLE_COLOUR = 8;  // yellow
constexpr int HINT_COLOUR = 15;  // bright gray
constexpr int HINT_COLUMNS = 53;
constexpr int CELL_WIDTH = 6;
constexpr int ROW_HEIGHT = 10;
constexpr int CURSOR_HEIGHT = 10;  // the toolkit's rectangles include their far edge: 11 pixels
constexpr uint8_t GLYPH_TAB = 1;   // the diamond

constexpr uint32_t BLINK_MS = 500;
constexpr int MESSAGE_X = 110;
constexpr int MESSAGE_Y = 110;

// The virtual keyboard's editing codes.
constexpr int KEY_BACKSPACE = 9;
constexpr int KEY_NEW_LINE = 10;
constexpr int KEY_TAB = 14;
constexpr int KEY_EMPTY_LINE = 17;
constexpr int KEY_DOCUMENT_START = 18;

struct EditorState {
  std::unique_ptr<TextDocument> document;  // created on the first run, kept for the run
  TextClipboard clipboard;
  uint32_t palette[PALETTE_SIZE] = {};
  bool keyboard_open = false;
  std::string title;              // shown on the first row
  bool typing_before = false;     // whether a desktop keyboard typed text before the editor opened
  bool menu_keys_before = false;  // whether the menus' desktop habits were on: the editor's keys are its own
};
EditorState editor;

// One command of a button layer: the first entry whose buttons are held runs.
struct Command {
  uint32_t buttons;
  void (*run)(TextDocument&);
};

void insert_space(TextDocument& doc) { text_insert_char(doc, ' '); }
void backspace(TextDocument& doc) { text_backspace(doc, editor.clipboard); }

const Command LTRIGGER_COMMANDS[] = {
    {BUTTON_UP | BUTTON_X, text_document_start},
    {BUTTON_DOWN | BUTTON_B, text_last_line},
    {BUTTON_RIGHT | BUTTON_A, text_line_end},
    {BUTTON_LEFT | BUTTON_Y, text_line_start},
};

// SELECT, which leaves, comes after these.
const Command PLAIN_COMMANDS[] = {
    {BUTTON_UP, text_move_up},
    {BUTTON_DOWN, text_move_down},
    {BUTTON_RIGHT, text_move_right},
    {BUTTON_LEFT, text_move_left},
    {BUTTON_X, backspace},
    {BUTTON_Y, [](TextDocument& doc) { text_delete(doc, editor.clipboard); }},
    {BUTTON_A, insert_space},
    {BUTTON_B, [](TextDocument& doc) { text_new_line(doc); }},
};

const Command RTRIGGER_COMMANDS[] = {
    {BUTTON_UP, [](TextDocument& doc) { text_page(doc, -1); }},
    {BUTTON_DOWN, [](TextDocument& doc) { text_page(doc, +1); }},
    {BUTTON_RIGHT, text_word_right},
    {BUTTON_LEFT, text_word_left},
    {BUTTON_SELECT,
     [](TextDocument& doc) {
       text_toggle_selection(doc);
       menu_await_release();
     }},
    {BUTTON_X, [](TextDocument& doc) { text_copy(doc, editor.clipboard); }},
    {BUTTON_B, [](TextDocument& doc) { text_cut(doc, editor.clipboard); }},
    {BUTTON_A, [](TextDocument& doc) { text_paste(doc, editor.clipboard); }},
    {BUTTON_Y, editor_reflow},
};

struct KeyCommand {
  int code;
  void (*run)(TextDocument&);
};
const KeyCommand KEYBOARD_COMMANDS[] = {
    {KEY_BACKSPACE, backspace},
    {KEY_NEW_LINE, [](TextDocument& doc) { text_new_line(doc); }},
    {KEY_TAB, [](TextDocument& doc) { text_insert_char(doc, '\t'); }},
    {KEY_EMPTY_LINE, [](TextDocument& doc) { text_empty_line(doc); }},
    {KEY_DOCUMENT_START, text_document_start},
};

template <size_t N>
bool run_first(const Command (&commands)[N], uint32_t buttons, TextDocument& doc) {
  for (const Command& command : commands)
    if (buttons & command.buttons) {
      command.run(doc);
      return true;
    }
  return false;
}

// While the virtual keyboard is open the desktop's keys are its buttons again.
void show_keyboard(bool open) {
  editor.keyboard_open = open;
  buttons_set_text_entry(!open);
}

void open_keyboard(const ButtonState& state) {
  show_keyboard(true);
  vkbd_move(0, 0);
  vkbd_input(state);  // the keyboard takes the opening press as held, not as a key of its own
}

MenuStep act_on(TextDocument& doc, const ButtonState& state) {
  constexpr uint32_t EXIT_BUTTONS = BUTTON_START | BUTTON_LTRIGGER | BUTTON_RTRIGGER;
  const uint32_t buttons = state.mask;
  // The program ends, and the document is saved on the way out.
  if ((buttons & EXIT_BUTTONS) == EXIT_BUTTONS) return MenuStep::Quit;
  if (buttons & BUTTON_START) {
    open_keyboard(state);
    return MenuStep::Stay;
  }
  const bool left = buttons & BUTTON_LTRIGGER;
  const bool right = buttons & BUTTON_RTRIGGER;
  if (left && !right) {
    run_first(LTRIGGER_COMMANDS, buttons, doc);
  } else if (right) {
    run_first(RTRIGGER_COMMANDS, buttons, doc);
  } else if (!run_first(PLAIN_COMMANDS, buttons, doc) && (buttons & BUTTON_SELECT)) {
    return MenuStep::Leave;
  }
  return MenuStep::Stay;
}

void keyboard_input(TextDocument& doc, const ButtonState& state) {
  const int result = vkbd_input(state);
  if (result == VKBD_SELECT || result == VKBD_START) {
    menu_await_release();
    show_keyboard(false);
    return;
  }
  if (result >= 32 && result < 256) {
    text_insert_char(doc, uint8_t(result));
    return;
  }
  for (const KeyCommand& command : KEYBOARD_COMMANDS)
    if (command.code == result) command.run(doc);
}

void draw_background() {
  if (BACKGROUND_COLOUR == PALETTE_HELP_IMAGE) {
    // Without "./help.png" the blit draws nothing; black keeps old text from showing.
    ui_fill_screen(editor.palette[PALETTE_BLACK]);
    ui_draw_help_background();
  } else {
    ui_fill_screen(editor.palette[BACKGROUND_COLOUR]);
  }
}

void draw_text(const TextDocument& doc) {
  const uint32_t foreground = editor.palette[TEXT_COLOUR];
  const uint32_t black = editor.palette[PALETTE_BLACK];
  for (int row = 0; row < TEXT_VIEW_ROWS && doc.top + row < doc.line_count(); ++row) {
    const int index = doc.top + row;
    const TextLine& line = doc.line(index);
    for (int k = 0; k < TEXT_VIEW_COLUMNS && doc.left + k < line.length; ++k) {
      const int column = doc.left + k;
      const uint8_t byte = uint8_t(line.bytes()[column]);
      const uint8_t glyph = byte == '\t' ? GLYPH_TAB : byte < 32 ? uint8_t(' ') : byte;
      const int x = TEXT_X + CELL_WIDTH * k;
      const int y = TEXT_Y + ROW_HEIGHT * row;
      // A selected character is a cut-out in a black cell.
      if (text_selected(doc, index, column))
        ui_draw_glyph(x, y, foreground, black, glyph, false, true);
      else
        ui_draw_glyph(x, y, foreground, black, glyph, true, false);
    }
  }
}

void draw_cursor(TextDocument& doc) {
  const uint32_t now = ticks_now_ms();
  if (now - doc.blink_ms >= BLINK_MS) {
    doc.cursor_shown = !doc.cursor_shown;
    doc.blink_ms = now;
  }
  const int row = doc.cursor.line - doc.top;
  const int column = doc.cursor.column - doc.left;
  if (doc.cursor_shown && row >= 0 && row < TEXT_VIEW_ROWS && column >= 0 && column < TEXT_VIEW_COLUMNS)
    ui_fill_rect(TEXT_X + CELL_WIDTH * column, TEXT_Y + ROW_HEIGHT * row, 0, CURSOR_HEIGHT,
                 editor.palette[TEXT_COLOUR], 0);
}

// The hints name what the player presses: the buttons (the desktop's keys
// for them on the desktop), or while a desktop keyboard types, its Enter and
// the keys that still act.
std::string hints() {
  char text[HINT_COLUMNS * 2];
  if (buttons_text_entry())
    std::snprintf(text, sizeof text, "Enter new line  Ctrl+%s keyboard  %s save+leave",
                  menu_key_name(BUTTON_START), menu_key_name(BUTTON_SELECT));
  else
    std::snprintf(text, sizeof text, "%s new line %s erase %s keys %s save+leave", menu_key_name(BUTTON_B),
                  menu_key_name(BUTTON_X), menu_key_name(BUTTON_START), menu_key_name(BUTTON_SELECT));
  return ui_fit_text(text, HINT_COLUMNS);
}

// What is edited, marked when it has unsaved changes, and the buttons.
void draw_frame(const TextDocument& doc) {
  const std::string title = (doc.modified ? "* " : "") + editor.title;
  ui_draw_text(TEXT_X, 0, ui_fit_text(title, TEXT_VIEW_COLUMNS).c_str(), editor.palette[TITLE_COLOUR]);
  ui_draw_text(TEXT_X, HINT_Y, hints().c_str(), editor.palette[HINT_COLOUR]);
}

void draw() {
  TextDocument& doc = *editor.document;
  text_keep_in_view(doc);
  draw_background();
  draw_frame(doc);
  draw_text(doc);
  draw_cursor(doc);
  if (editor.keyboard_open) vkbd_draw(session().settings.keyboard_see_through);
}

// What a physical keyboard typed: a character goes in at the cursor, the
// editing keys edit. The arrows stay the d-pad's and move the cursor.
void take_typed(TextDocument& doc, int typed) {
  switch (typed) {
    case TYPED_BACKSPACE: backspace(doc); break;
    case TYPED_NEW_LINE: text_new_line(doc); break;
    case TYPED_DELETE: text_delete(doc, editor.clipboard); break;
    default:
      if (typed >= 32 && typed < 256) text_insert_char(doc, uint8_t(typed));
      break;
  }
}

MenuStep step(const ButtonState& state) {
  TextDocument& doc = *editor.document;
  if (state.typed) {
    take_typed(doc, state.typed);
    return MenuStep::Stay;
  }
  if (!editor.keyboard_open) return act_on(doc, state);
  keyboard_input(doc, state);
  return MenuStep::Stay;
}

// Saving the current game's comment file, or removing it, tells the main menu
// whether the game has a comment now. A failed save (a full disk) says so and
// leaves the document modified, so the next leave tries again.
void save(TextDocument& doc) {
  const TextSaveResult result = text_save(doc);
  if (result == TextSaveResult::Failed) {
    menu_show_message(draw, MESSAGE_X, MESSAGE_Y, "Can't save file !", COLOUR_RED);
    return;
  }
  std::string comment;
  if (format_path(comment, "%s/txt/%s.txt", user_folder().c_str(), session().game_name.c_str()) &&
      comment == doc.name)
    session().comment_present = result == TextSaveResult::Written;
}

// The document is saved as the editor closes, whatever closed it.
void leave() {
  buttons_set_text_entry(editor.typing_before);
  desktop_menu_keys_set(editor.menu_keys_before);
  if (editor.document->modified) save(*editor.document);
  menu_await_release();
}

const MenuScreen EDITOR_SCREEN = {MenuReading::Typing, draw, step, leave};

}  // namespace

bool editor_open(const char* path, const char* title) {
  menu_await_release();
  // A longer name could not be the file the player chose.
  if (!path || std::strlen(path) > TEXT_NAME_MAX) return false;
  editor.title = title ? title : path;
  if (!editor.document) {
    editor.document = std::make_unique<TextDocument>();
    for (int i = 0; i < PALETTE_SIZE; ++i) editor.palette[i] = ui_map_rgb(PALETTE[i]);
    text_load(*editor.document, path);
  } else if (editor.document->name != path) {
    text_load(*editor.document, path);
  }
  TextDocument& doc = *editor.document;
  doc.cursor_shown = true;
  doc.blink_ms = ticks_now_ms();
  // A desktop keyboard types into the document; the handheld has no such keys.
  editor.typing_before = buttons_text_entry();
  editor.menu_keys_before = desktop_menu_keys();
  desktop_menu_keys_set(false);
  show_keyboard(false);
  if (menu_open(EDITOR_SCREEN)) return true;
  buttons_set_text_entry(editor.typing_before);
  desktop_menu_keys_set(editor.menu_keys_before);
  return false;
}

const TextDocument* editor_document() { return editor.document.get(); }

const std::string& editor_title() { return editor.title; }

void editor_reset() { editor = EditorState{}; }
