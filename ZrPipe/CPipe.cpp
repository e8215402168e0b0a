/*
 * Implements what channels share: a settings copy skipped when nothing differs, a short polling
 * wait and a hexadecimal dump of bytes.
 */
#include "ZrPipe/CPipe.h"

#include "ZrPipe/CPipeConfig.h"
#include "ZrTool/platform/ZrTick.h"

#include <cstdio>

void CPipe::SetConfig(CPipeConfig* config)
{
    CPipeConfig* own = GetConfig();
    if (!own || !config || IsOpen())
        return;
    if (!own->IsEqual(*config))
        own->CopyFrom(*config);
}

bool CPipe::WaitForReceive(DWORD ms)
{
    // A channel without a descriptor to wait on: poll again soon.
    Sleep(ms < 1 ? ms : 1);
    return true;
}

std::string CPipe::GetBuffStr(unsigned char* data, int len)
{
    std::string text;
    if (!data || len <= 0)
        return text;
    text.reserve(static_cast<size_t>(len) * 2);
    // Room for two digits and the terminator; the bytes 10 and 255 give "0aff".
    char hex[3];
    for (int i = 0; i < len; ++i) {
        std::snprintf(hex, sizeof hex, "%02x", data[i]);
        text += hex;
    }
    return text;
}
