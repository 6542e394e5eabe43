// SettingsMenu: every setting on a working copy, applied with SELECT and
// thrown away with Y.
#pragma once

int settings_menu();
void settings_menu_draw();
void settings_reset_with_message();
