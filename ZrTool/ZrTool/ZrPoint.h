#pragma once

// One signal sample. Within one vector every sample carries a distinct
// index; the median filters find samples in their window by it.
struct ZrPoint {
    int index = 0;
    double x = 0.0;
    double y = 0.0;
};

// One calibration point: x is the independent variable of a fit.
struct ZrCaliPoint {
    double x = 0.0;
    double y = 0.0;
};

// One feature point of a peak.
class ZrFPoint {
public:
    enum Type : int {
        None = 0,
        Start = 1,
        Apex = 2,
        Knee = 3,
        End = 5,
        Valley = 8,
    };

    ZrFPoint() = default;
    ZrFPoint(int index, double x, double y, Type type)
        : index(index), x(x), y(y), type(type) {}
    ZrFPoint(const ZrFPoint&) = default;
    ZrFPoint& operator=(const ZrFPoint&) = default;
    ~ZrFPoint() = default;

    bool IsEndType() const { return type == End || type == Valley; }

    int index = 0;
    double x = 0.0;
    double y = 0.0;
    Type type = None;
};
