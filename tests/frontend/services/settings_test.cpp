// The settings table: what start-up, the two resets, the files and the
// settings menu read from it has to hold together for every row.
#include "Settings.h"
#include "Session.h"

#include <gtest/gtest.h>
#include <strings.h>

#include <set>
#include <string>

namespace {

TEST(SettingsTable, EveryRowHoldsTogether) {
  std::set<std::string> labels;
  int menu_rows = 0;
  for (int k = 0; k < SETTING_ROW_COUNT; ++k) {
    const SettingRow& row = SETTING_ROWS[k];
    SCOPED_TRACE(row.key ? row.key : row.label ? row.label : "run-time field");
    EXPECT_LE(row.min, row.max);
    EXPECT_GE(row.start, row.min);
    EXPECT_LE(row.start, row.max);
    for (int32_t reset : {row.on_reset, row.on_joystick_reset}) {
      if (reset == SETTING_KEPT) continue;
      EXPECT_TRUE(reset >= row.min && reset <= row.max) << reset;
    }
    EXPECT_EQ(row.files != 0, row.key != nullptr) << "a key names the setting in a file, and only then";
    if (row.owner == SettingOwner::Game) {
      EXPECT_NE(row.files & SETTINGS_FILE, 0) << "a game's setting is in its file";
    }
    for (int other = 0; other < k; ++other) {
      EXPECT_NE(row.field, SETTING_ROWS[other].field) << "one row a field";
      if (!row.key || !SETTING_ROWS[other].key) continue;
      EXPECT_NE(strcasecmp(row.key, SETTING_ROWS[other].key), 0);
    }
    if (!row.label) continue;
    ++menu_rows;
    EXPECT_TRUE(labels.insert(row.label).second) << "label twice";
    EXPECT_NE(row.step, SettingStep::None);
    EXPECT_NE(row.shown, SettingShown::None);
    EXPECT_GT(row.width, 0);
  }
  EXPECT_GT(menu_rows, 0);
}

TEST(SettingsTable, ResetsChangeOnlyWhatTheirColumnGives) {
  settings_set_startup_values();
  for (int k = 0; k < SETTING_ROW_COUNT; ++k) session().settings.*SETTING_ROWS[k].field = 7;
  settings_apply_reset(&SettingRow::on_joystick_reset);
  EXPECT_EQ(session().settings.auto_fire_period, 10);
  EXPECT_EQ(session().settings.active_joystick, 0);
  EXPECT_EQ(session().settings.cpu_clock_mhz, 7) << "kept";
  settings_apply_reset(&SettingRow::on_reset);
  EXPECT_EQ(session().settings.auto_fire_period, 6);
  EXPECT_EQ(session().settings.cpu_clock_mhz, 200);
  EXPECT_EQ(session().settings.skip_frames, 7) << "kept";
  EXPECT_EQ(session().settings.active_joystick, 0) << "kept from the joystick reset";
  settings_set_startup_values();
}

}  // namespace
