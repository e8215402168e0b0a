#pragma once
// The settings one sub-device needs for an analysis, and their stored form:
// a flat CKeyNode list of named, typed values in a fixed order per kind.
#include <memory>
#include <string>
#include <vector>

#include "ZrDevicePlus/IC_Object.h"

class CKeyNode;

// One entry of a method part's user program; value semantics.
struct ZrMethodCmdParam {
    int Index = 0;
    std::string Module;
    std::string VarName;
    std::string Value;
};

class ZrMethod : public IC_Object {
public:
    ZrMethod();
    ~ZrMethod() override;
    ZrMethod(const ZrMethod&) = delete;
    ZrMethod& operator=(const ZrMethod&) = delete;

    // The source is a method part of the same kind: name, GUID, deleted mark,
    // kind, bUse, UserProgType, a deep copy of the command list, then the
    // kind's members.
    void CopyFrom(ZrObj* source) override;
    // A default-constructed part of the same kind (values not copied).
    ZrMethod* Copy() override;

    // Appends the base values, then the kind's values.
    virtual void ToTree(CKeyNode* tree);
    // Always true; a missing or mistyped value leaves a kind member as it is.
    virtual bool FromTree(CKeyNode* tree);
    // Names, bUse, UserProgType and the kind's tree values; doubles to 8
    // digits. GUID and command list do not take part.
    virtual bool IsEqual(ZrMethod* other);
    // Empty when every set point of the part lies in its module's range on
    // a step its register holds; else the first that does not, with its
    // field, its value and the range or step.
    virtual std::string CheckRange() { return {}; }

    // Stored part of a stored analysis method: writes the values that differ
    // from the stored tree (compared by position), then rewrites the command
    // list; false when a statement failed.
    bool UpdateKeyNode_Sql(CKeyNode* stored, std::string moduleGuid, std::string analyseGuid);
    // Replaces the stored command list by this part's.
    bool UpdateUserProg_Sql(std::string moduleGuid, std::string analyseGuid);

    const std::vector<std::unique_ptr<ZrMethodCmdParam>>& GetCmdParams() const { return m_cmdParams; }
    void AddCmdParam(const ZrMethodCmdParam& param);
    void ClearCmdParams();

    bool bUse = true;
    int UserProgType = 0;

protected:
    std::vector<std::unique_ptr<ZrMethodCmdParam>> m_cmdParams;
};

// Autosampler.
class ZrMethod_AS : public ZrMethod {
public:
    void CopyFrom(ZrObj* source) override;
    ZrMethod_AS* Copy() override { return new ZrMethod_AS; }
    std::string CheckRange() override;
    void ToTree(CKeyNode* tree) override;
    bool FromTree(CKeyNode* tree) override;
    bool IsEqual(ZrMethod* other) override;
    virtual bool IsFullMode() { return injectMode == 2; }
    virtual bool IsPartMode() { return injectMode == 1; }

    int channel = 1;
    int washMode = 20;
    int washSpeed = 1;
    int washCount = 1;
    int washVol = 3;
    int ringVol = 25;
    int injectMode = 0;
    int injectVol = 0;
    int injectIndex = 0;  // set per run row; not stored, not copied
    int injectCount = 0;
    int vialPos = 1;      // set per run row; not stored, copied
    int waitTimes = 1;
    int missVialOp = 0;
};

// Suppressor: the current in mA.
class ZrMethod_Supp : public ZrMethod {
public:
    void CopyFrom(ZrObj* source) override;
    ZrMethod_Supp* Copy() override { return new ZrMethod_Supp; }
    std::string CheckRange() override;
    void ToTree(CKeyNode* tree) override;
    bool FromTree(CKeyNode* tree) override;
    bool IsEqual(ZrMethod* other) override;

    int suppElec = 10;
};

// Pump: the flow in mL/min.
class ZrMethod_Pump : public ZrMethod {
public:
    void CopyFrom(ZrObj* source) override;
    ZrMethod_Pump* Copy() override { return new ZrMethod_Pump; }
    std::string CheckRange() override;
    void ToTree(CKeyNode* tree) override;
    bool FromTree(CKeyNode* tree) override;
    bool IsEqual(ZrMethod* other) override;

    double pumpFlow = 0.1;
};

// Temperature control: cell and column temperature in degrees C.
class ZrMethod_Temp : public ZrMethod {
public:
    void CopyFrom(ZrObj* source) override;
    ZrMethod_Temp* Copy() override { return new ZrMethod_Temp; }
    std::string CheckRange() override;
    void ToTree(CKeyNode* tree) override;
    bool FromTree(CKeyNode* tree) override;
    bool IsEqual(ZrMethod* other) override;

    double tempDec = 35.0;
    double tempCol = 35.0;
};

// Detector: automatic zero and the data rate.
class ZrMethod_Detector : public ZrMethod {
public:
    static constexpr int kDefaultHZ = 5;

    void CopyFrom(ZrObj* source) override;
    ZrMethod_Detector* Copy() override { return new ZrMethod_Detector; }
    std::string CheckRange() override;
    void ToTree(CKeyNode* tree) override;
    // A stored rate of 0 or below is refused (logged); the member keeps its
    // value.
    bool FromTree(CKeyNode* tree) override;
    bool IsEqual(ZrMethod* other) override;
    virtual int GetHZ() { return HZ; }
    virtual int GetYShowRadio() { return YShowRadio; }
    // Milliseconds between two points; a rate of 0 or below counts as the
    // default rate.
    virtual int GetTimeInterval();

    bool bAutoZero = false;
    int AutoZeroTime = 0;
    int HZ = kDefaultHZ;
    int YShowRadio = 1;  // display factor; not stored, compared or copied
};
