// The editor's document as plain code: word wrap and reflow, the edits at line
// ends, split and join, the selection with copy, cut and paste, the cursor
// moves, the line limits, and files read and written back byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FileIo.h"
#include "TestSupport.h"
#include "TextDocument.h"

namespace {

std::string repeat(int count, char c) { return std::string(size_t(count), c); }

// Nine letters of c.
std::string word(char c) { return repeat(9, c); }

// Words of nine letters, 'a' onwards, separated by single spaces.
std::string words(int count, char first = 'a') {
  std::string out;
  for (int i = 0; i < count; ++i) {
    if (i) out += ' ';
    out += word(char(first + i));
  }
  return out;
}

TextDocument loaded(const std::string& bytes) {
  TextDocument doc;
  text_load_bytes(doc, bytes.data(), bytes.size());
  return doc;
}

// The lines as stored, a soft line marked by '~' after its text.
std::vector<std::string> rows(const TextDocument& doc) {
  std::vector<std::string> out;
  for (int i = 0; i < doc.line_count(); ++i) {
    const TextLine& line = doc.line(i);
    out.emplace_back(line.bytes(), line.length);
    if (line.soft()) out.back() += '~';
  }
  return out;
}

std::string bytes(const test::Bytes& data) { return std::string(data.begin(), data.end()); }

// ---------------------------------------------------------------------------
// Word wrap of loaded lines.

TEST(TextWrap, LongLinesBreakAtTheLastWhitespaceAndSaveBackAsTheyWere) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"120 characters of words make three lines, two of them soft",
       words(12) + "!\r\n",
       {words(5) + "~", words(5, 'f') + "~", words(2, 'k') + "!"}},
      {"53 characters fit on one line", repeat(53, 'a') + "\r\n", {repeat(53, 'a')}},
      {"a space at column 53 is the break", repeat(53, 'a') + " b\r\n", {repeat(53, 'a') + "~", "b"}},
      {"a trailing space past column 52 leaves an empty last line",
       repeat(53, 'a') + " \r\n",
       {repeat(53, 'a') + "~", ""}},
      {"a word longer than a line is cut at column 53",
       repeat(60, 'a') + "\r\n",
       {repeat(53, 'a') + "~", repeat(7, 'a')}},
      {"a long word after a short one moves down first, then is cut",
       "ab " + repeat(60, 'c') + "\r\n",
       {"ab~", repeat(53, 'c') + "~", repeat(7, 'c')}},
      {"whitespace at column 0 is no break",
       " " + repeat(60, 'c') + "\r\n",
       {" " + repeat(52, 'c') + "~", repeat(8, 'c')}},
      {"a tab can be the break", repeat(50, 'a') + "\tbbbbb\r\n", {repeat(50, 'a') + "~", "bbbbb"}},
      {"of two spaces at the break, the second is the break",
       repeat(52, 'a') + "  b\r\n",
       {repeat(52, 'a') + " ~", "b"}},
      {"empty lines stay lines", "a\r\n\r\nb\r\n", {"a", "", "b"}},
  };
  for (const Case& c : cases) {
    TextDocument doc = loaded(c.file);
    EXPECT_EQ(rows(doc), c.rows) << c.what;
    EXPECT_EQ(text_serialize(doc), c.file) << c.what;
  }
}

// ---------------------------------------------------------------------------
// Edits and the reflow after them.

struct EditCase {
  const char* what;
  std::string file;
  TextPosition cursor;
  std::function<bool(TextDocument&, TextClipboard&)> edit;
  std::vector<std::string> rows;
  TextPosition after;
  bool changed = true;
};

void runEdits(const std::vector<EditCase>& cases) {
  for (const EditCase& c : cases) {
    TextDocument doc = loaded(c.file);
    TextClipboard clipboard;
    doc.cursor = c.cursor;
    EXPECT_EQ(c.edit(doc, clipboard), c.changed) << c.what;
    EXPECT_EQ(rows(doc), c.rows) << c.what;
    EXPECT_EQ(doc.cursor, c.after) << c.what << ": cursor at " << doc.cursor.line << "," << doc.cursor.column;
    EXPECT_EQ(doc.modified, c.changed) << c.what;
  }
}

