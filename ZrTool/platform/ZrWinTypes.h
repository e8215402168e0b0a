#pragma once
// The few Windows scalar types and constants the system's interfaces keep.
#include <cstdint>
#include <mutex>

using BOOL = int;
using BOOLEAN = unsigned char;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using UINT = unsigned int;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using __int64 = std::int64_t;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

// Opaque handles: a window handle is an id in the process-wide table of
// live receivers; HANDLE names events and timers of the platform layer.
typedef struct HWND__* HWND;
using HANDLE = void*;
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)))

constexpr UINT WM_USER = 0x0400;

// Critical sections are re-entrant.
using CRITICAL_SECTION = std::recursive_mutex;
