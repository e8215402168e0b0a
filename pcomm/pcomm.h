#pragma once
// Serial port library loaded at run time by ZrTool's serial port: the sio_
// port functions over termios. Ports are COM numbers (1 and up); a port is
// bound to a device path with pcomm_SetPortPath, else it is /dev/ttyS<n-1>.
//
// A port is open for one opener at a time (also across processes).
// Setting calls answer SIO_OK (0) or a negative code; sio_read and
// sio_write answer a byte count or a negative code.

#ifdef __cplusplus
extern "C" {
#endif

#define PCOMM_API __attribute__((visibility("default")))

enum {
    SIO_OK = 0,
    SIO_BADPORT = -1,   // no such port, or the port is not open
    SIO_NODATA = -2,    // sio_getch: no byte waiting
    SIO_OPENFAIL = -3,  // the device cannot be opened, or is open already
    SIO_BADPARM = -4,   // an argument the port cannot take
    SIO_IOFAIL = -5,    // the device failed or went away
};

// Rate codes of sio_ioctl: 0 to 19 for these rates.
enum {
    B50_CODE = 0, B75_CODE, B110_CODE, B134_CODE, B150_CODE, B300_CODE, B600_CODE,
    B1200_CODE, B1800_CODE, B2400_CODE, B4800_CODE, B7200_CODE, B9600_CODE, B19200_CODE,
    B38400_CODE, B57600_CODE, B115200_CODE, B230400_CODE, B460800_CODE, B921600_CODE,
};

// Mode bits of sio_ioctl: data bits | stop bits | parity.
enum {
    BIT_5 = 0x00, BIT_6 = 0x01, BIT_7 = 0x02, BIT_8 = 0x03,
    STOP_1 = 0x00, STOP_2 = 0x04,
    P_NONE = 0x00, P_ODD = 0x08, P_EVEN = 0x18, P_MARK = 0x28, P_SPACE = 0x38,
};

// Bits of sio_flowctrl.
enum { FLOW_CTS = 0x01, FLOW_RTS = 0x02, FLOW_TXXON = 0x04, FLOW_RXXON = 0x08 };

// Binds a port number to a device path (before sio_open).
PCOMM_API int pcomm_SetPortPath(int port, const char* path);

PCOMM_API int sio_open(int port);
PCOMM_API int sio_close(int port);
// Rate code and mode; raw 8-bit transfer.
PCOMM_API int sio_ioctl(int port, int baud, int mode);
// The rate the device runs at, in bits per second, or a negative code.
PCOMM_API long sio_getbaud(int port);
PCOMM_API int sio_flowctrl(int port, int mode);
// 0 input, 1 output, 2 both directions.
PCOMM_API int sio_flush(int port, int func);
// The next byte waiting (0..255), or SIO_NODATA.
PCOMM_API int sio_getch(int port);
// Waits for length bytes up to the read time-outs: total milliseconds for
// the whole read (0: answer with what is there), and at most interval
// milliseconds between two bytes once the first came (0: no limit).
PCOMM_API int sio_read(int port, char* buffer, int length);
PCOMM_API int sio_putch(int port, int ch);
// Writes all bytes within the write time-out (0: no limit).
PCOMM_API int sio_write(int port, char* buffer, int length);
PCOMM_API int sio_SetReadTimeouts(int port, unsigned long totalTimeouts, unsigned long intervalTimeouts);
PCOMM_API int sio_GetReadTimeouts(int port, unsigned long* totalTimeouts, unsigned long* intervalTimeouts);
PCOMM_API int sio_SetWriteTimeouts(int port, unsigned long totalTimeouts);
PCOMM_API int sio_GetWriteTimeouts(int port, unsigned long* totalTimeouts);

#ifdef __cplusplus
}
#endif