bool insertX(TextDocument& doc, TextClipboard&) { return text_insert_char(doc, 'x'); }
bool backspace(TextDocument& doc, TextClipboard& clipboard) { return text_backspace(doc, clipboard); }
bool deleteChar(TextDocument& doc, TextClipboard& clipboard) { return text_delete(doc, clipboard); }

TEST(TextEdit, InsertingRewrapsTheParagraph) {
  const std::string full = words(5) + " " + repeat(3, 'z');  // 49 + 1 + 3 = 53 characters
  runEdits({
      {"a character in the middle", "abc\r\n", {0, 1}, insertX, {"axbc"}, {0, 2}},
      {"a full line pushes its last word down",
       full + "\r\n",
       {0, 0},
       insertX,
       {"x" + words(5) + "~", "zzz"},
       {0, 1}},
      {"the 54th letter of a word goes to the next line with the cursor",
       repeat(53, 'a') + "\r\n",
       {0, 53},
       insertX,
       {repeat(53, 'a') + "~", "x"},
       {1, 1}},
      {"a space after 53 letters puts the cursor on a new empty line",
       repeat(53, 'a') + "\r\n",
       {0, 53},
       [](TextDocument& doc, TextClipboard&) { return text_insert_char(doc, ' '); },
       {repeat(53, 'a') + "~", ""},
       {1, 0}},
      {"beyond the end of the line, spaces fill the gap", "ab\r\n", {0, 5}, insertX, {"ab   x"}, {0, 6}},
      {"Latin-1 from two-byte UTF-8",
       "ab\r\n",
       {0, 2},
       [](TextDocument& doc, TextClipboard&) { return text_insert(doc, "\xC3\xA9\xC2\xA3"); },
       {"ab\xE9\xA3"},
       {0, 4}},
  });
}

TEST(TextEdit, BackspaceAndDeleteAtLineEnds) {
  const std::string para = words(5) + " " + words(2, 'f');  // soft-wrapped after the fifth word
  runEdits({
      {"backspace at column 0 joins to the previous line",
       "abc\r\ndef\r\n",
       {1, 0},
       backspace,
       {"abcdef"},
       {0, 3}},
      {"backspace at the start of the document does nothing",
       "abc\r\n",
       {0, 0},
       backspace,
       {"abc"},
       {0, 0},
       false},
      {"backspace after a soft break removes the space it stands for",
       para + "\r\n",
       {1, 0},
       backspace,
       {words(4) + "~", word('e') + word('f') + " " + word('g')},
       {1, 9}},
      {"backspace after a cut word removes its last letter",
       repeat(60, 'a') + "\r\n",
       {1, 0},
       backspace,
       {repeat(53, 'a') + "~", repeat(6, 'a')},
       {0, 52}},
      {"backspace beyond the end of a line only moves left",
       "ab\r\n",
       {0, 5},
       backspace,
       {"ab"},
       {0, 4},
       false},
      {"delete at the end of a line joins the next one",
       "abc\r\ndef\r\n",
       {0, 3},
       deleteChar,
       {"abcdef"},
       {0, 3}},
      {"delete beyond the end of a line joins too", "ab\r\ncd\r\n", {0, 9}, deleteChar, {"abcd"}, {0, 2}},
      {"delete at the end of a soft line removes the space",
       para + "\r\n",
       {0, 49},
       deleteChar,
       {words(4) + "~", word('e') + word('f') + " " + word('g')},
       {1, 9}},
      {"delete at the start of a cut word's rest keeps the cursor on that line",
       repeat(60, 'a') + "\r\n",
       {1, 0},
       deleteChar,
       {repeat(53, 'a') + "~", repeat(6, 'a')},
       {1, 0}},
      {"delete at the end of the document does nothing",
       "abc\r\n",
       {0, 3},
       deleteChar,
       {"abc"},
       {0, 3},
       false},
      {"a shorter word moves up to the line before",
       words(5) + " zzzz\r\n",
       {1, 0},
       deleteChar,
       {words(5) + " zzz"},
       {0, 50}},
  });
}

