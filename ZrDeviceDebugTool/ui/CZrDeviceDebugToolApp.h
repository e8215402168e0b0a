#pragma once
// The debug tool's application object.
class CZrDeviceDebugToolApp {
public:
    // Runs the main dialog modally; false ends the program.
    bool InitInstance();
};
