#pragma once
// Root of every stored object: a name, a GUID text made at construction,
// the number of its database row and a deleted mark.
#include <string>

#include <rapidjson/document.h>

class ZrObj {
public:
    ZrObj();
    ZrObj(const ZrObj& other) = default;
    ZrObj& operator=(const ZrObj& other) = default;
    virtual ~ZrObj() = default;

    // Copies GUID, name and deleted mark (not the row number).
    virtual void CopyFrom(ZrObj* other);
    // A new object owned by the caller; the base gives a fresh, empty one.
    virtual ZrObj* Copy();
    // Writes the differences to other into diff; the base writes nothing.
    virtual bool GetDiff(ZrObj* other, rapidjson::Value& diff,
                         rapidjson::MemoryPoolAllocator<>& allocator);
    virtual bool IsVisible();
    virtual void SetDel();
    // A text describing an operation on the object; the base gives "".
    virtual std::string GetOpContext(int operation);

    std::string m_name;
    std::string m_guid;
    int m_id = -1;
    int m_del = 0;
};
