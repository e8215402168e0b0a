/*
 * Edits a project's name in a line edit, and creates project pages while a ResourceChange for
 * ZrCDS.dll is alive. Flush loads the name into the edit, Check refuses an empty or already used
 * name, and Done writes the text back. Done does not test the name again, so Check has to come
 * first.
 */
#include "ZrCDS/ProjectView/ZrProjectName_Dlg.h"

#include <QLabel>
#include <QLineEdit>

#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/RecourceChange/ResourceChange.h"

void ZrProjectBase_Dlg::CreateWnd(QWidget* parent)
{
    // A named local lives until the method returns and so spans the base call; an unnamed
    // temporary would be gone before it.
    ResourceChange change(QStringLiteral("ZrCDS.dll"));
    CSubDlgBase::CreateWnd(parent);
}

int ZrProjectBase_Dlg::CreatePaneWnd(const QRect& rect, QWidget* parent)
{
    ResourceChange change(QStringLiteral("ZrCDS.dll"));
    return CSubDlgBase::CreatePaneWnd(rect, parent);
}

ZrProjectName_Dlg::ZrProjectName_Dlg(ZrProject* project, OpenFlag flag, QWidget* parent)
    : ZrProjectBase_Dlg(project, 142, flag, parent)
{
    auto* label = new QLabel(QStringLiteral("项目名称："), this);
    label->setGeometry(20, 24, 80, 20);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("1024"));
    m_edit->setGeometry(100, 22, 240, 22);
    // textEdited is emitted for typing but not for setText, so Flush does not mark the page as
    // changed.
    connect(m_edit, &QLineEdit::textEdited, this, [this] { OnEditChanged(); });
}

BOOL ZrProjectName_Dlg::OnInitDialog()
{
    ZrProjectBase_Dlg::OnInitDialog();
    m_edit->setMaxLength(32);
    m_edit->setFocus();
    Flush();
    return TRUE;
}

void ZrProjectName_Dlg::Flush()
{
    m_edit->setText(m_pProject ? QString::fromStdWString(m_pProject->GetName()) : QString());
}

bool ZrProjectName_Dlg::Check()
{
    const QString name = m_edit->text();
    if (name.isEmpty()) {
        ZrMessageBox(this, QStringLiteral("项目名称不能为空！"), QString(), MB_OK);
        return false;
    }
    const std::string guid = m_pProject ? m_pProject->m_guid : std::string();
    if (ZrProjectMgr::GetInstance().IsProjectNameExist(guid, name.toStdWString())) {
        ZrMessageBox(this, QStringLiteral("项目名称已存在！"), QString(), MB_OK);
        return false;
    }
    return true;
}

bool ZrProjectName_Dlg::Done()
{
    if (IsChanged() && m_pProject) {
        m_pProject->SetName(m_edit->text().toStdWString());
        // Cleared so that a second Done without new typing writes nothing.
        SetChanged(false);
    }
    return true;
}
