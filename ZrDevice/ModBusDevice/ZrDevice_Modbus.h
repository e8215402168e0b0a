#pragma once
// An instrument on a serial line spoken to as a Modbus slave: connecting,
// port search and typed register access. Base of the ASK3 autosampler and
// the VQ1 unit.
#include <string>

#include "ZrBase/ZrDeviceObj.h"
#include "ZrTool/ZrTool/VerifyTool.h"
#include "ZrTool/moxa/Modbus_Tool.h"

class ZrDevice_Modbus : public ZrDeviceObj {
public:
    ZrDevice_Modbus();
    // The master closes a port that is still open; it owns the checker.
    ~ZrDevice_Modbus() override;
    // One object stands for one physical connection.
    ZrDevice_Modbus(const ZrDevice_Modbus&) = delete;
    ZrDevice_Modbus& operator=(const ZrDevice_Modbus&) = delete;

    // 1 the instrument answered, 0 the port opened but no answer (the port
    // is closed again), -1 the port could not be opened.
    int ConnComm(int port, int slave, unsigned long baud, unsigned char byteSize,
                 unsigned char stopBits, char parity);
    // Tries the machine's ports from the last listed to the first: 1 or -1.
    int AutoConn();
    bool CloseComm();

    // Asks the instrument for a known register; false in this class.
    virtual bool CheckConn();
    // A new CRC-16/Modbus checker, handed to the master (which owns it).
    virtual VerifyTool* CreateVerifyTool();
    // Length of an RTU read answer for n registers.
    virtual int GetReadReturnCount(int n);

    void SetTimeOut(unsigned long ms);
    bool IsConnected() const { return m_bConn; }
    // The serial line, for the reader thread of the ASK3 controller.
    Modbus_Tool& GetModbus() { return m_modbus; }

    static int GetValue(unsigned char hi, unsigned char lo);
    // The float whose bytes are a (least significant) to d (most).
    static float GetValue_Float(int a, int b, int c, int d);

protected:
    bool SetInt(int reg, int value);
    bool SetInts(int reg, int count, unsigned short* values);
    bool SetBit(int reg, int on);
    // Tenths: x × 10.
    bool SetFloat(int reg, float x);
    // One register (function 06) that holds value × scale, sent as the
    // nearest whole number; a value it cannot hold (0 to 65535 steps) is
    // refused unsent, logged with the range.
    bool SetWord(int reg, double value, int scale = 1);
    bool GetInt(int reg, int& out);
    bool GetInt_04(int reg, int& out, bool log);
    bool GetInts_04(int reg, int count, unsigned char* frame);
    bool GetFloat(int reg, float& out);
    bool GetStr_03(int reg, std::string& out);

    // Owned by the master: it deletes the previous checker when handed a new one.
    VerifyTool* m_pVerify = nullptr;
    Modbus_Tool m_modbus;
    bool m_bConn = false;

private:
    virtual int GetReadReturnCountAscii(int n);
    bool GetAsci_03(int reg, int count, unsigned char* dst);
    bool SetAsci_03(int reg, unsigned char* data);
};
