#pragma once
// One integrated peak: its feature points, the quantities computed from the
// chromatogram's points, its riding relation and the row flags of the
// stored peak table.
#include <string>
#include <vector>

#include "ZrDevicePlus/IC_Object.h"
#include "ZrTool/ZrTool/ZrPoint.h"

enum RidingType : int {
    RIDING_NONE = 0,
    RIDING_CHILD = 1,
    RIDING_FORWARD = 2,
    RIDING_BACKWARD = 4,
};

enum TargetType : int {
    TARGET_TARGET = 0,
    TARGET_ISTD = 1,
    TARGET_REFERENCE = 2,
};

enum ResponseBase : int {
    RESPONSE_AREA = 0,
    RESPONSE_HEIGHT = 1,
};

class ZrPeak : public IC_Object {
public:
    ZrPeak() = default;
    explicit ZrPeak(const std::string& chromGuid) : m_chromGuid(chromGuid) {}
    ZrPeak(const ZrPeak&) = default;
    ZrPeak& operator=(const ZrPeak&) = default;
    // Releases the rider list, not the riders.
    ~ZrPeak() override = default;

    // CopyFrom_Noriding, then a new copy of every rider of the source
    // appended to this peak's riders.
    virtual void CopyFrom(ZrPeak* source);
    virtual void CopyFrom_Noriding(ZrPeak* source);
    virtual bool GetFPoint(ZrFPoint::Type type, ZrFPoint& out);

    void SetValue_NoRiding(ZrPeak* source);

    // Feature points.
    void AddFPoint(const ZrFPoint& point) { m_fpoints.push_back(point); }
    bool GetEndPoint(ZrFPoint& out);
    void UpdateFPoint(ZrFPoint::Type type, const ZrFPoint& point);
    void UpdateEndPoint(const ZrFPoint& point);
    void UpdateEndValue(const ZrFPoint& point);
    std::vector<ZrFPoint>& GetFPoints() { return m_fpoints; }
    const std::vector<ZrFPoint>& GetFPoints() const { return m_fpoints; }
    std::vector<ZrFPoint>& GetFPoints2() { return m_fpoints2; }

    bool IsOverLap() const;
    bool IsSingle() const;
    bool IsPointIn(const ZrFPoint& point);
    bool IsMatch(ZrPeak* other);
    bool IsNegativePeak();

    // Riding.
    bool IsRidingChild() const { return RidingType == RIDING_CHILD; }
    bool IsRidingParent() const { return RidingType >= RIDING_FORWARD; }
    bool IsRidingForward() const { return (RidingType & RIDING_FORWARD) != 0; }
    bool IsRidingBackward() const { return (RidingType & RIDING_BACKWARD) != 0; }
    void SetRiding(int type);
    void UnSetRiding(int type);
    void AddRiding(ZrPeak* rider) { m_ridings.push_back(rider); }
    std::vector<ZrPeak*>& GetAllRidings() { return m_ridings; }
    std::vector<ZrPeak*> GetRidings(int type);

    // Horizontal baseline.
    bool IsForward() const { return HorzType == 1; }
    bool IsHorz() const;
    bool SetForward();
    bool SetBackward();

    // Sets and stores the internal-standard amount; a negative one (or no
    // number) is not taken: false.
    bool UpdateIstdVol(double volume);
    void UpdateForceName(const std::string& name);

    double get_height() const { return Height; }
    double get_area() const { return Area; }
    double get_halfwidth() const { return WidthHalfHeight; }
    double get_reponsevalue(ResponseBase base) const;
    double get_retentiontime();
    double get_starttime();
    double get_startvalue();
    double get_endtime();
    double get_endvalue();
    double get_topvalue();
    TargetType get_targettype() const { return m_targetType; }
    double get_istdvol() const { return ISTDVol; }

    // The Y display ratio of the peak's chromatogram; 1 when not found.
    int GetYRadio();
    void DealYRadio();
    void DealFPointYRadio(ZrFPoint& point);

    // Store hooks: the stored peak row of the chromatogram, addressed by the
    // apex time, takes the value. A peak of no chromatogram stores nothing.
    void UpdateRidingType_Sql();
    void UpdateIstdVol_Sql();
    void UpdateForceName_Sql();
    // Feature points are stored with the whole peak list.
    void UpdateFpoint_Sql(const ZrFPoint&) {}

