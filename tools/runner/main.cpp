/*
 * Passes the arguments and standard streams on and returns the exit code.
 */
#include <cstdio>

#include "Runner.h"

int main(int argc, char** argv) { return runner::runCommandLine(argc, argv, stdout, stderr); }
