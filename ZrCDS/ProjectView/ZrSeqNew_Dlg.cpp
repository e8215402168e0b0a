/*
 * Runs the dialog that names a sequence and edits its templates on tabs. The constructor places
 * the name box and the buttons; the tabs wait for OnInitDialog, which measures their area from the
 * OK button. OK checks the name, then the pages, and in modify mode has a change confirmed before
 * name and pages are written into the sequence.
 */
#include "ZrCDS/ProjectView/ZrSeqNew_Dlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/ProjectView/ZrSeqTabController.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrUI/Dialog/ZrMessageBox.h"

ZrSeqNew_Dlg::ZrSeqNew_Dlg(IC_Seq* seq, OpenFlag flag, QWidget* parent)
    : ZrOpDlg2<ZrDialog>(seq, MODULE_SEQ, flag, 15232, parent)
{
    resize(DluSize(420, 300));
    Place(new QLabel(QStringLiteral("序列名称："), this), -1, QRect(7, 8, 40, 10));
    m_nameEdit = new QLineEdit(this);
    Place(m_nameEdit, 1031, QRect(50, 6, 200, 14));
    QPushButton* ok = AddButton(1, QStringLiteral("确定"), QRect(300, 280, 50, 14), true);
    QPushButton* cancel = AddButton(2, QStringLiteral("取消"), QRect(360, 280, 50, 14));
    connect(ok, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

ZrSeqNew_Dlg::~ZrSeqNew_Dlg()
{
    // The pane is a member and outlives this body, so it must let go of the controller before the
    // delete. If OnInitDialog did not run, the pointer is still null and the delete does nothing.
    m_tabPane.SetController(nullptr);
    delete m_pTabController;
}

IC_Seq* ZrSeqNew_Dlg::GetObj() const
{
    return static_cast<IC_Seq*>(m_pObj);
}

BOOL ZrSeqNew_Dlg::OnInitDialog()
{
    ZrOpDlg2<ZrDialog>::OnInitDialog();
    IC_Seq* seq = GetObj();
    m_nameEdit->setMaxLength(50);
    m_nameEdit->setText(seq ? QString::fromStdWString(seq->GetName()) : QString());
    const QRect okRect = GetDlgItem(1)->geometry();
    // Below the name, down to 2 units above the OK button.
    const int top = DluRect(0, 24, 0, 0).top();
    // In dialog units the height is 280 - 2 - 24 = 254.
    const QRect area(0, top, width(), okRect.top() - DluSize(0, 2).height() - top);
    m_pTabController = new ZrSeqTabController(seq, m_flag);
    m_tabPane.SetController(m_pTabController);
    m_tabPane.CreatePaneWnd(area, this);
    m_pTabController->SetCurSel(0);
    // The pages are made after the read-only pass of the base.
    if (m_flag == OPEN_VIEW || m_flag == OPEN_READONLY)
        InitView();
    m_nameEdit->setFocus();
    return FALSE;
}

void ZrSeqNew_Dlg::OnOk()
{
    IC_Seq* seq = GetObj();
    if (seq == nullptr)
        return;
    const QString name = m_nameEdit->text();
    // A name of spaces alone counts as empty.
    if (name.trimmed().isEmpty()) {
        ZrMessageBox(this, QStringLiteral("序列名称不能为空！"), QString(), MB_OK);
        return;
    }
    ZrProject* project = seq->GetProject();
    if (project && project->IsSeqNameExist(seq->m_guid, name.toStdString())) {
        ZrMessageBox(this, QStringLiteral("序列名已存在"), QString(), MB_OK);
        return;
    }
    if (!m_pTabController->Check())
        return;
    // Both answers are taken before anything is written, since SetName would make the names equal.
    // FinishOp also precedes the first write, so a refusal leaves the sequence untouched and the
    // dialog open.
    const bool nameChanged = name.toStdWString() != seq->GetName();
    const bool pagesChanged = m_pTabController->IsChanged();
    if (m_flag == OPEN_MODIFY && (nameChanged || pagesChanged) && !FinishOp())
        return;
    if (nameChanged)
        seq->SetName(name.toStdWString());
    m_pTabController->Done();
    if (m_flag == OPEN_MODIFY && pagesChanged)
        ZrDBTool::GetInstance().UpdateProjectTemplate(seq);
    if (m_flag == OPEN_NEW)
        FinishOp();
    EndDialog(IDOK);
}
