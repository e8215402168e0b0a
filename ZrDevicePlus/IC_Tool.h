#pragma once
// The fixed vocabulary of quantitation and of peak results: captions of
// the result columns, names of the quantitation settings and the unit
// captions derived from a detector's signal unit. The keys, numbers and
// texts are shared with the calibration editors, result tables and
// reports: a choice list shows a table in ascending key order and the
// chosen position is the stored number.
#include <map>
#include <string>

// Role of a compound in a calibration.
enum TargetType : int {
    TargetType_Target = 0,
    TargetType_ISTD = 1,
    TargetType_Reference = 2,
};

class IC_Tool {
public:
    // Each table is made on the first call and refilled when a caller
    // emptied it; afterwards it is only read.
    static std::map<std::wstring, std::wstring>& GetMapColName();
    static std::map<int, std::wstring>& GetMapQmt();
    static std::map<int, std::wstring>& GetMapRB();
    static std::map<int, std::wstring>& GetMapCWM();
    static std::map<int, std::wstring>& GetMapOP();
    static std::map<int, std::wstring>& GetMapCFT();
    static std::map<TargetType, std::wstring>& GetTargetTypes();

    // "[(unit)*min]"
    static std::wstring GetAreaUnit(const std::wstring& unit);
    // The unit caption of a result column: "[unit]" for the signal values,
    // the area unit for "area", "" for any other key.
    static std::wstring GetUnit(const std::wstring& key, const std::wstring& unit);
    // Signal per minute: "[mV/min]", and "[μS/(cm*min)]" for a unit that
    // holds a "/" (split at the first one).
    static std::wstring GetSlopeUnit(const std::wstring& unit);
};