TEST(TextEdit, AnEditUndoneLeavesTheBytesOfTheParagraph) {
  const std::string files[] = {
      words(5) + "\t" + words(5) + "\r\n",                // a tab at the break
      repeat(130, 'a') + "\n",                            // cut words
      words(4) + " " + repeat(70, 'b') + " " + words(3),  // both, and no final line end
  };
  for (const std::string& file : files) {
    const TextDocument original = loaded(file);
    for (int line = 0; line < original.line_count(); ++line)
      for (int column : {0, 2, original.length(line)}) {
        TextDocument doc = loaded(file);
        TextClipboard clipboard;
        doc.cursor = {line, column};
        ASSERT_TRUE(text_insert_char(doc, 'x'));
        ASSERT_TRUE(text_backspace(doc, clipboard));
        EXPECT_EQ(text_serialize(doc), file) << "at " << line << "," << column;
        EXPECT_EQ(rows(doc), rows(original)) << "at " << line << "," << column;
      }
  }
}

TEST(TextEdit, SplitAndJoinAgain) {
  TextDocument doc = loaded("hello world\r\n");
  TextClipboard clipboard;
  doc.cursor = {0, 5};
  ASSERT_TRUE(text_new_line(doc));
  EXPECT_EQ(rows(doc), (std::vector<std::string>{"hello", " world"}));
  EXPECT_EQ(doc.cursor, (TextPosition{1, 0}));
  ASSERT_TRUE(text_backspace(doc, clipboard));
  EXPECT_EQ(rows(doc), (std::vector<std::string>{"hello world"}));
  EXPECT_EQ(doc.cursor, (TextPosition{0, 5}));
  EXPECT_EQ(text_serialize(doc), "hello world\r\n");

  // Splitting a wrapped paragraph leaves two paragraphs, each wrapped alone.
  doc = loaded(words(7) + "\r\n");
  doc.cursor = {0, 10};
  ASSERT_TRUE(text_new_line(doc));
  EXPECT_EQ(rows(doc), (std::vector<std::string>{word('a') + " ", words(5, 'b') + "~", word('g')}));
  EXPECT_EQ(doc.cursor, (TextPosition{1, 0}));

  // An emptied line keeps its place; the cursor goes to its start.
  doc = loaded("abc\r\ndef\r\n");
  doc.cursor = {1, 2};
  ASSERT_TRUE(text_empty_line(doc));
  EXPECT_EQ(rows(doc), (std::vector<std::string>{"abc", ""}));
  EXPECT_EQ(doc.cursor, (TextPosition{1, 0}));
}

TEST(TextEdit, ReflowJoinsAParagraphLeftUnwrappedAndKeepsTheCursor) {
  // Three short soft lines, as if cut by an earlier, narrower wrap.
  TextDocument parts = loaded("aaa\r\nbbb\r\nccc\r\n");
  parts.lines[0]->set_soft(' ');
  parts.lines[1]->set_soft(' ');
  parts.cursor = {2, 1};
  editor_reflow(parts);
  EXPECT_EQ(rows(parts), (std::vector<std::string>{"aaa bbb ccc"}));
  EXPECT_EQ(parts.cursor, (TextPosition{0, 9}));
  EXPECT_FALSE(parts.modified);  // the text is the same
  // A cursor beyond the end of its line stays as far beyond it.
  parts.cursor = {0, 20};
  editor_reflow(parts);
  EXPECT_EQ(parts.cursor, (TextPosition{0, 20}));
}

// ---------------------------------------------------------------------------
// Selection, copy, cut and paste.

// The selection switched on at `from` with the cursor moved to `to`.
void select(TextDocument& doc, TextPosition from, TextPosition to) {
  doc.selecting = true;
  doc.anchor = from;
  doc.cursor = to;
  doc.selection_start = from < to ? from : to;
  doc.selection_end = from < to ? to : from;
}

TEST(TextClipboardTest, SelectionFollowsTheCursorBothWays) {
  TextDocument doc = loaded("abcdef\r\n");
  doc.cursor = {0, 3};
  text_toggle_selection(doc);
  text_move_right(doc);
  text_move_right(doc);
  EXPECT_EQ(doc.selection_start, (TextPosition{0, 3}));
  EXPECT_EQ(doc.selection_end, (TextPosition{0, 5}));
  text_line_start(doc);  // past the anchor: the anchor becomes the end
  EXPECT_EQ(doc.selection_start, (TextPosition{0, 0}));
  EXPECT_EQ(doc.selection_end, (TextPosition{0, 3}));
  EXPECT_TRUE(text_selected(doc, 0, 0));
  EXPECT_TRUE(text_selected(doc, 0, 2));
  EXPECT_FALSE(text_selected(doc, 0, 3));
  TextClipboard clipboard;
  ASSERT_TRUE(text_copy(doc, clipboard));
  EXPECT_EQ(clipboard.pieces, (std::vector<std::string>{"abc"}));
  EXPECT_FALSE(doc.selecting);
}

