#pragma once
// The running program's own folder, where a program that keeps files of its
// own keeps them (the application folder holds the shared libraries).
#include <string>

// The folder of the running program's file, or $ORVEL_APP_DIR when that is
// set. No trailing '/'.
std::string ZrProgramFolder();
