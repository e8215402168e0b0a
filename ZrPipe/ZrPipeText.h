#pragma once
// Text conversions of the channel layer (system code page <-> wide).
#include "ZrTool/ZrTool/ZrTool.h"

#include <string>
#include <vector>

inline std::wstring ZrPipeWide(const std::string& text)
{
    std::vector<wchar_t> buf(text.size() + 1, L'\0');
    ZrTool::StringToWide(text.c_str(), buf.data(), buf.size());
    return std::wstring(buf.data());
}

inline std::string ZrPipeNarrow(const std::wstring& text)
{
    return ZrTool::WideToString(text.c_str());
}