TEST(TextClipboardTest, CopyCutAndPasteAcrossLines) {
  struct Case {
    const char* what;
    std::string file;
    TextPosition from, to;
    std::vector<std::string> pieces;
    std::vector<std::string> rowsAfterCut;
  };
  const std::string para = words(5) + " " + words(2, 'f');
  const Case cases[] = {
      {"within a line", "abcdef\r\n", {0, 1}, {0, 4}, {"bcd"}, {"aef"}},
      {"across two hard lines", "abc\r\ndef\r\n", {0, 1}, {1, 2}, {"bc", "de"}, {"af"}},
      {"a whole middle line", "abc\r\ndef\r\nghi\r\n", {0, 3}, {2, 0}, {"", "def", ""}, {"abcghi"}},
      {"across a soft break, kept as its space",
       para + "\r\n",
       {0, 40},
       {1, 4},
       {word('e') + " " + repeat(4, 'f')},
       {words(4) + " fffff~", word('g')}},
      {"backwards from the cursor to the anchor", "abcdef\r\n", {0, 5}, {0, 2}, {"cde"}, {"abf"}},
  };
  for (const Case& c : cases) {
    TextDocument doc = loaded(c.file);
    TextClipboard clipboard;
    select(doc, c.from, c.to);
    ASSERT_TRUE(text_cut(doc, clipboard)) << c.what;
    EXPECT_EQ(clipboard.pieces, c.pieces) << c.what;
    EXPECT_EQ(rows(doc), c.rowsAfterCut) << c.what;
    EXPECT_EQ(doc.cursor, c.from < c.to ? c.from : c.to) << c.what;
    // Pasting where the cut was gives the text back byte for byte.
    ASSERT_TRUE(text_paste(doc, clipboard)) << c.what;
    EXPECT_EQ(text_serialize(doc), c.file) << c.what;
  }
}

TEST(TextClipboardTest, EmptySelectionsAndPastingRules) {
  TextDocument doc = loaded("abc\r\n");
  TextClipboard clipboard;
  clipboard.pieces = {"old"};
  doc.cursor = {0, 1};
  text_toggle_selection(doc);
  EXPECT_FALSE(text_copy(doc, clipboard));  // nothing selected yet
  EXPECT_EQ(clipboard.pieces, (std::vector<std::string>{"old"}));
  EXPECT_FALSE(text_paste(doc, clipboard));  // not while selecting
  text_toggle_selection(doc);
  ASSERT_TRUE(text_paste(doc, clipboard));
  EXPECT_EQ(rows(doc), (std::vector<std::string>{"aoldbc"}));
  EXPECT_EQ(doc.cursor, (TextPosition{0, 4}));

  // Pasting several pieces makes new lines; the rest of the line follows the last.
  clipboard.pieces = {"1", "22", "3"};
  doc = loaded("ab\r\n");
  doc.cursor = {0, 1};
  ASSERT_TRUE(text_paste(doc, clipboard));
  EXPECT_EQ(rows(doc), (std::vector<std::string>{"a1", "22", "3b"}));
  EXPECT_EQ(doc.cursor, (TextPosition{2, 1}));

  // Backspace and delete cut a selection.
  for (bool useDelete : {false, true}) {
    doc = loaded("abcdef\r\n");
    select(doc, {0, 1}, {0, 3});
    ASSERT_TRUE(useDelete ? text_delete(doc, clipboard) : text_backspace(doc, clipboard));
    EXPECT_EQ(rows(doc), (std::vector<std::string>{"adef"}));
    EXPECT_EQ(clipboard.pieces, (std::vector<std::string>{"bc"}));
  }
}

// ---------------------------------------------------------------------------
// Cursor movement and the view.

