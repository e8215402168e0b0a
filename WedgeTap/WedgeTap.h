#pragma once
// Barcode hook: reads a barcode scanner that types like a keyboard from its
// input device and reports each scanned code (the keys up to Enter).
//
// The device is the setting "Device" in section "WedgeTap" of the file
// "WedgeTap.ini" in the application folder ($ORVEL_APP_DIR, else the folder
// of this library), e.g. /dev/input/by-id/usb-...-event-kbd. The device
// delivers Linux input events; while the hook runs it is grabbed, so its
// keys reach no other program.
#include <string>

#define WEDGETAP_API extern "C" __attribute__((visibility("default")))

// Callback of each scanned code; called on the hook's own thread.
using WedgeTapNotify = void (*)(std::string);

// Opens the device and starts reading. 0 when running, -1 when the setting
// is missing or the device cannot be opened.
WEDGETAP_API int HookStart();
// Stops reading and closes the device. 0.
WEDGETAP_API int HookStop();
// The function that receives the scanned codes (null: none).
WEDGETAP_API void SetNotifyCallBack(WedgeTapNotify notify);
