#include "SettingsMenu.h"

// Placeholder until the settings menu lands.
int settings_menu() { return 1; }
void settings_menu_draw() {}
void settings_reset_with_message() {}
