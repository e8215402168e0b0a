/*
 * Asks the kernel once per thread and keeps the id thread-local.
 */
#include "ZrTool/platform/ZrThread.h"

#include <sys/syscall.h>
#include <unistd.h>

DWORD GetCurrentThreadId()
{
    thread_local const DWORD id = static_cast<DWORD>(::syscall(SYS_gettid));
    return id;
}
