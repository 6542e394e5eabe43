#include "HelpViewer.h"

// Placeholder until the help viewer lands.
int help_viewer() { return 1; }