    // Quantities over the chromatogram's points. The points are never
    // changed: with a display ratio above 1 the peak works on a scaled copy.
    void Cal(const std::vector<ZrPoint>& points);
    void Cal(const std::vector<ZrPoint>& points, ZrFPoint start, ZrFPoint end);
    void Cal_Base(const std::vector<ZrPoint>& points, const ZrFPoint& start, const ZrFPoint& end);
    void Cal_Height(const ZrFPoint& apex, double k, double b);
    void Cal_Height2(const ZrFPoint& apex, double k, double b);
    void Cal_AS(const std::vector<ZrPoint>& points, const ZrFPoint& start, const ZrFPoint& end,
                double k, double b);
    void Cal_TS(const std::vector<ZrPoint>& points, const ZrFPoint& start, const ZrFPoint& end,
                double k, double b);
    void CalcAreaWithoutRiding();
    void Cal_HalfHeightLeftPoint(const std::vector<ZrPoint>& points, const ZrFPoint& start,
                                 const ZrFPoint& end, double k, double& time, double& value,
                                 double fraction);
    void Cal_HalfHeightRightPoint(const std::vector<ZrPoint>& points, const ZrFPoint& start,
                                  const ZrFPoint& end, double k, double& time, double& value,
                                  double fraction);
    bool Cal_HalfHeightRidingLeftPoint(double l, double k, const std::vector<ZrPoint>& points,
                                       double& time, double& value);
    bool Cal_HalfHeightRidingRightPoint(double l, double k, const std::vector<ZrPoint>& points,
                                        double& time, double& value);

    const ZrPoint& GetHalfHeightPoint() const { return m_halfHeightPoint; }
    const ZrPoint& GetHeightFoot() const { return m_heightFoot; }
    bool IsNegative() const { return m_negative; }
    void SetNegative(bool negative) { m_negative = negative; }
    const std::string& GetChromGuid() const { return m_chromGuid; }
    void SetChromGuid(const std::string& guid) { m_chromGuid = guid; }
    double GetResolution() const { return m_resolution; }
    void SetResolution(double value) { m_resolution = value; }
    double GetAreaPercent() const { return m_areaPercent; }
    void SetAreaPercent(double value) { m_areaPercent = value; }
    void SetTargetType(TargetType type) { m_targetType = type; }

    bool bDel = false;
    bool bNew = false;
    double Height = 0.0;
    double Width = 0.0;
    double WidthHalfHeight = 0.0;
    double Area = 0.0;
    double RetainTime = 0.0;
    double TheoreticalPlateNumber = 0.0;
    double TheoreticalPlateHeight = 0.0;
    double EffectivePlateNumber = 0.0;
    double As = 0.0;
    double Tf = 0.0;
    int HorzType = 0;
    int RidingType = 0;
    bool Invalid = false;
    double ISTDVol = 0.0;
    std::string ForceName;

private:
    // Cal on points already divided by the display ratio r.
    void CalScaled(const std::vector<ZrPoint>& points, const ZrFPoint& start, const ZrFPoint& end,
                   int ratio);
    void CalBaseScaled(const std::vector<ZrPoint>& points, const ZrFPoint& start,
                       const ZrFPoint& end, int ratio);
    void CalScaledOwnEnds(const std::vector<ZrPoint>& points, int ratio);
    // The point at fraction f of the height line and the fraction line's
    // intercept for the baseline slope k.
    void FractionLine(double k, double f, int ratio, double& pTime, double& pValue, double& l);
    bool HalfHeightRidingPoint(const std::vector<ZrPeak*>& riders, double l, double k,
                               const std::vector<ZrPoint>& points, double& time, double& value);
    void HalfHeightLeft(const std::vector<ZrPoint>& points, const ZrFPoint& start,
                        const ZrFPoint& end, double k, double f, int ratio, double& time,
                        double& value);
    void HalfHeightRight(const std::vector<ZrPoint>& points, const ZrFPoint& start,
                         const ZrFPoint& end, double k, double f, int ratio, double& time,
                         double& value);
    void CalAsTf(const std::vector<ZrPoint>& points, const ZrFPoint& start, const ZrFPoint& end,
                 double k, int ratio, bool tailing);

    std::vector<ZrFPoint> m_fpoints2;
    std::vector<ZrFPoint> m_fpoints;
    double m_resolution = 0.0;
    ZrPoint m_halfHeightPoint;
    ZrPoint m_heightFoot;
    bool m_negative = false;
    std::vector<ZrPeak*> m_ridings;
    std::string m_chromGuid;
    double m_areaPercent = 0.0;
    TargetType m_targetType = TARGET_TARGET;
};
