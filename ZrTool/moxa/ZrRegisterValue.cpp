#include "ZrTool/moxa/ZrRegisterValue.h"

#include <cmath>
#include <sstream>

bool ZrToRegisters(std::initializer_list<ZrRegisterValue> values, std::vector<unsigned short>& words,
                   std::string& error)
{
    constexpr double kMost = 0xFFFF;
    words.clear();
    for (const ZrRegisterValue& v : values) {
        const double word = v.scale == 1 ? std::round(v.value) : std::trunc(v.value * v.scale);
        if (!(word >= 0 && word <= kMost)) {
            std::ostringstream text;
            text << v.name << " " << v.value << " 不在 0-" << kMost / v.scale << " 内";
            error = text.str();
            return false;
        }
        words.push_back(static_cast<unsigned short>(word));
    }
    return true;
}
