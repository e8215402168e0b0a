#pragma once
// Values bound for 16-bit registers. A register holds a value as a whole
// number of its steps (1/scale): the value goes as the nearest step, never
// cut toward zero, and a value outside what the register holds is never
// cut to it: the write is refused, with the value and the range named.
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

// A value bound for one register, with what the log calls it. The register
// holds value × scale, to the nearest whole number.
struct ZrRegisterValue {
    const char* name;
    double value;
    int scale = 1;
};

// The word of a register that holds value × scale: the nearest whole number
// of steps. False for a value outside 0-65535 steps (or not finite).
inline bool ZrRegisterWord(double value, int scale, unsigned short& word)
{
    const double steps = std::round(value * scale);
    if (!(steps >= 0 && steps <= 0xFFFF))
        return false;
    word = static_cast<unsigned short>(steps);
    return true;
}

// The values as the registers hold them, in order. False, with the first
// value that does not fit and the range it must be in, in error.
bool ZrToRegisters(std::initializer_list<ZrRegisterValue> values, std::vector<unsigned short>& words,
                   std::string& error);
