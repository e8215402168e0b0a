#pragma once
// The column library: every column of the database with its gradient, and
// the reference compounds of anion and cation columns. Read only; the
// records are owned here and live until the process ends.
#include "ZrDevicePlus/ZrColumnInfo.h"

#include <vector>

class ZrColumnMgr {
public:
    // Made on first use, which loads the columns.
    static ZrColumnMgr& GetInstance();

    ZrColumnMgr();
    ~ZrColumnMgr();
    ZrColumnMgr(const ZrColumnMgr&) = delete;
    ZrColumnMgr& operator=(const ZrColumnMgr&) = delete;

    // Loads the compound lists once; a load that failed is tried again on
    // the next call.
    void InitVirtualInfo();
    // Loads both compound lists again, replacing what they held.
    bool GetCompounds_Sql();
    // Appends the columns read from the database to the column list.
    bool GetColumns_Sql();

    std::vector<ZrColumnInfo*> m_vecColumn;
    std::vector<tagZrVirtualCompuund*> m_vecAnion;
    std::vector<tagZrVirtualCompuund*> m_vecCation;

private:
    bool m_virtualLoaded = false;
};
