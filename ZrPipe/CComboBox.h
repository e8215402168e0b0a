#pragma once
#include <string>

// The list a port choice is filled into. The user-interface side adapts its
// combo box to it; items carry an untyped pointer as their data.
class CComboBox {
public:
    virtual ~CComboBox() = default;
    // Whether the box's window exists.
    virtual bool IsWindow() const = 0;
    // Appends an item and returns its index.
    virtual int AddString(const std::wstring& text) = 0;
    virtual int GetCount() const = 0;
    virtual void* GetItemDataPtr(int index) const = 0;
    virtual void SetItemDataPtr(int index, void* data) = 0;
    virtual void SetCurSel(int index) = 0;
};
