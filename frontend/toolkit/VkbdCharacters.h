// What the virtual keyboard types: set (number mode x 2 + shift), row, column,
// then the entries of the X, Y, B and A buttons. Shared by the keyboard and by
// the tool that draws its skins, so the pictures always show what is typed.
//
// Codes below 32 besides 0 (nothing): 9 in every centre cell, 10, 14, 17 and
// 18 are the editor's editing codes; 23 to 27 the console's left difficulty,
// right difficulty, pause, select and reset switches.
#pragma once
#include <cstdint>

constexpr int VKBD_SETS = 4;
constexpr int VKBD_GRID = 3;
constexpr int VKBD_KEYS = 4;

inline constexpr int32_t VKBD_CHARACTERS[VKBD_SETS][VKBD_GRID][VKBD_GRID][VKBD_KEYS] = {
    // 0: letters
    {{{',', 'a', 'b', 'c'}, {'.', 'd', 'e', 'f'}, {'!', 'g', 'h', 'i'}},
     {{'-', 'j', 'k', 'l'}, {9, 'm', ' ', 'n'}, {'|', 'o', 'p', 'q'}},
     {{'(', 'r', 's', 't'}, {':', 'u', 'v', 'w'}, {')', 'x', 'y', 'z'}}},
    // 1: shifted letters
    {{{'^', 'A', 'B', 'C'}, {'\\', 'D', 'E', 'F'}, {'*', 'G', 'H', 'I'}},
     {{'_', 'J', 'K', 'L'}, {9, 'M', ' ', 'N'}, {'"', 'O', 'P', 'Q'}},
     {{'=', 'R', 'S', 'T'}, {';', 'U', 'V', 'W'}, {'/', 'X', 'Y', 'Z'}}},
    // 2: numbers and the console switches
    {{{23, 0, 23, '1'}, {0, 0, 25, '2'}, {24, 0, 24, '3'}},
     {{14, 0, 0, '4'}, {9, 17, ' ', '5'}, {10, 0, 18, '6'}},
     {{27, 0, 0, '7'}, {26, 0, 0, '8'}, {0, 0, '0', '9'}}},
    // 3: shifted numbers: punctuation
    {{{',', '(', '.', ')'}, {'"', '<', '\'', '>'}, {'-', '[', '_', ']'}},
     {{'!', '{', '?', '}'}, {9, 0, ' ', 0}, {'+', '\\', '=', '/'}},
     {{':', '@', ';', '#'}, {'~', '$', '`', '%'}, {'*', '^', '|', '&'}}},
};
