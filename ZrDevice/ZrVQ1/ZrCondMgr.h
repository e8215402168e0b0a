#pragma once
// Conductivity values collected per named channel into point lists that a
// display takes away in batches.
#include <map>
#include <string>
#include <vector>

#include "ZrTool/ZrTool/ZrPoint.h"
#include "ZrTool/platform/ZrWinTypes.h"

class ZrCondMgr {
public:
    ZrCondMgr() = default;
    // Copies the tables; the copy has a lock of its own.
    ZrCondMgr(const ZrCondMgr& other);
    ZrCondMgr& operator=(const ZrCondMgr& other);

    static ZrCondMgr* GetInstance();

    void Start(std::string channel);
    void Stop(std::string channel);
    void SetCollectCond(std::string channel, bool on);
    // Appends a point only while the channel collects.
    void AddOneValue(std::string channel, double value);
    // The points collected since the last call; the index runs on.
    void GetPoints(std::string channel, std::vector<ZrPoint>& points);
    void ClearPoint(std::string channel);

private:
    std::map<std::string, bool> m_collect;
    std::map<std::string, int> m_counter;
    std::map<std::string, std::vector<ZrPoint>> m_points;
    mutable CRITICAL_SECTION m_lock;
};
