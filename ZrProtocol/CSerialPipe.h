#pragma once
#include <string>

// A serial port of this library: opened by COM port number, raw 8-bit line,
// synchronous reads that end at the requested count, after 100 ms of silence
// between bytes, or after 500 ms plus 20 ms per requested byte.
class CSerialPipe {
public:
    CSerialPipe() = default;
    virtual ~CSerialPipe();
    CSerialPipe(const CSerialPipe&) = delete;
    CSerialPipe& operator=(const CSerialPipe&) = delete;

    virtual bool Open(int port, int baud, int byteSize, int stopBits, int parity);
    virtual bool IsOpen();
    virtual void Close();
    virtual void Send(unsigned char* data, int len, int& sent);
    virtual void Receive(unsigned char* buf, int len, int& got);
    virtual int GetReceiveQueueLength();

    static std::string GetBuffStr(const unsigned char* data, int len);
    // Baud rates the port accepts; any other gives 115200.
    static int CheckBaud(int baud);

protected:
    // Waits up to ms for bytes to read: 1 readable, 0 time-out, -1 the line
    // is closed or hung up.
    int WaitReadable(int ms);

    int m_fd = -1;
};
