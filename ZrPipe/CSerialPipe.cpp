/*
 * Drives a serial line through a non-blocking Linux descriptor and adds total and between-byte
 * time limits on top of it. Open turns the port number into a device path, claims the line and
 * programs it through ApplyLine, which SetCommState also uses. Send and Receive try the transfer
 * first and poll only when it makes no progress, until a deadline derived from the length. The
 * state shared between threads is m_hComm, where -1 means closed; WaitForReceive closes it itself
 * on a hang-up, so a port can turn closed between two calls.
 */
#include "ZrPipe/CSerialPipe.h"

#include "ZrPipe/CComboBox.h"
#include "ZrPipe/ZrPipeText.h"
#include "ZrTool/ZrTool/ZrLogDebug.h"
#include "ZrTool/platform/ZrComPortMap.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

// Milliseconds, the multipliers per byte: an 8-byte read may take 500 + 20 x 8 = 660 in total, an
// 8-byte write 100 + 10 x 8 = 180.
constexpr int kReadInterval = 100;
constexpr int kReadTotalMultiplier = 20;
constexpr int kReadTotalConstant = 500;
constexpr int kWriteTotalMultiplier = 10;
constexpr int kWriteTotalConstant = 100;

// A steady clock, so setting the system time neither cuts a deadline short nor stretches it.
long long NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Accepts a bit count or a one-bit code: 7 and 4 both give CS7. Other values, 8 included, give
// CS8.
tcflag_t ByteSizeFlag(int byteSize)
{
    switch (byteSize) {
    case 1: case 5: return CS5;
    case 2: case 6: return CS6;
    case 4: case 7: return CS7;
    default: return CS8;
    }
}

// Waits for the descriptor: 1 readable, 0 time-out, -1 closed or hung up
// with nothing left to read.
int PollIn(int fd, int ms)
{
    pollfd pfd{fd, POLLIN, 0};
    int r;
    // A signal interrupting the poll must not be reported as a hang-up, so the wait is repeated.
    do {
        r = ::poll(&pfd, 1, ms < 0 ? 0 : ms);
    } while (r < 0 && errno == EINTR);
    if (r < 0)
        return -1;
    if (r == 0)
        return 0;
    // A line can hang up with bytes still queued. Those count as readable, so the last data is
    // delivered before -1 is returned.
    if (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) {
        int waiting = 0;
        if (::ioctl(fd, FIONREAD, &waiting) != 0 || waiting <= 0)
            return -1;
    }
    return (pfd.revents & POLLIN) ? 1 : -1;
}

} // namespace

CSerialPipe::CSerialPipe() = default;

CSerialPipe::~CSerialPipe()
{
    // Owners close the channel first; a port left open is not leaked.
    if (m_hComm >= 0) {
        ::ioctl(m_hComm, TIOCNXCL);
        ::close(m_hComm);
    }
}

void CSerialPipe::Open()
{
    if (IsOpen())
        Close();
    const int port = m_config.GetComm();
    const std::string path = ZrComPortPath(port);
    if (path.empty()) {
        ZRLOG(CSerialPipe, "CSerialPipe", WARNING) << "COM" << m_config.GetAddress().m_address << " no such port";
        return;
    }
    // O_NONBLOCK keeps the open from waiting for a carrier and lets the read and write loops keep
    // their own deadlines. O_NOCTTY stops the line from becoming the controlling terminal.
    m_hComm = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_hComm < 0) {
        const int err = errno;
        ZRLOG(CSerialPipe, "CSerialPipe", WARNING) << "COM" << m_config.GetAddress().m_address << " open " << path
                                                   << " failed: " << std::strerror(err);
        return;
    }
    // No sharing while the channel holds the line.
    ::ioctl(m_hComm, TIOCEXCL);
    // Refused settings are only logged and the port stays open, so a true IsOpen does not prove
    // that they took effect.
    if (!ApplyLine(m_config.m_nBaudRate, m_config.m_nByteSize, m_config.m_nParity, m_config.m_nStopBits)) {
        const int err = errno;
        ZRLOG(CSerialPipe, "CSerialPipe", WARNING) << "COM" << m_config.GetAddress().m_address
                                                   << " line settings refused: " << std::strerror(err);
    }
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(m_hComm, TIOCMBIS, &lines);  // lines without modem control refuse it
}

