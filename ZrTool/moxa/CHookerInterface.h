#pragma once
#include <string>

// Binds the barcode hook library (libWedgeTap.so, from the application
// folder or the library search path) that
// reads a keyboard-wedge scanner and reports each scanned code.
class CHookerInterface {
public:
    using NotifyFunc = void (*)(std::string);

    CHookerInterface() = default;
    CHookerInterface(const CHookerInterface&) = default;
    CHookerInterface& operator=(const CHookerInterface&) = default;
    // The owner calls HookerDeInit.
    ~CHookerInterface() = default;

    // Loads the library (once); -1 when it cannot be loaded.
    int HookerInit();
    int HookerStart();
    int HookerStop();
    // The function that receives each scanned code.
    int SetSerialNotifyFunc(NotifyFunc func);
    int HookerDeInit();

private:
    using SetNotifyFn = void (*)(NotifyFunc);
    using HookFn = int (*)();

    SetNotifyFn m_setNotifyCallBack = nullptr;
    void* m_handle = nullptr;
    HookFn m_hookStart = nullptr;
    HookFn m_hookStop = nullptr;
};
