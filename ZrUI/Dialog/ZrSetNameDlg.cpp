/*
 * Builds the name dialog in the constructors, fills it in OnInitDialog and checks the typed name
 * in OnOK, which closes the dialog with 1 or leaves it open after a message.
 */
#include "ZrUI/Dialog/ZrSetNameDlg.h"

#include <QLineEdit>
#include <QPushButton>

#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrUI/Dialog/ZrMessageBox.h"

ZrSetNameDlg::ZrSetNameDlg(const QString& name, QWidget* parent) : ZrDialog(176, parent), m_strName(name)
{
    BuildTemplate();
}

ZrSetNameDlg::ZrSetNameDlg(const QString& title, const QString& name, QWidget* parent)
    : ZrDialog(176, parent), m_strTitle(title), m_strName(name)
{
    BuildTemplate();
}

void ZrSetNameDlg::BuildTemplate()
{
    setWindowTitle(QStringLiteral("设置名称"));
    setFixedSize(DluSize(316, 35));
    m_edit = new QLineEdit(this);
    Place(m_edit, 1000, QRect(14, 10, 222, 14));
    QPushButton* ok = AddButton(1, QStringLiteral("确定"), QRect(246, 10, 50, 14), true);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
}

BOOL ZrSetNameDlg::OnInitDialog()
{
    ZrDialog::OnInitDialog();
    if (!m_strTitle.isEmpty())
        setWindowTitle(m_strTitle);
    m_edit->setText(m_strName);
    // Set after the text, this also cuts a longer initial name: of 40 characters the first 32
    // stay.
    m_edit->setMaxLength(32);
    m_edit->setFocus();
    return FALSE;
}

void ZrSetNameDlg::OnOK()
{
    // Stored before the checks, so GetName is an accepted name only once the dialog has ended with
    // 1.
    m_strName = m_edit->text();
    if (m_strName.isEmpty()) {
        ZrMessageBox(this, QStringLiteral("名字不能为空"), QString(), MB_OK);
        return;
    }
    if (m_checkFunc && m_checkFunc(m_strName.toStdString())) {
        ZrMessageBox(this, QStringLiteral("名称已存在"), QString(), MB_OK);
        return;
    }
    EndDialog(1);
}
