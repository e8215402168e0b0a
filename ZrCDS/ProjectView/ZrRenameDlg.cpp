/*
 * Takes a replacement name in a small dialog: OnInitDialog loads the length limit and the old name
 * into the edit, and OnOK stores the text and closes if it is acceptable.
 */
#include "ZrCDS/ProjectView/ZrRenameDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ZrUI/Dialog/ZrMessageBox.h"

ZrRenameDlg::ZrRenameDlg(QWidget* parent) : ZrDialog(5008, parent)
{
    setWindowTitle(QStringLiteral("修改名称"));
    resize(DluSize(220, 50));
    Place(new QLabel(QStringLiteral("名称："), this), -1, QRect(7, 10, 30, 10));
    m_edit = new QLineEdit(this);
    Place(m_edit, 1092, QRect(40, 8, 173, 14));
    QPushButton* ok = AddButton(1, QStringLiteral("确定"), QRect(163, 29, 50, 14), true);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
}

BOOL ZrRenameDlg::OnInitDialog()
{
    ZrDialog::OnInitDialog();
    m_edit->setMaxLength(m_nLimit);
    m_edit->setText(m_strOldName);
    m_edit->setFocus();
    return FALSE;
}

void ZrRenameDlg::OnOK()
{
    // Stored before the tests, so m_strNewName can hold a refused name while the dialog stays
    // open.
    m_strNewName = m_edit->text();
    if (m_strNewName.isEmpty())
        return;
    if (m_strNewName != m_strOldName && m_checkFunc && !m_checkFunc(m_strNewName))
        return;
    EndDialog(IDOK);
}
