#pragma once

// Binds the serial port library (libpcomm.so in the application folder) for
// one port and wraps its sio_ functions one to one. Every call looks its
// function up by name; without the library or the function the result is
// false (or -1 for Read).
class Zrmoxa {
public:
    Zrmoxa() = default;
    ~Zrmoxa();
    Zrmoxa(const Zrmoxa&) = delete;
    Zrmoxa& operator=(const Zrmoxa&) = delete;

    // Stores the port number, loads the library and tells it the device of
    // the port (comports.ini). True when the library is loaded.
    bool Init(int port);
    bool Open();
    bool Close();
    bool IoCtl(int baud, int dataBits, int stopBits, char parity);
    bool FlowCtl(unsigned char mode);
    bool Flush(int function);
    bool GetCh(int& ch);
    int Read(char* buffer, int length);
    bool PutCh(int ch);
    bool Write(char* buffer, int length);
    bool SetReadTimeOut(unsigned long total, unsigned long interval);
    bool GetReadTimeOut(unsigned long* total, unsigned long* interval);
    bool SetWriteTimeOut(unsigned long total);
    bool GetWriteTimeOut(unsigned long* total);

    // Unloads the library (nothing when it is not loaded).
    void Free();
    bool IsLoaded() const { return m_handle != nullptr; }
    int GetPort() const { return m_port; }

    // The library's rate code of a baud rate: 0 to 19 for 50 to 921600;
    // any other rate gives 0x4B00, which the library refuses.
    static int GetBaudCode(int baud);
    // Data-bit, stop-bit and parity bits of the library's line mode.
    static int GetMode(int dataBits, int stopBits, char parity);

    static Zrmoxa* GetInstance();

private:
    template <class Fn>
    Fn Lookup(const char* name) const;

    int m_port = 0;
    void* m_handle = nullptr;
};
