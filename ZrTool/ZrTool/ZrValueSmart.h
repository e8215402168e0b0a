#pragma once
#include <cstdint>
#include <string>

// A small variant: none, int, double, text or unsigned 64-bit. A text value
// holds its own zero-terminated copy; copies copy the text.
class CValueSmart {
public:
    enum Type : int {
        Type_None = 0,
        Type_Int = 1,
        Type_Double = 2,
        Type_String = 3,
        Type_UInt64 = 4,
    };

    // The numeric forms are defined here: a stored series builds hundreds
    // of thousands of values at a time.
    CValueSmart() : type(Type_None), size(0) { value.uint64Value = 0; }
    CValueSmart(int v) : type(Type_Int), size(4)
    {
        value.uint64Value = 0;
        value.intValue = v;
    }
    CValueSmart(double v) : type(Type_Double), size(8) { value.doubleValue = v; }
    CValueSmart(const std::string& value);
    CValueSmart(std::uint64_t v) : type(Type_UInt64), size(8) { value.uint64Value = v; }
    CValueSmart(const CValueSmart& other);
    CValueSmart(CValueSmart&& other) noexcept;
    CValueSmart& operator=(const CValueSmart& other);
    CValueSmart& operator=(CValueSmart&& other) noexcept;
    ~CValueSmart();

    // The text of a text value; empty for the other types.
    std::string GetText() const;

    Type type;
    int size; // 4 for int, 8 for double and unsigned 64-bit, text length + 1
    union {
        int intValue;
        double doubleValue;
        std::uint64_t uint64Value;
        char* textValue;
    } value;

private:
    void Release();
    void CopyFrom(const CValueSmart& other);
};

// A variant with a text of its own (a sub-device's real-time values carry
// their name in it).
class ZrValueSmart : public CValueSmart {
public:
    ZrValueSmart() = default;
    ZrValueSmart(int v) : CValueSmart(v) {}
    ZrValueSmart(double v) : CValueSmart(v) {}
    ZrValueSmart(const std::string& v) : CValueSmart(v) {}
    ZrValueSmart(std::uint64_t v) : CValueSmart(v) {}
    ZrValueSmart(const ZrValueSmart&) = default;
    ZrValueSmart(ZrValueSmart&&) noexcept = default;
    ZrValueSmart& operator=(const ZrValueSmart&) = default;
    ZrValueSmart& operator=(ZrValueSmart&&) noexcept = default;
    ~ZrValueSmart() = default;

    std::string text;
};
