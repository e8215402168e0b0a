#pragma once
// The VQ1 unit (pump, conductivity cell with thermostat, column oven and
// suppressor) driven directly over Modbus.
#include <cstdint>

#include "ZrDevice/ModBusDevice/ZrDevice_Modbus.h"

class ZrVQ1 : public ZrDevice_Modbus {
public:
    ZrVQ1() = default;

    // The process-wide instance (the name is spelled so).
    static ZrVQ1& GetInstince();

    bool SetPumpFlowRate(float flow);
    bool OpenPump();
    bool ClosePump();
    bool GetPumpState();
    bool SetZero();
    bool SetReSet();
    bool SetCCTemp(float temp);
    bool CloseCCTemp();
    bool GetCCState();
    bool SetTCCTemp(float temp);
    bool CloseTCCTemp();
    bool GetTemp();
    bool SetSuppElec(float current);
    bool CloseSuppElec();
    bool GetSuppState();
    bool GetVer();
    bool CheckConn() override;

    bool m_bPumpOn = false;
    float m_fFlow = 0;
    float m_fPump2 = 0;
    std::uint16_t m_nCC = 0;
    float m_fCC1 = 0;
    float m_fCC2 = 0;
    bool m_bSuppOn = false;
    float m_fSupp1 = 0;
    float m_fSupp2 = 0;
    int m_nTempBits = 0;
    float m_fTempValue = 0;
    float m_fCCTemp = 0;
    float m_fTCCTemp = 0;
};
