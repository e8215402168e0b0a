#pragma once
// What an ASK3 sample run is made of: methods (wash and injection settings
// under a name), samples, tasks (lists of samples) and the tray description.
#include <string>
#include <vector>

#include <rapidjson/document.h>

class ZrASK3_Method {
public:
    ZrASK3_Method();

    void CreateFromJson(const rapidjson::Value& value);
    void FormatJson(rapidjson::Value& object, rapidjson::Document::AllocatorType& allocator) const;
    // Wash timing (25-28) with wash true, injection grouping (20, 21) otherwise.
    static std::string GetMode(int mode, bool wash);
    // One-line summary.
    std::string GetContext(bool wash) const;

    bool operator==(const ZrASK3_Method& other) const = default;

    std::string m_strName;
    int m_nChannel;
    int m_nWashMode;
    int m_nWashSpeed;
    int m_nWashCount;
    int m_nWashVol;
    int m_nInjectVol;
    std::string m_strGuid;
};

class ZrASK3_Seq {
public:
    ZrASK3_Seq();

    void CreateFromJson(const rapidjson::Value& value);
    void FormatJson(rapidjson::Value& object, rapidjson::Document::AllocatorType& allocator) const;
    // Vial number of the position text: raw, its decimal value; otherwise
    // "R n" gives n, "L n" gives n + 60, anything else 0.
    int GetPos(bool raw) const;
    std::string GetContext(bool wash) const;
    std::string GetRunStatus() const;

    std::string m_strTaskGuid;
    int m_nRunState;
    int m_nLoopCount;
    int m_nInjectTime;
    std::string m_strSamNo;
    std::string m_strExtNo;
    std::string m_strSamName;
    std::string m_strMedName;
    std::string m_strMedGuid;
    int m_nWashMode;
    int m_nWashSpeed;
    int m_nWashCount;
    int m_nWashVol;
    int m_nChannel;
    int m_nInjectVol;
    bool m_bCheck;
    int m_nSamNumber;
    std::string m_strGuid;
};

class ZrASK3_Task {
public:
    ZrASK3_Task();

    // Replaces the sample with the same sample number, or appends it.
    void UpdateSeq(ZrASK3_Seq sample);

    int m_nId;
    std::string m_strGuid;
    int m_nState;
    std::string m_strTime;
    std::string m_strName;
    std::vector<ZrASK3_Seq> m_seqs;
};

// A tray described by a code of 20 digits.
class Zrk3Tray {
public:
    Zrk3Tray();
    virtual ~Zrk3Tray() = default;

    void Init(const char* code);

    char m_code[21];
    int m_nRows;
    int m_nColumns;
    int m_nType;
    int m_nCount;
};
