/*
 * Writes an injection's row into the autosampler's method part and converts vial positions between
 * number and text. The longer overloads build on the shorter ones through virtual calls, so a
 * derived sampler that overrides the short form changes both.
 */
#include "ZrDevicePlus/SubDevice/ZrSubDevice_AS.h"

#include <cstdlib>

#include "ZrDevicePlus/SubDevice/ZrMethod.h"

namespace {
constexpr int kASKind = 20;
}

ZrSubDevice_AS::ZrSubDevice_AS()
{
    m_kindCode = kASKind;
    m_machineType = ZrMachineType_AS;
    m_typeStr = L"AS";
}

ZrSubDevice_AS::ZrSubDevice_AS(ZrDevice* device) : ZrSubDevice(device), m_value1(0), m_value2(0)
{
    m_kindCode = kASKind;
}

void ZrSubDevice_AS::CopyFrom(ZrObj* source)
{
    // The base part is copied first, whatever the source is; a null source, another type or the
    // object itself then leaves the two values alone.
    ZrSubDevice::CopyFrom(source);
    if (auto* other = dynamic_cast<ZrSubDevice_AS*>(source); other != nullptr && other != this) {
        m_value1 = other->m_value1;
        m_value2 = other->m_value2;
    }
}

ZrMethod_AS* ZrSubDevice_AS::GetMethod()
{
    return dynamic_cast<ZrMethod_AS*>(ZrSubDevice::GetMethod());
}

void ZrSubDevice_AS::AddRow(int vial, int index, int count, double volume, int wait, int channel)
{
    AddRow(vial, index, count, volume);
    // The method part is fetched again because the shorter overload reports nothing; without one,
    // both calls do nothing.
    if (ZrMethod_AS* method = GetMethod()) {
        method->waitTimes = wait;
        method->channel = channel;
    }
}

void ZrSubDevice_AS::AddRow(int vial, int index, int count, double volume)
{
    ZrMethod_AS* method = GetMethod();
    if (!method)
        return;
    method->vialPos = vial;
    method->injectIndex = index;
    method->injectCount = count;
    // The cast drops the fraction, so 25.9 is stored as 25.
    method->injectVol = static_cast<int>(volume);
}

bool ZrSubDevice_AS::GetVialString(ZrMethod_AS*, int vial, std::wstring& text)
{
    text = std::to_wstring(vial);
    return true;
}

bool ZrSubDevice_AS::GetVialNumber(ZrMethod_AS*, std::string text, int& vial)
{
    return GetVialNumber(std::move(text), vial);
}

bool ZrSubDevice_AS::GetVialNumber(std::string text, int& vial)
{
    // "12A" gives 12 and "A12" gives 0. The result is true in both cases, so it does not tell
    // whether a number was found.
    vial = std::atoi(text.c_str());
    return true;
}

std::string ZrSubDevice_AS::GetVialCString(ZrMethod_AS* method, int vial)
{
    std::wstring text;
    // The virtual call lets a derived sampler supply its own vial names; the wide text is then
    // narrowed.
    GetVialString(method, vial, text);
    return ZrTool::WideToString(text.c_str());
}
