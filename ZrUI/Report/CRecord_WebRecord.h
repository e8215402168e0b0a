#pragma once
// A table row bound to one object of the listed type (not owned).
#include "ZrUI/Report/CEditRecord.h"

template <class T>
class CRecord_WebRecord : public CEditRecord {
public:
    explicit CRecord_WebRecord(T* object = nullptr) : m_pObj(object) {}
    T* GetObj() const { return m_pObj; }
    void SetObj(T* object) { m_pObj = object; }

    T* m_pObj;
};
