#pragma once
#include "ZrTool/moxa/Zrmoxa.h"
#include "ZrTool/platform/ZrWinTypes.h"

// A serial port over the serial port library with a locked write-then-read
// exchange. The settings are public: owners set them before Init.
class ZrSerialPort {
public:
    ZrSerialPort() = default;
    ~ZrSerialPort();
    ZrSerialPort(const ZrSerialPort&) = delete;
    ZrSerialPort& operator=(const ZrSerialPort&) = delete;

    // Loads the library, opens and configures the port.
    bool Init();
    bool Close();
    // Writes the request and reads answerLength bytes, holding the lock for
    // the whole exchange. Bytes read, or -1 when the write failed.
    int Write_Read(unsigned char* request, int requestLength, unsigned char* answer,
                   int answerLength, bool log);
    // Reads length bytes within timeOut; a short read is retried up to three
    // times. With bLock the port's lock is held for the whole read. Bytes
    // read, 0 (locked read that got nothing) or -1.
    int Read(unsigned char* buffer, int length, bool bLock, bool log);
    void Flush(int function);
    void SetTimeOut(unsigned long ms) { timeOut = ms; }

    Zrmoxa moxa;
    DWORD timeOut = 2000;
    int port = 0;
    int baudRate = 115200;
    unsigned char dataBits = 8;
    unsigned char stopBits = 1;
    char parity = 'N';
    int slaveAddress = 1;
    bool isOpen = false;
    CRITICAL_SECTION lock;
};