TEST(TextMove, CursorMovesAcrossLinesAndWords) {
  struct Case {
    const char* what;
    TextPosition from;
    void (*move)(TextDocument&);
    TextPosition to;
  };
  // "one two" / "" / "three four", the last line a hard one.
  const Case cases[] = {
      {"left at column 0 goes to the end of the line above", {2, 0}, text_move_left, {1, 0}},
      {"right at the end goes to the start of the next line", {0, 7}, text_move_right, {1, 0}},
      {"right on the last line goes past its text", {2, 10}, text_move_right, {2, 11}},
      {"right stops at the last column", {2, TEXT_MAX_COLUMN}, text_move_right, {2, TEXT_MAX_COLUMN}},
      {"next word within a line", {0, 1}, text_word_right, {0, 4}},
      {"next word across an empty line", {0, 5}, text_word_right, {2, 0}},
      {"next word at the end goes to the end", {2, 7}, text_word_right, {2, 10}},
      {"previous word across lines", {2, 0}, text_word_left, {0, 4}},
      {"previous word from inside a word", {2, 8}, text_word_left, {2, 6}},
      {"previous word at the start stays", {0, 0}, text_word_left, {0, 0}},
      {"down keeps the column where the line allows", {0, 5}, text_move_down, {1, 0}},
      {"end of line", {2, 2}, text_line_end, {2, 10}},
      {"start of the document", {2, 2}, text_document_start, {0, 0}},
      {"last line", {0, 3}, text_last_line, {2, 0}},
  };
  for (const Case& c : cases) {
    TextDocument doc = loaded("one two\r\n\r\nthree four\r\n");
    doc.cursor = c.from;
    doc.wanted_column = c.from.column;
    c.move(doc);
    EXPECT_EQ(doc.cursor, c.to) << c.what << ": at " << doc.cursor.line << "," << doc.cursor.column;
  }
}

TEST(TextMove, VerticalMovesRememberTheColumnAndPagesClamp) {
  TextDocument doc = loaded("abcdefgh\r\nab\r\nabcdefgh\r\n");
  doc.cursor = {0, 6};
  text_move_right(doc);  // column 7 is remembered
  text_move_down(doc);
  EXPECT_EQ(doc.cursor, (TextPosition{1, 2}));
  text_move_down(doc);
  EXPECT_EQ(doc.cursor, (TextPosition{2, 7}));

  std::string many;
  for (int i = 0; i < 30; ++i) many += "line\r\n";
  doc = loaded(many);
  doc.cursor = {3, 2};
  text_page(doc, +1);  // a page is the 22 rows between the title and the hints
  EXPECT_EQ(doc.cursor, (TextPosition{25, 2}));
  text_page(doc, +1);
  EXPECT_EQ(doc.cursor, (TextPosition{29, 2}));
  text_page(doc, -1);
  text_page(doc, -1);
  EXPECT_EQ(doc.cursor, (TextPosition{0, 2}));
}

TEST(TextMove, ViewFollowsTheCursorJustFarEnough) {
  struct Case {
    int top, left;
    TextPosition cursor;
    int wantTop, wantLeft;
  };
  const Case cases[] = {
      {0, 0, {21, 0}, 0, 0},    {0, 0, {22, 0}, 1, 0},   {10, 0, {5, 0}, 5, 0},
      {0, 0, {0, 52}, 0, 0},    {0, 0, {0, 53}, 0, 1},   {0, 0, {0, 100}, 0, 48},
      {48, 48, {0, 47}, 0, 30}, {48, 20, {0, 10}, 0, 0}, {0, 0, {40, 3000}, 8, TEXT_MAX_COLUMN - 52},
  };
  std::string lines;
  for (int i = 0; i < 30; ++i) lines += "x\r\n";
  for (const Case& c : cases) {
    TextDocument doc = loaded(lines);
    doc.top = c.top;
    doc.left = c.left;
    doc.cursor = c.cursor;
    text_keep_in_view(doc);
    EXPECT_EQ(doc.top, c.wantTop) << c.cursor.line << "," << c.cursor.column;
    EXPECT_EQ(doc.left, c.wantLeft) << c.cursor.line << "," << c.cursor.column;
  }
}

// ---------------------------------------------------------------------------
// The limits.

