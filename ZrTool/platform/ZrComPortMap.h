#pragma once
// COM port numbers and serial device paths.
//
// The setting file "comports.ini" in the application folder maps a port
// number to a device (section "COM", key "COM<n>", value a device path such
// as /dev/ttyUSB0 or a pseudo-terminal). A port without an entry is
// /dev/ttyS<n-1>.
#include <string>

// The device path of COM port `port` (1 and up); "" for a port below 1.
std::string ZrComPortPath(int port);

// The COM port number of a device path; -1 when no port maps to it.
int ZrComPortNumber(const std::string& devicePath);
