#pragma once
// Values bound for 16-bit registers. A value a register cannot hold is
// never cut to it: the write is refused, with the value and the range the
// register holds named.
#include <initializer_list>
#include <string>
#include <vector>

// A value bound for one register, with what the log calls it. The register
// holds value × scale: truncated toward zero when scaled, as the
// instruments take set points, else to the nearest whole number.
struct ZrRegisterValue {
    const char* name;
    double value;
    int scale = 1;
};

// The values as the registers hold them, in order. False, with the first
// value that does not fit and the range it must be in, in error.
bool ZrToRegisters(std::initializer_list<ZrRegisterValue> values, std::vector<unsigned short>& words,
                   std::string& error);
