#pragma once
// One compound's quantitation and identification settings. The fields are
// named after the columns the calibration store keeps them under.
#include <string>

class QuantitativeInfo {
public:
    QuantitativeInfo() = default;
    QuantitativeInfo(const QuantitativeInfo& other) = default;
    QuantitativeInfo& operator=(const QuantitativeInfo& other) = default;

    void SetValue(const QuantitativeInfo& other) { *this = other; }

    // Captions of the settings (UTF-8); "" for a number without caption.
    std::string GetMethodStr() const;
    std::string GetResponseStr() const;
    std::string GetFitStr() const;
    std::string GetOriginStr() const;
    std::string GetWeightStr() const;
    std::string GetUnit() const;

    int QuantifyType = 1;          // IC_Tool::GetMapQmt
    int ResponseBase = 0;          // IC_Tool::GetMapRB
    int CarlibrateCount = 5;       // calibration points
    int CurveFitType = 0;          // IC_Tool::GetMapCFT
    int Origin = 0;                // IC_Tool::GetMapOP
    int WeightMethod = 0;          // IC_Tool::GetMapCWM
    bool BEraseEmpty = false;      // background subtraction
    std::wstring Unit = L"mg/L";   // concentration unit
    int QualitativeType = 0;       // 0 relative window, otherwise absolute band
    double WindowValue = 5.0;      // per cent of the expected retention time
    double BandValue = 0.01;       // minutes
};