TEST(TextLimits, FiftyThousandLinesAreTheMost) {
  std::string file;
  for (int i = 0; i < 60000; ++i) file += "x\r\n";
  TextDocument doc = loaded(file);
  ASSERT_EQ(doc.line_count(), TEXT_MAX_LINES);

  doc.cursor = {100, 1};
  EXPECT_FALSE(text_new_line(doc));
  EXPECT_EQ(doc.line_count(), TEXT_MAX_LINES);
  TextClipboard clipboard;
  clipboard.pieces = {"a", "b"};
  EXPECT_FALSE(text_paste(doc, clipboard));

  // Typing that still fits on the line is taken; typing that would need a
  // new line is ignored and leaves the line as it was.
  doc.cursor = {100, 1};
  doc.modified = false;
  std::string typed(52, 'y');
  EXPECT_TRUE(text_insert(doc, typed));
  EXPECT_EQ(doc.length(100), 53);
  EXPECT_FALSE(text_insert_char(doc, 'z'));
  EXPECT_EQ(doc.length(100), 53);
  EXPECT_EQ(doc.line_count(), TEXT_MAX_LINES);
  EXPECT_EQ(doc.cursor, (TextPosition{100, 53}));

  // Joining two lines frees one.
  doc.cursor = {200, 0};
  EXPECT_TRUE(text_backspace(doc, clipboard));
  EXPECT_EQ(doc.line_count(), TEXT_MAX_LINES - 1);
  EXPECT_TRUE(text_new_line(doc));
}

TEST(TextLimits, HugeLinesLoadWrappedAndCutAtTheLineLimit) {
  // One line of 200 000 letters: cut words, kept whole, written back unchanged.
  std::string file = repeat(200000, 'q') + "\n";
  TextDocument doc = loaded(file);
  EXPECT_EQ(doc.line_count(), (200000 + 52) / 53);
  EXPECT_EQ(text_serialize(doc), file);

  // A line longer than 50 000 lines can hold keeps what fits.
  doc = loaded(repeat(3000000, 'q'));
  EXPECT_EQ(doc.line_count(), TEXT_MAX_LINES);
  EXPECT_FALSE(doc.line(TEXT_MAX_LINES - 1).soft());
  EXPECT_EQ(text_serialize(doc), repeat(TEXT_MAX_LINES * 53, 'q'));
}

TEST(TextLimits, TheCursorStopsAtTheLastColumnAndLinesAtTheirSize) {
  TextDocument doc = loaded("");
  for (int i = 0; i < 3000; ++i) text_move_right(doc);
  EXPECT_EQ(doc.cursor, (TextPosition{0, TEXT_MAX_COLUMN}));
  ASSERT_TRUE(text_insert_char(doc, 'z'));
  // 2047 spaces and the letter, wrapped: the letter is the 2048th character.
  const std::string text = text_serialize(doc);
  EXPECT_EQ(text, repeat(TEXT_MAX_COLUMN, ' ') + "z\r\n");

  TextLine line;
  ASSERT_TRUE(line.assign(std::string(TEXT_LINE_MAX, 'a').data(), TEXT_LINE_MAX));
  EXPECT_FALSE(line.assign(std::string(TEXT_LINE_MAX + 1, 'b').data(), TEXT_LINE_MAX + 1));
  EXPECT_EQ(line.length, TEXT_LINE_MAX);
  EXPECT_EQ(line.bytes()[0], 'a');
}

// ---------------------------------------------------------------------------
// Files.

class TextFile : public ::testing::Test {
 protected:
  std::string path(const char* name) const { return dir.file(name); }
  test::TempDir dir;
};

