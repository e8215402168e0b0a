/*
 * Edits the number of decimals per result column: the list picks the column, the number field
 * holds its decimals, and a read-only sample shows the effect. Selecting a row loads the field,
 * whose textChanged signal runs OnDecimalsChanged, so typing a number and loading a different one
 * share one path. The outcome stays in m_decimals for the caller to read.
 */
#include "ZrCDS/ProcessView/ZrResultColSetDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "ZrUI/Edit/CEditNumber.h"

namespace {
// The number the sample field writes with the chosen decimals.
constexpr double kSample = 1.123456;
}

ZrResultColSetDlg::ZrResultColSetDlg(const int* decimals, const std::vector<CRecordItemInfo>& columns,
                                     QWidget* parent)
    : ZrDialog(104, parent), m_columns(columns)
{
    if (decimals != nullptr && columns.size() == size_t(kColumns))
        std::copy(decimals, decimals + kColumns, m_decimals.begin());
    setWindowTitle(QStringLiteral("设置列"));
    resize(DluSize(220, 160));
    m_list = new QListWidget(this);
    Place(m_list, 1059, QRect(7, 7, 110, 146));
    auto* label = new QLabel(QStringLiteral("小数点位数"), this);
    Place(label, 0, QRect(125, 9, 60, 10));
    m_number = new CEditNumber(this);
    Place(m_number, 1003, QRect(125, 22, 88, 14));
    m_sample = new QLineEdit(this);
    m_sample->setReadOnly(true);
    Place(m_sample, 1004, QRect(125, 42, 88, 14));
    connect(AddButton(1, QStringLiteral("确定"), QRect(163, 139, 50, 14), true), &QPushButton::clicked, this,
            [this] { OnOK(); });
    connect(m_list, &QListWidget::currentRowChanged, this, [this] { OnSelChanged(); });
    connect(m_number, &QLineEdit::textChanged, this, [this] { OnDecimalsChanged(); });
}

BOOL ZrResultColSetDlg::OnInitDialog()
{
    ZrDialog::OnInitDialog();
    m_number->SetInt(true);
    m_number->SetLimit(-1, 6);
    {
        // Blocked so that filling the list and selecting row 0 does not run OnSelChanged; the
        // field is loaded by hand below.
        const QSignalBlocker block(m_list);
        for (const CRecordItemInfo& c : m_columns)
            m_list->addItem(c.m_strCaption);
        if (!m_columns.empty())
            m_list->setCurrentRow(0);
    }
    if (!m_columns.empty()) {
        const QSignalBlocker block(m_number);
        m_number->setText(QString::number(m_decimals[0]));
        m_number->setReadOnly(m_decimals[0] == -1);
    }
    m_bChanged = false;
    return TRUE;
}

void ZrResultColSetDlg::OnSelChanged()
{
    const int row = m_list->currentRow();
    // currentRow is -1 without a selection, and the list may hold more rows than m_decimals has
    // entries.
    if (row < 0 || row >= kColumns)
        return;
    m_number->setReadOnly(m_decimals[row] == -1);
    m_number->setText(QString::number(m_decimals[row]));
}

void ZrResultColSetDlg::OnDecimalsChanged()
{
    m_bChanged = true;
    const int row = m_list->currentRow();
    bool ok = false;
    const int n = m_number->text().toInt(&ok);
    if (row < 0 || row >= kColumns || !ok || n < -1 || n > 6)
        return;
    // -1 marks a column without decimals: the sample is emptied and the stored value is left
    // alone.
    if (n == -1) {
        m_sample->clear();
        return;
    }
    m_decimals[row] = n;
    // Rounds rather than cuts: n = 4 gives 1.1235, n = 0 gives 1.
    m_sample->setText(QString::asprintf("%.*f", n, kSample));
}
