#pragma once
// Records of the column library: one chromatographic column with its
// working conditions and eluent gradient, and one reference compound
// measured on a column (for the virtual-column simulator).
#include <string>
#include <vector>

// One gradient row of a column.
struct ColumnTimeConc {
    double Time = 0;   // minutes
    double Conc = 0;
};

class ZrColumnInfo {
public:
    ZrColumnInfo() = default;
    ZrColumnInfo(const ZrColumnInfo& other) = default;
    ZrColumnInfo(ZrColumnInfo&& other) noexcept = default;
    ZrColumnInfo& operator=(const ZrColumnInfo& other) = default;
    ZrColumnInfo& operator=(ZrColumnInfo&& other) noexcept = default;
    ~ZrColumnInfo() = default;

    std::string No;            // key of the gradient rows
    std::string Name;
    std::string Guige;         // dimensions (length × inner diameter)
    double Speed = 0;          // flow rate
    double Temp = 0;
    int EluentMode = 0;        // 0 isocratic, otherwise gradient
    std::string MobilePhase;
    int Elec = 0;
    int Count = 0;
    std::string A, B, C, D;    // eluents of channels A to D
    double AC = 0, BC = 0, CC = 0, DC = 0;  // their concentrations
    std::vector<ColumnTimeConc> m_vecGrad;  // by the rows' index
};

struct tagZrVirtualCompuund {
    int ID = 0;
    std::string Name;
    double Concentration = 0;
    int InjectVol = 0;
    std::string ColumnName;
    double Speed = 0;
    double Temp = 0;
    std::string MobilePhase;
    double EluentConcentration = 0;
    double Height = 0;
    double HalfWidth = 0;
    double RetentionTime = 0;
};