TEST_F(TextFile, AnUnmodifiedSaveWritesTheSameBytes) {
  const std::string cases[] = {
      "tab\there\r\nand\tthere\r\n",
      "caf\xE9 cr\xE8me br\xFBl\xE9\xE9 \xA3\xFF\r\n",
      "lines\nending\nin line feeds\n",
      "mixed\r\nline\nends\r\n",
      "no final line end",
      "trailing empty lines\r\n\r\n\r\n",
      std::string("nul\0bytes\0\r\n", 12),
      "lone\rcarriage return\r\r\n",
      "control \x01\x1b\x7f bytes and \v \f\r\n",
      words(30) + "\r\n" + repeat(3000, 'w') + " end\r\n",
      words(5) + "\t" + words(5) + "\r\n",  // a tab at the break
  };
  for (const std::string& file : cases) {
    test::writeFile(path("t.txt"), test::Bytes(file.begin(), file.end()));
    TextDocument doc;
    ASSERT_TRUE(text_load(doc, path("t.txt")));
    EXPECT_EQ(doc.name, path("t.txt"));
    EXPECT_FALSE(doc.modified);
    EXPECT_EQ(text_save(doc), TextSaveResult::Written);
    EXPECT_EQ(bytes(test::readFile(path("t.txt"))), file);
    EXPECT_EQ(test::folderNames(dir.path()), std::vector<std::string>{"t.txt"}) << "no temporary is left";
  }
}

TEST_F(TextFile, NewLinesEndLikeTheFileAndANewFileUsesCarriageReturnLineFeed) {
  test::writeFile(path("lf.txt"), test::Bytes{'a', 'b', '\n'});
  TextDocument doc;
  ASSERT_TRUE(text_load(doc, path("lf.txt")));
  doc.cursor = {0, 1};
  text_new_line(doc);
  EXPECT_EQ(text_serialize(doc), "a\nb\n");

  EXPECT_FALSE(text_load(doc, path("new.txt")));  // missing: an empty document under its name
  EXPECT_EQ(doc.name, path("new.txt"));
  EXPECT_EQ(rows(doc), (std::vector<std::string>{""}));
  text_insert(doc, "one");
  text_new_line(doc);
  text_insert(doc, "two");
  EXPECT_EQ(text_save(doc), TextSaveResult::Written);
  EXPECT_EQ(bytes(test::readFile(path("new.txt"))), "one\r\ntwo\r\n");
  EXPECT_FALSE(doc.modified);
}

TEST_F(TextFile, AnEmptyDocumentRemovesTheFile) {
  test::writeFile(path("c.txt"), test::Bytes{'x', '\r', '\n'});
  TextDocument doc;
  ASSERT_TRUE(text_load(doc, path("c.txt")));
  TextClipboard clipboard;
  doc.cursor = {0, 1};
  ASSERT_TRUE(text_backspace(doc, clipboard));
  ASSERT_TRUE(text_is_empty(doc));
  EXPECT_EQ(text_save(doc), TextSaveResult::Removed);
  EXPECT_FALSE(std::filesystem::exists(path("c.txt")));
  EXPECT_EQ(text_save(doc), TextSaveResult::Removed);  // already gone

  // A folder of that name is not a file to remove.
  std::filesystem::create_directory(path("folder"));
  text_load(doc, path("folder"));
  EXPECT_EQ(text_save(doc), TextSaveResult::Failed);
  EXPECT_TRUE(std::filesystem::is_directory(path("folder")));
}

TEST_F(TextFile, AFailedSaveKeepsTheOldFileAndTheEdits) {
  test::writeFile(path("keep.txt"), test::Bytes{'o', 'l', 'd', '\n'});
  TextDocument doc;
  ASSERT_TRUE(text_load(doc, path("keep.txt")));
  text_insert(doc, "new ");
  // The copy cannot be written beside the file.
  FileIo::injectWriteFailure("/keep.txt", FileIo::FailureStage::Create);
  EXPECT_EQ(text_save(doc), TextSaveResult::Failed);
  FileIo::injectWriteFailure("", FileIo::FailureStage::None);
  EXPECT_EQ(bytes(test::readFile(path("keep.txt"))), "old\n");
  EXPECT_TRUE(doc.modified);
  EXPECT_EQ(rows(doc), (std::vector<std::string>{"new old"}));
}

TEST_F(TextFile, UnreadablePathsGiveAnEmptyDocument) {
  TextDocument doc;
  std::filesystem::create_directory(path("dir"));
  EXPECT_FALSE(text_load(doc, path("dir")));
  EXPECT_TRUE(text_is_empty(doc));
  EXPECT_FALSE(text_load(doc, path("no/such/folder/file.txt")));
  EXPECT_TRUE(text_is_empty(doc));
  EXPECT_EQ(text_save(doc), TextSaveResult::Removed);  // nothing there, nothing to do
}

}  // namespace
