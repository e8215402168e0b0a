#pragma once
// The six-port valve part of a VQ7Plus analysis method: manual injection
// through the per-pump (set when the instrument has no autosampler), the
// wash after a task's last injection, and the per-pump's flow.
#include "ZrDevicePlus/SubDevice/ZrMethod.h"

class ZrMethod_Valve6VQ7Plus : public ZrMethod {
public:
    void CopyFrom(ZrObj* source) override;
    ZrMethod_Valve6VQ7Plus* Copy() override { return new ZrMethod_Valve6VQ7Plus; }
    void ToTree(CKeyNode* tree) override;
    bool FromTree(CKeyNode* tree) override;
    bool IsEqual(ZrMethod* other) override;
    // The per-pump's flow, when it injects.
    std::string CheckRange() override;

    int m_bManual = 0;          // "bManual"
    int m_bWash = 0;            // "bWash"
    // "perPumpFlow", mL/min; at 0.5 a task's default 25 µL load in 3 s
    // exactly.
    double m_perPumpFlow = 0.5;
};
