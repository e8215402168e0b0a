/*
 * Runs a browser in which the object picked in the list is loaded into the tab pages and the name
 * box, and a save takes both back. SelChanged guards the switch: in modify mode, unsaved edits
 * must be saved or given up before m_pCurObj moves on. OnSave checks the pages and the name, gets
 * the reason through FinishOp, and only then stores. The dialog owns both controllers, while
 * objects are held by plain pointer.
 */
#include "ZrDevicePlus/ui/ZrOpenDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ZrDevicePlus/IC_Object.h"
#include "ZrUI/Dialog/ZrMessageBox.h"

// The base gets no object and so takes no snapshot; the change list for the reason stays empty,
// and the object at work is m_pCurObj.
ZrOpenDlg::ZrOpenDlg(ZrModuleType module, OpenFlag flag, unsigned templateId, QWidget* parent)
    : ZrOpDlg2<ZrDialog>(nullptr, module, flag, static_cast<int>(templateId), parent)
{
    resize(DluSize(600, 320));
    auto* listHolder = new QWidget(this);
    Place(listHolder, 1059, QRect(4, 4, 150, 290));
    auto* tabHolder = new QWidget(this);
    Place(tabHolder, 1052, QRect(160, 4, 436, 270));
    auto* label = new QLabel(QStringLiteral("名称："), this);
    Place(label, -1, QRect(160, 282, 30, 10));
    m_nameEdit = new QLineEdit(this);
    Place(m_nameEdit, 1092, QRect(192, 280, 180, 14));
    QPushButton* ok = AddButton(1001, QStringLiteral("确定"), QRect(490, 300, 50, 14), true);
    QPushButton* save = AddButton(1002, QStringLiteral("保存"), QRect(546, 300, 50, 14));
    connect(ok, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(save, &QPushButton::clicked, this, [this] { OnSave(); });
    // textEdited reports typing but not setText, so loading an object's name does not count as a
    // change.
    connect(m_nameEdit, &QLineEdit::textEdited, this, [this] { m_bNameChanged = true; });
}

ZrOpenDlg::~ZrOpenDlg()
{
    // The panes are members and outlive this body, so they must let go of the controllers before
    // those are deleted.
    m_tabPane.SetController(nullptr);
    m_reportPane.SetController(nullptr);
    delete m_pTabController;
    delete m_pReportController;
}

void ZrOpenDlg::CreateWnd(QWidget* parent)
{
    CreateModeless(parent, parent != nullptr);
}

BOOL ZrOpenDlg::OnInitDialog()
{
    ZrOpDlg2<ZrDialog>::OnInitDialog();
    // The two holders only lend their rectangles to the panes and are hidden afterwards.
    QWidget* listHolder = GetDlgItem(1059);
    QWidget* tabHolder = GetDlgItem(1052);
    m_pTabController = CreateTabController();
    m_tabPane.SetController(m_pTabController);
    m_tabPane.CreatePaneWnd(tabHolder->geometry(), this);
    if (m_pTabController)
        m_pTabController->SetCurSel(0);
    m_pReportController = CreateReportController();
    m_reportPane.SetController(m_pReportController);
    m_reportPane.CreatePaneWnd(listHolder->geometry(), this);
    m_nameEdit->setMaxLength(32);
    listHolder->hide();
    tabHolder->hide();
    if (m_flag != OPEN_MODIFY)
        GetDlgItem(1002)->hide();
    if (m_flag == OPEN_VIEW)
        m_reportPane.GetReport().setEnabled(false);
    // Comes after the pages and the name box are ready, because a selection is loaded into both.
    if (m_pReportController)
        m_pReportController->OnReportSelChanged(0);
    m_bNameChanged = false;
    return FALSE;
}

bool ZrOpenDlg::SelChanged(IC_Object* obj)
{
    // False also covers picking the current object again, so it does not always mean a refusal.
    if (!obj || obj == m_pCurObj)
        return false;
    if (m_flag == OPEN_MODIFY && m_pCurObj &&
        ((m_pTabController && m_pTabController->IsChanged()) || m_bNameChanged)) {
        const int answer = ZrMessageBox(this, QStringLiteral("是否保存当前修改"), QString(),
                                        MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL) {
            SelectRowOf(m_pCurObj);
            return false;
        }
        if (answer == IDYES && !OnSave()) {
            // A refused save keeps the user on the object with the changes.
            SelectRowOf(m_pCurObj);
            return false;
        }
    }
    // Also reached after a No: the unsaved edits then give way to the new object.
    m_pCurObj = obj;
    if (m_pTabController)
        m_pTabController->UpdateObject(obj);
    m_nameEdit->setText(QString::fromStdWString(obj->GetName()));
    m_bNameChanged = false;
    return true;
}

void ZrOpenDlg::OnDbClicked(IC_Object* obj)
{
    if (m_flag != OPEN_READONLY || !obj)
        return;
    m_pCurObj = obj;
    EndDialog(IDOK);
}

bool ZrOpenDlg::DelObject(IC_Object* obj)
{
    // With no current object, the next SelChanged skips the save question.
    m_pCurObj = nullptr;
    if (m_pTabController)
        m_pTabController->DelObject(obj);
    return true;
}

bool ZrOpenDlg::FinishOp()
{
    if (m_flag != OPEN_MODIFY)
        return ZrOpDlg2<ZrDialog>::FinishOp();
    // Nothing is selected, so there is no change to explain or record.
    if (!m_pCurObj)
        return true;
    if (!GetModifyReason())
        return false;
    // Recorded for the selected object, since the base's own m_pObj is null here.
    ZrUserOperateMgr::GetInstance()->ModifyOperate(m_module, m_pCurObj, m_reason);
    return true;
}

void ZrOpenDlg::DoSaveName(const QString& name)
{
    if (m_pCurObj)
        m_pCurObj->SetName(name.toStdWString());
    m_bNameChanged = false;
}

bool ZrOpenDlg::CheckName(const std::string& guid, const QString& name)
{
    (void)guid;
    (void)name;
    return false;
}

bool ZrOpenDlg::OnSave()
{
    if (!m_pTabController || !m_pTabController->Check())
        return false;
    // Read before the pages are taken over, so DoSave depends on what the user had edited.
    const bool pagesChanged = m_pTabController->IsChanged();
    if (!pagesChanged && !m_bNameChanged)
        return true;
    // The name is checked before anything is stored, so a refused name
    // leaves both the pages and the store untouched.
    const QString name = m_nameEdit->text();
    if (m_bNameChanged) {
        if (name.trimmed().isEmpty()) {
            ZrMessageBox(this, QStringLiteral("名称不能为空"), QString(), MB_OK);
            return false;
        }
        if (CheckName(m_pCurObj ? m_pCurObj->m_guid : std::string(), name)) {
            ZrMessageBox(this, QStringLiteral("名称已存在"), QString(), MB_OK);
            return false;
        }
    }
    // Asked before Done, so a cancelled reason leaves the edits waiting in the pages.
    if (!FinishOp())
        return false;
    m_pTabController->Done();
    if (pagesChanged)
        DoSave();
    if (m_bNameChanged)
        DoSaveName(name);
    // With the marks cleared, a second save returns early and the next selection asks nothing.
    for (const QPointer<CSubDlgBase>& page : m_pTabController->GetPages())
        if (page)
            page->SetChanged(false);
    return true;
}

void ZrOpenDlg::OnOk()
{
    if (!m_pTabController || !m_pTabController->Check())
        return;
    // Without changes OnSave answers true at once, so OK closes the dialog without asking for a
    // reason.
    if (OnSave())
        EndDialog(IDOK);
}
