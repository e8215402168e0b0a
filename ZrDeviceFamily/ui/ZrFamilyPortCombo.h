/*
 * Adapts a Qt combo box to the CComboBox interface by forwarding calls to the widget. Item
 * pointers are stored as integers in the item data, and this class does not free them.
 */
#pragma once
// A Qt combo box as the port list the serial channel fills; items carry
// the port's address.
#include <QComboBox>
#include <QVariant>

#include "ZrPipe/CComboBox.h"

class ZrFamilyPortCombo : public CComboBox {
public:
    explicit ZrFamilyPortCombo(QComboBox* box) : m_box(box) {}
    bool IsWindow() const override { return m_box != nullptr; }
    int AddString(const std::wstring& text) override
    {
        m_box->addItem(QString::fromStdWString(text));
        return m_box->count() - 1;
    }
    int GetCount() const override { return m_box->count(); }
    void* GetItemDataPtr(int index) const override
    {
        // An item without data gives 0 and so a null pointer.
        return reinterpret_cast<void*>(m_box->itemData(index).value<quintptr>());
    }
    void SetItemDataPtr(int index, void* data) override
    {
        m_box->setItemData(index, QVariant::fromValue(reinterpret_cast<quintptr>(data)));
    }
    void SetCurSel(int index) override { m_box->setCurrentIndex(index); }

private:
    // Not owned; it must outlive this adapter's use.
    QComboBox* m_box;
};
