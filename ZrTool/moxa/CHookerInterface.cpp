/*
 * Loads the hook library at run time, looks up its entry points and forwards calls to them.
 * HookerInit has to come first: until it succeeds the function pointers are null and the other
 * methods call nothing. HookerDeInit stops a hook that HookerStop has not stopped, unloads the
 * library and returns the object to its initial state.
 */
#include "ZrTool/moxa/CHookerInterface.h"

#include <cstdio>
#include <dlfcn.h>

#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrTool/ZrTool/ZrTool.h"

int CHookerInterface::HookerInit()
{
    if (m_handle)
        return 0;
    // The program's folder first, then the library search path, as a
    // library loaded by name is found on Windows.
    const std::string local = ZrTool::GetApplicationPath() + "/libWedgeTap.so";
    // RTLD_NOW makes unresolved functions fail here rather than at a later call.
    m_handle = dlopen(local.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle)
        m_handle = dlopen("libWedgeTap.so", RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const char* reason = dlerror();
        ZRLOG_NOMODULE(NullType, ERROR) << "cannot load libWedgeTap.so: " << (reason ? reason : "");
        return -1;
    }
    // dlsym gives null for a missing entry point and the result is still 0, so the other methods
    // test their pointer before use.
    m_hookStart = reinterpret_cast<HookFn>(dlsym(m_handle, "HookStart"));
    m_hookStop = reinterpret_cast<HookFn>(dlsym(m_handle, "HookStop"));
    m_setNotifyCallBack = reinterpret_cast<SetNotifyFn>(dlsym(m_handle, "SetNotifyCallBack"));
    return 0;
}

int CHookerInterface::HookerStart()
{
    if (m_hookStart) {
        ZRLOG_NOMODULE(NullType, INFO) << "__start__hooker__\n";
        if (m_hookStart() != 0)
            ZRLOG_NOMODULE(NullType, ERROR) << "barcode hook did not start (WedgeTap.ini Device)";
    } else {
        ZRLOG_NOMODULE(NullType, ERROR) << "__start__hooker__ ERROR\n";
    }
    return 0;
}

int CHookerInterface::HookerStop()
{
    if (m_hookStop) {
        std::fputs("__Stop__Hooker__\n", stdout);
        m_hookStop();
        // Cleared so that HookerDeInit does not stop the hook a second time.
        m_hookStop = nullptr;
    }
    return 0;
}

int CHookerInterface::SetSerialNotifyFunc(NotifyFunc func)
{
    if (m_setNotifyCallBack) {
        std::fputs("__Set__Hooker_FUNC__\n", stdout);
        m_setNotifyCallBack(func);
    }
    return 0;
}

int CHookerInterface::HookerDeInit()
{
    if (m_handle) {
        // Must precede dlclose, after which the library's code may no longer be mapped.
        if (m_hookStop)
            m_hookStop();
        dlclose(m_handle);
    }
    m_handle = nullptr;
    m_hookStart = nullptr;
    m_hookStop = nullptr;
    m_setNotifyCallBack = nullptr;
    return 0;
}