bool CSerialPipe::ApplyLine(int baud, int byteSize, int parity, int stopBits)
{
    struct termios2 tio{};
    if (m_hComm < 0 || ::ioctl(m_hComm, TCGETS2, &tio) != 0)
        return false;
    // Raw mode, needed for binary frames: with ICRNL a 0x0D would arrive as 0x0A, and with IXON
    // the bytes 0x11 and 0x13 would be taken as flow control.
    tio.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
    tio.c_oflag &= ~OPOST;
    tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // The old size, parity, stop and speed bits are cleared first, because the new ones are ORed
    // in and would otherwise mix with them.
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | CBAUD | (CBAUD << IBSHIFT));
    tio.c_cflag |= CREAD | CLOCAL | ByteSizeFlag(byteSize);
    // CMSPAR makes the parity bit constant: with PARODD it is mark, without it space.
    switch (parity) {
    case 1: tio.c_cflag |= PARENB | PARODD; break;
    case 2: tio.c_cflag |= PARENB; break;
    case 3: tio.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case 4: tio.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    if (parity >= 1 && parity <= 4)
        tio.c_iflag |= INPCK;
    // One and a half stop bits do not exist here; they become two.
    if (stopBits == 1 || stopBits == 2)
        tio.c_cflag |= CSTOPB;
    // BOTHER takes the speed as a plain number from c_ispeed and c_ospeed, so rates without a B
    // constant, such as 250000, can be requested. The shifted copy does the same for input.
    tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    tio.c_ispeed = static_cast<speed_t>(baud);
    tio.c_ospeed = static_cast<speed_t>(baud);
    // With both at zero a read returns at once, and 0 bytes means nothing has arrived yet; Receive
    // relies on this and leaves detecting a hang-up to PollIn.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    return ::ioctl(m_hComm, TCSETS2, &tio) == 0;
}

bool CSerialPipe::IsOpen()
{
    return m_hComm >= 0;
}

void CSerialPipe::Close()
{
    ZRLOG(CSerialPipe, "CSerialPipe", INFO) << "COM" << m_config.GetAddress().m_address << " 关闭串口";
    // One closer wins; the descriptor is never closed twice.
    const int handle = m_hComm.exchange(-1);
    if (handle >= 0) {
        ::ioctl(handle, TIOCNXCL);
        ::close(handle);
    }
}

// Unread input is flushed before writing, so leftovers of an earlier exchange cannot come ahead of
// the new answer. On failure sent keeps the count already written: a time-out after 3 of 8 bytes
// leaves 3.
void CSerialPipe::Send(unsigned char* data, int len, int& sent)
{
    const std::string& address = m_config.GetAddress().m_address;
    ZRLOG_DEBUG(CSerialPipe, "CSerialPipe") << "COM" << address << " Send：" << len << "(bytes) " << GetBuffStr(data, len);
    sent = 0;
    int err = 0;
    if (m_hComm < 0 || !data || len < 0) {
        err = EBADF;
    } else {
        ::ioctl(m_hComm, TCFLSH, TCIFLUSH);
        const long long deadline = NowMs() + kWriteTotalConstant + static_cast<long long>(kWriteTotalMultiplier) * len;
        while (sent < len) {
            const ssize_t n = ::write(m_hComm, data + sent, static_cast<size_t>(len - sent));
            if (n > 0) {
                sent += static_cast<int>(n);
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR) {
                err = errno;
                break;
            }
            const long long left = deadline - NowMs();
            if (left <= 0) {
                err = ETIMEDOUT;
                break;
            }
            // The output queue is full; wait for room, at most for the time left. The poll result
            // is not needed, since the next write shows the outcome.
            pollfd pfd{m_hComm, POLLOUT, 0};
            ::poll(&pfd, 1, static_cast<int>(left));
        }
    }
    if (err != 0)
        ZRLOG(CSerialPipe, "CSerialPipe", WARNING) << "COM" << address << " Send Field ！" << err << "len:" << len
                                                   << "sent:" << sent;
}

void CSerialPipe::Receive(unsigned char* buf, int len, int& got)
{
    const std::string& address = m_config.GetAddress().m_address;
    got = 0;
    bool failed = m_hComm < 0 || !buf;
    if (!failed && len > 0) {
        const long long deadline = NowMs() + kReadTotalConstant + static_cast<long long>(kReadTotalMultiplier) * len;
        while (got < len) {
            const ssize_t n = ::read(m_hComm, buf + got, static_cast<size_t>(len - got));
            if (n > 0) {
                got += static_cast<int>(n);
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR) {
                failed = true;
                break;
            }
            // Until the first byte the wait may use the whole deadline; after that each gap is
            // capped at 100 ms. Asking for 256 bytes allows 5620 ms, yet a 9-byte answer returns
            // about 100 ms after its last byte. Ending this way is not a failure, so callers must
            // check got.
            long long wait = deadline - NowMs();
            if (got > 0 && wait > kReadInterval)
                wait = kReadInterval;
            if (wait <= 0)
                break;
            const int ready = PollIn(m_hComm, static_cast<int>(wait));
            if (ready == 0)
                break;
            if (ready < 0) {
                failed = true;
                break;
            }
        }
    }
    if (failed)
        ZRLOG(CSerialPipe, "CSerialPipe", WARNING) << "COM" << address << " Receive Field ！";
    else
        ZRLOG_DEBUG(CSerialPipe, "CSerialPipe") << "COM" << address << " Receive ：" << got << "(bytes) "
                                                << GetBuffStr(buf, got);
}

