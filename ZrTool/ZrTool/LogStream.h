#pragma once
// The fixed-size stream a log message is written into.
#include <ostream>
#include <streambuf>

// A stream buffer over a caller's array of n characters; the put area is the
// first n - 2 of them. Characters beyond it are dropped without error.
class LogStreamBuf : public std::streambuf {
public:
    LogStreamBuf(char* buf, int len)
    {
        setp(buf, buf + (len > 2 ? len - 2 : 0));
    }
    // Bytes written so far.
    int Length() const { return static_cast<int>(pptr() - pbase()); }
    // Something was dropped for want of room.
    bool Truncated() const { return m_truncated; }

protected:
    int_type overflow(int_type ch) override
    {
        if (!traits_type::eq_int_type(ch, traits_type::eof()))
            m_truncated = true;
        return ch;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        std::streamsize room = epptr() - pptr();
        std::streamsize k = n < room ? n : room;
        traits_type::copy(pptr(), s, static_cast<std::size_t>(k));
        pbump(static_cast<int>(k));
        if (k < n)
            m_truncated = true;
        return n;
    }

private:
    bool m_truncated = false;
};

class LogStream : public std::ostream {
public:
    LogStream(char* buf, int len) : std::ostream(nullptr), m_streambuf(buf, len)
    {
        rdbuf(&m_streambuf);
    }
    LogStream(const LogStream&) = delete;
    LogStream& operator=(const LogStream&) = delete;

    int pcount() const { return m_streambuf.Length(); }
    bool truncated() const { return m_streambuf.Truncated(); }

private:
    LogStreamBuf m_streambuf;
};
