/*
 * Keeps its own copies of the column descriptions and the decimals; the caller reads the outcome
 * back through GetDecimals and IsChanged.
 */
#pragma once
// "设置列": the decimals of each result column.
#include <array>
#include <vector>

#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUI/Report/CRecordItemInfo.h"

class CEditNumber;
class QLineEdit;
class QListWidget;

class ZrResultColSetDlg : public ZrDialog {
    Q_OBJECT
public:
    static constexpr int kColumns = 23;
    // The decimals are copied only when exactly 23 columns are given.
    ZrResultColSetDlg(const int* decimals, const std::vector<CRecordItemInfo>& columns, QWidget* parent = nullptr);

    const std::array<int, kColumns>& GetDecimals() const { return m_decimals; }
    bool IsChanged() const { return m_bChanged; }

    void OnSelChanged();
    void OnDecimalsChanged();

    QListWidget* GetList() const { return m_list; }
    CEditNumber* GetNumber() const { return m_number; }
    QLineEdit* GetSample() const { return m_sample; }

protected:
    BOOL OnInitDialog() override;

private:
    std::vector<CRecordItemInfo> m_columns;
    // Indexed by list row; -1 makes the number field read-only for that column. All zeros when the
    // constructor copied nothing.
    std::array<int, kColumns> m_decimals{};
    // Cleared at the end of OnInitDialog, then set by each change of the field's text.
    bool m_bChanged = false;
    QListWidget* m_list = nullptr;
    CEditNumber* m_number = nullptr;
    QLineEdit* m_sample = nullptr;
};
