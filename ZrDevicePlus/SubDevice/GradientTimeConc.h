#pragma once
// One timed entry of a multi-channel pump gradient, with the percentages of
// up to four solvent channels and its JSON form. Kept for the pump models.
#include <rapidjson/document.h>

enum HPG_LPG : int {
    HPG_LPG_A = 1,
    HPG_LPG_B = 2,
    HPG_LPG_C = 4,
    HPG_LPG_D = 8,
};

class GradientTimeConc {
public:
    void SetValue(HPG_LPG channel, double percent);
    double GetValue(HPG_LPG channel) const;
    // Clears the channels after the given one, then gives it what is
    // missing to 100.
    void SetValue100(HPG_LPG channel);
    double Sum() const { return B + A + C + D; }
    // Every member but Channels, to 8 digits.
    bool IsEqual(const GradientTimeConc& other) const;

    void FormatJson(rapidjson::Value& object, rapidjson::MemoryPoolAllocator<>& allocator) const;
    // Missing members read 0; the reals carry float precision.
    void CreateFromJson(const rapidjson::Value& object);

    int Sel = 1;
    double Time = 0;
    double Conc = 0;
    double A = 0;
    double B = 0;
    double C = 0;
    double D = 0;
    int Channels = 4;
};
