/*
 * Converts a list of scaled values to register words, in order, and stops at the first one that
 * does not fit.
 */
#include "ZrTool/moxa/ZrRegisterValue.h"

#include <sstream>

bool ZrToRegisters(std::initializer_list<ZrRegisterValue> values, std::vector<unsigned short>& words,
                   std::string& error)
{
    words.clear();
    for (const ZrRegisterValue& v : values) {
        unsigned short word = 0;
        if (!ZrRegisterWord(v.value, v.scale, word)) {
            std::ostringstream text;
            text << v.name << " " << v.value << " 不在 0-" << 0xFFFF / double(v.scale) << " 内";
            // The upper limit in the value's own unit: scale 10 gives 65535 / 10 = 6553.5.
            error = text.str();
            return false;
        }
        words.push_back(word);
    }
    return true;
}
