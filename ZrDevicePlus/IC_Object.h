#pragma once
// Base of every object of the device model and the data system: a stored
// object with its kind, and its name and GUID as wide text for the views.
#include <string>

#include "ZrBase/ZrObj.h"

enum ICObjectType : int {
    IC_OBJ_DEFAULT = 0,
    IC_OBJ_PROJECT = 1,
    IC_OBJ_SEQUENCE = 2,
    IC_OBJ_SUBDEVICE_METHOD = 4,
    IC_OBJ_ANALYSIS_METHOD = 5,
    IC_OBJ_CHROMATOGRAM = 6,
    IC_OBJ_INSTRUMENT = 7,
    IC_OBJ_DEVICE = 8,
    IC_OBJ_SUBDEVICE = 9,
    IC_OBJ_QUANT_METHOD = 12,
    IC_OBJ_PRINT_TEMPLATE = 13,
};

class IC_Object : public ZrObj {
public:
    IC_Object() = default;
    IC_Object(const IC_Object& other) = default;
    IC_Object& operator=(const IC_Object& other) = default;
    ~IC_Object() override = default;

    // ZrObj's copy (GUID, name, deleted mark), then the kind when the
    // source is an IC_Object.
    void CopyFrom(ZrObj* source) override;

    // The most derived CopyFrom, then a fresh GUID of this object's own.
    virtual void CopyFrom_NewGuid(ZrObj* source);
    // Names longer than 254 characters are cut there.
    virtual void SetName(const std::wstring& name);
    virtual std::wstring GetName();

    ICObjectType GetObjType() const { return m_objType; }
    std::wstring GetGuidWStr() const;

protected:
    ICObjectType m_objType = IC_OBJ_DEFAULT;
};
