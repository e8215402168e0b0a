/*
 * Lays out a check box and a minutes edit, and on OK writes the entered start delay into the
 * sequence.
 */
#include "ZrCDS/ProjectView/ZrSeqRunSetDlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "ZrCDS/Project/IC_Seq.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Edit/CEditNumber.h"

ZrSeqRunSetDlg::ZrSeqRunSetDlg(IC_Seq* seq, QWidget* parent) : ZrDialog(5024, parent), m_pSeq(seq)
{
    setWindowTitle(QStringLiteral("序列运行设置"));
    resize(DluSize(180, 60));
    m_check = new QCheckBox(QStringLiteral("定时任务"), this);
    Place(m_check, 5008, QRect(10, 12, 50, 12));
    m_edit = new CEditNumber(this);
    Place(m_edit, 5015, QRect(64, 10, 60, 14));
    m_edit->SetInt(true);
    Place(new QLabel(QStringLiteral("min"), this), -1, QRect(128, 12, 20, 10));
    QPushButton* ok = AddButton(1, QStringLiteral("确定"), QRect(66, 40, 50, 14), true);
    QPushButton* cancel = AddButton(2, QStringLiteral("取消"), QRect(122, 40, 50, 14));
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

// With the box unchecked, m_delay keeps the value it had. A negative entry is raised to zero: "15"
// stores 15, "-5" stores 0. The dialog closes with IDOK in either case.
void ZrSeqRunSetDlg::OnOK()
{
    // An empty or unreadable edit is no delay.
    if (m_check->isChecked() && m_pSeq)
        m_pSeq->m_delay = std::max(0, m_edit->text().toInt());
    EndDialog(IDOK);
}
