#include "Korvaxeon.h"
int main() { return 0; }
