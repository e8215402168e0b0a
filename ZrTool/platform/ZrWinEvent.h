#pragma once
// Windows events: manual- and auto-reset, optionally named. A name is looked
// up in a process-wide table: creating an event under a name that is in use
// gives a new handle to the same event. An event lives while a handle to it
// is open or a thread waits on it.
#include "ZrTool/platform/ZrWinTypes.h"

constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
constexpr DWORD WAIT_TIMEOUT = 0x00000102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

// Null on failure. attrs is ignored.
HANDLE CreateEvent(void* attrs, BOOL manualReset, BOOL initialState, const char* name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
// Closes the handle; FALSE for a handle that is not open.
BOOL CloseHandle(HANDLE handle);

// WAIT_OBJECT_0 when signalled (an auto-reset event is then cleared, so one
// waiter wakes per SetEvent), WAIT_TIMEOUT, or WAIT_FAILED for a bad handle.
DWORD WaitForSingleObject(HANDLE handle, DWORD ms);
// waitAll FALSE: WAIT_OBJECT_0 + index of the first signalled handle.
// waitAll TRUE: WAIT_OBJECT_0 once all are signalled at the same time.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms);
