// HelpViewer: "./help.txt" shown a page at a time over the help background.
#pragma once

int help_viewer();