// A closed port and a failed query both give 0, the same as an empty queue.
int CSerialPipe::GetReceiveQueueLength()
{
    int n = 0;
    if (m_hComm < 0 || ::ioctl(m_hComm, FIONREAD, &n) != 0)
        return 0;
    return n;
}

bool CSerialPipe::WaitForReceive(DWORD ms)
{
    if (m_hComm < 0)
        return false;
    // PollIn takes a signed int and treats negatives as no wait, so an endless 0xFFFFFFFF must be
    // capped; it becomes about 24 days.
    const int ready = PollIn(m_hComm, static_cast<int>(ms > 0x7FFFFFFF ? 0x7FFFFFFF : ms));
    if (ready < 0) {
        // The line hung up (device gone, far end of a pseudo-terminal closed).
        ZRLOG(CSerialPipe, "CSerialPipe", WARNING) << "COM" << m_config.GetAddress().m_address << " line hung up";
        Close();
        return false;
    }
    return ready > 0;
}

std::wstring CSerialPipe::GetPipeName()
{
    return L"COM" + std::to_wstring(m_config.GetComm());
}

// Changes the open line only. m_config keeps its values, and the next Open applies those again.
bool CSerialPipe::SetCommState(DCB& dcb, bool)
{
    return IsOpen() && ApplyLine(static_cast<int>(dcb.BaudRate), dcb.ByteSize, dcb.Parity, dcb.StopBits);
}

bool CSerialPipe::GetCommState(DCB& dcb, bool)
{
    struct termios2 tio{};
    if (!IsOpen() || ::ioctl(m_hComm, TCGETS2, &tio) != 0)
        return false;
    dcb.BaudRate = tio.c_ospeed;
    switch (tio.c_cflag & CSIZE) {
    case CS5: dcb.ByteSize = 5; break;
    case CS6: dcb.ByteSize = 6; break;
    case CS7: dcb.ByteSize = 7; break;
    default: dcb.ByteSize = 8; break;
    }
    // Reverses the parity choice in ApplyLine. CMSPAR is tested before PARODD alone because mark
    // and odd both set PARODD.
    if (!(tio.c_cflag & PARENB))
        dcb.Parity = 0;
    else if (tio.c_cflag & CMSPAR)
        dcb.Parity = (tio.c_cflag & PARODD) ? 3 : 4;
    else
        dcb.Parity = (tio.c_cflag & PARODD) ? 1 : 2;
    // One and a half stop bits read back as 2, since ApplyLine sets CSTOPB for both.
    dcb.StopBits = (tio.c_cflag & CSTOPB) ? 2 : 0;
    return true;
}

bool CSerialPipe::FillCombo(CComboBox& box, CSerialPipeConfig& config)
{
    std::vector<std::string> ports;
    ZrTool::GetSerialPorts(ports);
    const std::string& selected = config.GetAddress().m_address;
    for (const std::string& name : ports) {
        const int n = ZrTool::GetPortEnum(name);
        auto* address = new CPipeAddress(std::to_string(n), ZrPipeWide(name));
        const int index = box.AddString(ZrPipeWide(name));
        box.SetItemDataPtr(index, address);
        // Compared as decimal text, so the configured address must be written as std::to_string
        // writes it: "3" matches, "03" does not.
        if (!selected.empty() && selected == address->m_address)
            box.SetCurSel(index);
    }
    return true;
}

void CSerialPipe::ClearCombo(CComboBox& box)
{
    // Has to run while the box's window still exists, because the addresses are reached through
    // its items.
    if (!box.IsWindow())
        return;
    for (int i = 0; i < box.GetCount(); ++i) {
        auto* address = static_cast<CPipeAddress*>(box.GetItemDataPtr(i));
        // The item lets go of its address before the delete, so it never points at freed memory.
        // The items themselves stay in the box.
        box.SetItemDataPtr(i, nullptr);
        delete address;
    }
}
