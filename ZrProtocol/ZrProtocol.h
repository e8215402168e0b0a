#pragma once
#include "ZrProtocol/ZrProtocolApi.h"
#include "ZrProtocol/ZrSerialPipe.h"

// One instrument on one serial port: reads with function 04 and writes with
// function 06 to slave 1, scaled as the instrument's register map says.
class ZRPROTOCOL_API ZrProtocol : public ZrSerialPipe {
public:
    ZrProtocol();
    ~ZrProtocol() override;

    bool ReadVersion(tagZrDeviceVersion& data);
    bool ReadDetectorConst(double& value);
    bool ReadDetectorData(tagZrDetectorDatas& data);
    bool ReadTempDatas(tagZrTempDatas& data);
    bool ReadTempDatas_VQ5_Valve(tagZrVQ5ValveTempDatas& data);
    bool ReadTempDatas_VQ7CPlus(tagZrVQ7CPlusTempDatas& data);
    bool ReadSuppDatas(tagZrSuppDatas& data);
    bool ReadSuppEluentDatas_VQ5C(tagZrVQ5CSuppEluentDatas& data);

    bool WriteDetectorTemp(double value);
    bool WriteColTemo(double value);
    bool WriteDetectorConst(double value);
    bool WriteDetectorZero();
    bool WriteDetectorReset();
    bool WritePumpFlow(double value);
    bool WritePerPumpFlow_VQ7CPlus(double value);
    bool WritePerPumpFlowTime_VQ7CPlus(int value);
    bool WriteMultiPositionValve(int value);
    bool WriteMultiPositionValveReset();
    bool WriteSupp(int value);
    bool WriteEluentConcent(double value);
    bool WriteTempOpen(bool a, bool b);
    bool WritePumpOpen(bool on);
    bool WriteValveMode(int value);
    bool WriteSuppEluentOpen(bool a, bool b);
    bool WritePerPumpOpen_VQ7CPlus(bool on);
    bool WritePerPumpMode_VQ7CPlus(int value);

    static int GetValue(unsigned char high, unsigned char low);
    static float GetValue_float(int b0, int b1, int b2, int b3);

private:
    // Reads `count` registers from `start` into `regs` (one value each).
    bool ReadRegisters(int start, int count, std::vector<int>& regs);
    // Writes value × scale, to the nearest whole number, to a 16-bit
    // register; a value outside 0 to 65535 steps is refused unsent.
    bool WriteRegister(int address, double value, int scale = 1);
};
