#pragma once
#include <string>

// Device path of a COM port number: key "COM<n>" of section "COM" in
// "comports.ini" of the application folder ($ORVEL_APP_DIR when set, else
// this library's folder); /dev/ttyS<n-1> when the file does not name it.
// "" for a number outside kMinPort..kMaxPort.
std::string ZrPortPath(int port);

constexpr int kMinPort = 1;
constexpr int kMaxPort = 255;
