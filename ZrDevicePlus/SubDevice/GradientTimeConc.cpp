/*
 * Keeps the percentages of up to four solvent channels for one gradient entry, tops them up to 100
 * and moves the entry to and from JSON. SetValue100 works through GetValue and SetValue, so the
 * three switches must know the same channel codes. FormatJson and CreateFromJson must agree on the
 * member names, because a name that is not found reads as 0.
 */
#include "ZrDevicePlus/SubDevice/GradientTimeConc.h"

#include "ZrTool/ZrTool/CDictHelper.h"
#include "ZrTool/ZrTool/ZrTool.h"

void GradientTimeConc::SetValue(HPG_LPG channel, double percent)
{
    switch (channel) {
    case HPG_LPG_A: A = percent; break;
    case HPG_LPG_B: B = percent; break;
    case HPG_LPG_C: C = percent; break;
    case HPG_LPG_D: D = percent; break;
    default: break;
    }
}

double GradientTimeConc::GetValue(HPG_LPG channel) const
{
    switch (channel) {
    case HPG_LPG_A: return A;
    case HPG_LPG_B: return B;
    case HPG_LPG_C: return C;
    case HPG_LPG_D: return D;
    default: return 0;
    }
}

void GradientTimeConc::SetValue100(HPG_LPG channel)
{
    switch (channel) {
    // The cases fall through on purpose: for channel B, C and D are cleared while A keeps its
    // value.
    case HPG_LPG_A: B = 0; [[fallthrough]];
    case HPG_LPG_B: C = 0; [[fallthrough]];
    case HPG_LPG_C: D = 0; break;
    case HPG_LPG_D: break;
    default: return;
    }
    const double sum = A + B + C + D;
    if (sum == 100)
        return;
    // With A = 30, B = 20 and channel B, the sum is 50 and B becomes 70.
    SetValue(channel, GetValue(channel) + (100 - sum));
}

bool GradientTimeConc::IsEqual(const GradientTimeConc& o) const
{
    auto same = [](double a, double b) { return ZrTool::IsDoubleEqual(a, b, 8); };
    return same(Time, o.Time) && same(Conc, o.Conc) && same(Sel, o.Sel) && same(A, o.A) &&
           same(B, o.B) && same(C, o.C) && same(D, o.D);
}

void GradientTimeConc::FormatJson(rapidjson::Value& object,
                                  rapidjson::MemoryPoolAllocator<>& allocator) const
{
    object.AddMember("Sel", Sel, allocator);
    object.AddMember("Time", Time, allocator);
    object.AddMember("Conc", Conc, allocator);
    object.AddMember("A", A, allocator);
    object.AddMember("B", B, allocator);
    object.AddMember("C", C, allocator);
    object.AddMember("D", D, allocator);
    object.AddMember("Channels", Channels, allocator);
}

void GradientTimeConc::CreateFromJson(const rapidjson::Value& object)
{
    CDictHelper* dict = CDictHelper::getInstance();
    Sel = dict->getIntValue_json(object, "Sel", 0);
    Time = dict->getFloatValue_json(object, "Time", 0);
    Conc = dict->getFloatValue_json(object, "Conc", 0);
    A = dict->getFloatValue_json(object, "A", 0);
    B = dict->getFloatValue_json(object, "B", 0);
    C = dict->getFloatValue_json(object, "C", 0);
    D = dict->getFloatValue_json(object, "D", 0);
    // Without the member, Channels becomes 0, not the 4 of a new entry.
    Channels = dict->getIntValue_json(object, "Channels", 0);
}
