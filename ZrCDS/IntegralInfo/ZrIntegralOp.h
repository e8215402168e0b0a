#pragma once
// One entry of an integration method's event table: a type, one or two
// time points and, for the minimum values, a number.
#include <string>
#include <vector>

#include "ZrDevicePlus/IC_Object.h"
#include "ZrTool/ZrTool/ZrPoint.h"

class IntegralInfo;

enum ChromOpType : int {
    ChromOp_None = 0,
    ChromOp_DelPeak = 1,
    ChromOp_ValleySplit = 2,
    ChromOp_VertSplit = 3,
    ChromOp_HorzForward = 4,
    ChromOp_HorzBackward = 5,
    ChromOp_FrontTangent = 6,
    ChromOp_BackTangent = 7,
    ChromOp_ConvertNegative = 8,
    ChromOp_ClipNegative = 9,
    ChromOp_DiscardNegative = 10,
    ChromOp_PeakStart = 11,
    ChromOp_PeakEnd = 12,
    ChromOp_SplitPos = 13,
    ChromOp_AddPositive = 14,
    ChromOp_AddNegative = 15,
    ChromOp_ForceName = 16,
    ChromOp_Solvent = 17,
    ChromOp_Filter = 98,
    ChromOp_Range = 99,
    ChromOp_Negative = 100,
    ChromOp_MinHeight = 101,
    ChromOp_MinArea = 102,
    ChromOp_MinWidth = 103,
    ChromOp_MinSlope = 104,
    ChromOp_Reverse = 105,
    ChromOp_DeleteOp = 999,
};

class ZrIntegralOp : public IC_Object {
public:
    ZrIntegralOp() = default;
    explicit ZrIntegralOp(ChromOpType type);
    ZrIntegralOp(double value, ChromOpType type);
    // Type, name, both points, value and sort index, with a new GUID.
    ZrIntegralOp(const ZrIntegralOp& other);
    ZrIntegralOp& operator=(const ZrIntegralOp&) = delete;
    ~ZrIntegralOp() override = default;

    // The display name of a type; empty for an unknown type.
    static std::string GetTypeName(ChromOpType type);

    virtual bool IsFilter();
    virtual bool IsReverse();
    // Appends this operation to the method's list.
    virtual void Do(IntegralInfo* method);
    // Takes this operation out of the method's list.
    virtual void UnDo(IntegralInfo* method);

    ChromOpType GetType() const { return m_type; }
    // Switches between kinds of one shape (an integration window and a
    // negative-peak window); the name is the caller's.
    void SetType(ChromOpType type) { m_type = type; }
    ZrFPoint& GetPointA() { return m_pointA; }
    ZrFPoint& GetPointB() { return m_pointB; }
    void SetPointA(const ZrFPoint& p) { m_pointA = p; }
    void SetPointB(const ZrFPoint& p) { m_pointB = p; }
    double GetValue() const { return m_value; }
    void SetValue(double value) { m_value = value; }

    int SortIndex = -1;

protected:
    ChromOpType m_type = ChromOp_None;
    ZrFPoint m_pointA;
    ZrFPoint m_pointB;
    double m_value = 0.0;
};

// A minimum-value change (types 101 to 104) that remembers the value it
// replaced.
class ZrIntegralOp_Min : public ZrIntegralOp {
public:
    ZrIntegralOp_Min(double value, ChromOpType type);
    void Do(IntegralInfo* method) override;
    void UnDo(IntegralInfo* method) override;

    double m_previous = 0.0;
};

// A deletion of operations; the deleted ones stay owned by the method.
class ZrIntegralOp_DeleteOp : public ZrIntegralOp {
public:
    explicit ZrIntegralOp_DeleteOp(const std::vector<ZrIntegralOp*>& deleted);
    bool IsFilter() override;
    bool IsReverse() override;
    void Do(IntegralInfo* method) override;
    void UnDo(IntegralInfo* method) override;

    std::vector<ZrIntegralOp*>& GetDeleted() { return m_deleted; }

private:
    std::vector<ZrIntegralOp*> m_deleted;
};
