/*
 * Runs request and answer exchanges over one serial port. Init loads the library, opens the port
 * and applies the line settings, and has to come before any exchange. Write_Read takes the lock,
 * sends the request and collects the answer through Read; a caller that only listens calls Read
 * directly and chooses with bLock whether to lock.
 */
#include "ZrTool/moxa/ZrSerialPort.h"

#include <string>

#include "ZrTool/ZrTool/ZrLockBase.h"
#include "ZrTool/ZrTool/ZrLogDebug.h"
#include "ZrTool/platform/ZrTick.h"

#define SERIAL_LOG(severity) ZRLOG(ZrSerialPort, "ZrSerialPort", severity)
// The bytes of each exchange: debug logging only.
#define SERIAL_TRACE ZRLOG_DEBUG(ZrSerialPort, "ZrSerialPort")

namespace {

// Two digits per byte, high half first: 0x1F becomes "1f". A length of 0 or less gives empty text.
std::string Hex(const unsigned char* bytes, int length)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < length; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

} // namespace

ZrSerialPort::~ZrSerialPort()
{
    // Close looks up its function in the loaded library, so it has to run before Free.
    if (isOpen)
        moxa.Close();
    moxa.Free();
}

bool ZrSerialPort::Init()
{
    if (!moxa.Init(port))
        return false;
    if (!moxa.Open()) {
        SERIAL_LOG(WARNING) << "打开端口失败:" << port;
        return false;
    }
    // Set before the line settings are applied, so a port that opens but refuses its settings is
    // still closed by the destructor.
    isOpen = true;
    if (!moxa.IoCtl(baudRate, dataBits, stopBits, parity)) {
        SERIAL_LOG(WARNING) << "设置端口失败" << "boad:" << baudRate << "databit:"
                            << static_cast<char>(dataBits) << "stopbit:"
                            << static_cast<char>(stopBits) << "parity:" << parity;
        return false;
    }
    SERIAL_LOG(INFO) << "连接端口成功";
    moxa.Flush(2);
    return true;
}

bool ZrSerialPort::Close()
{
    return moxa.Close();
}

int ZrSerialPort::Write_Read(unsigned char* request, int requestLength, unsigned char* answer,
                             int answerLength, bool log)
{
    ZrCSLock guard(lock);
    if (log)
        SERIAL_TRACE << "Write: " << Hex(request, requestLength);
    if (!moxa.Write(reinterpret_cast<char*>(request), requestLength)) {
        if (log)
            SERIAL_LOG(WARNING) << "Write Error !"
                             << std::string(reinterpret_cast<const char*>(request),
                                            requestLength > 0 ? requestLength : 0);
        return -1;
    }
    // The lock is already held here, so Read is told not to take it.
    return Read(answer, answerLength, false, log);
}

int ZrSerialPort::Read(unsigned char* buffer, int length, bool bLock, bool log)
{
    // A locked read keeps the lock through its retries too, so that another
    // thread's exchange cannot take the rest of this answer.
    std::unique_lock<CRITICAL_SECTION> guard(lock, std::defer_lock);
    if (bLock)
        guard.lock();

    moxa.SetReadTimeOut(timeOut, 5);
    int n = moxa.Read(reinterpret_cast<char*>(buffer), length);
    if (n < 0) {
        if (log)
            SERIAL_LOG(WARNING) << "Read Error !";
        return -1;
    }
    // Only a locked read gives up at once on silence. An exchange goes on to the retries, which
    // gives a slow device more time.
    if (n == 0 && bLock) {
        if (log)
            SERIAL_TRACE << "Read Size0 ! ";
        return 0;
    }
    if (n < length) {
        // With length 8 and 3 bytes read, 5 remain; a retry that brings all 5 ends the loop. If
        // every read runs to the default time-out, four reads of 2000 ms and two pauses of 500 ms
        // take about 9 seconds, with the lock held throughout an exchange.
        int tries = 3;
        int remaining = length - n;
        for (;;) {
            if (log)
                SERIAL_TRACE << "Read Size：" << n << "继续Read 当前次数：" << tries;
            const int b = moxa.Read(reinterpret_cast<char*>(buffer + n), remaining);
            if (b < 0) {
                if (log)
                    SERIAL_LOG(WARNING) << "补救措施失败了 Read Error !";
                // Bytes already received are kept: the result is the partial count, not -1.
                break;
            }
            if (log)
                SERIAL_TRACE << "Read Size：" << b;
            n += b;
            if (b == remaining)
                break;
            remaining -= b;
            if (--tries == 0)
                break;
            Sleep(500);
        }
    }
    if (log)
        SERIAL_TRACE << "Read: " << Hex(buffer, n) << " len:" << n;
    return n;
}

void ZrSerialPort::Flush(int function)
{
    moxa.Flush(function);
}
