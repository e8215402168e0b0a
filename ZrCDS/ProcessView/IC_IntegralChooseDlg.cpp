/*
 * Lets the user pick an integration method from a list, with a read-only table of its operations
 * beside it. SelChanged hands a method to the table, and the list controller calls it around a
 * deletion so that the two grids agree. The choice is the list's focused row, read through
 * GetSelIntegral when the dialog is confirmed. Deleting and renaming both ask for a reason before
 * they change anything and write the operation log afterwards.
 */
#include "ZrCDS/ProcessView/IC_IntegralChooseDlg.h"

#include <QListWidget>
#include <QPushButton>

#include "ZrCDS/IntegralInfo/IntegralInfo.h"
#include "ZrCDS/IntegralInfo/ZrIntegralMgr.h"
#include "ZrCDS/ProcessView/IC_IntegralopReportController.h"
#include "ZrCDS/ProcessView/ZrIntegralRecord.h"
#include "ZrCDS/ProcessView/ZrIntegralViewTool.h"
#include "ZrDevicePlus/ui/ZrModifyReasonDlg.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Dialog/ZrSetNameDlg.h"
#include "ZrUI/RecourceChange/ResourceChange.h"
#include "ZrUI/Report/CXTPReportColumn.h"
#include "ZrUI/Report/CXTPToolBar.h"
#include "ZrUser/ZrUser/ZrUserOperateMgr.h"

namespace {
constexpr int ID_DELETE = 111;
constexpr int ID_RENAME = 112;
}  // namespace

ZrIntegralChooseReportController::ZrIntegralChooseReportController(IC_IntegralChooseDlg* dlg)
    : ZrOpenReportController<IntegralInfo, IC_IntegralChooseDlg>(dlg), m_pDlg(dlg)
{
}

bool ZrIntegralChooseReportController::InitReport()
{
    CEditReportController::InitReport();
    ZrIntegralRecord::InitColumns(m_pReport);
    return true;
}

bool ZrIntegralChooseReportController::FillReport()
{
    ZrIntegralRecord::FillMethods(m_pReport);
    return true;
}

bool ZrIntegralChooseReportController::CreateToolBar(CXTPToolBar& bar, QWidget* parent)
{
    bar.CreateToolBar(0, parent);
    bar.AddCustumButton(ID_DELETE, QStringLiteral("删除方法"), [this] { OnDel(); }, !m_bReadOnly);
    bar.AddCustumButton(ID_RENAME, QStringLiteral("修改名字"), [this] { OnRename(); }, !m_bReadOnly);
    return true;
}

void ZrIntegralChooseReportController::OnDel()
{
    IntegralInfo* method = GetFocusObj();
    if (method == nullptr) {
        ZrMessageBox(QStringLiteral("请选择一个积分方法"), MB_OK);
        return;
    }
    if (ZrMessageBox(QStringLiteral("确定要删除吗"), MB_OKCANCEL) != IDOK)
        return;
    std::string reason;
    if (!ZrModifyReasonDlg::GetModifyReason(reason))
        return;
    // Copied now because the log entry is written after DelIntegral, when the method's own fields
    // may be gone.
    const std::string name = method->m_name;
    const std::string guid = method->m_guid;
    // The table must not show the method once it is gone.
    m_pDlg->SelChanged(nullptr);
    if (!ZrIntegralMgr::GetInstance()->DelIntegral(method)) {
        ZrMessageBox(QStringLiteral("积分方法删除失败"), MB_OK | MB_ICONERROR);
        m_pDlg->SelChanged(method);
        return;
    }
    ZrUserOperateMgr::GetInstance()->RecordOperation(MODULE_CHROM, name, guid, "删除积分方法：" + name, "", "",
                                                     reason);
    if (CRecord_WebRecord<IntegralInfo>* record = RecordOf(method))
        m_pReport->GetRecords()->RemoveRecord(record);
    m_pReport->Populate();
    // The focus may now be on another method or on none; with null the table stays empty.
    m_pDlg->SelChanged(GetFocusObj());
}

void ZrIntegralChooseReportController::OnRename()
{
    IntegralInfo* method = GetFocusObj();
    if (method == nullptr) {
        ZrMessageBox(QStringLiteral("请选择一个积分方法"), MB_OK);
        return;
    }
    QString newName;
    {
        // The block ends the resource switch and the name dialog before the reason is asked for;
        // the new name is what outlives it.
        ResourceChange change(QStringLiteral("ZrUI.dll"));
        ZrSetNameDlg dlg(QString::fromStdString(method->m_name), m_pDlg);
        dlg.SetCheckFunc([](const std::string& name) { return ZrIntegralMgr::GetInstance()->IsNameExist(name); });
        if (dlg.DoModal() != IDOK)
            return;
        newName = dlg.GetName();
    }
    // The method is still untouched here, so cancelling the reason keeps the old name.
    std::string reason;
    if (!ZrModifyReasonDlg::GetModifyReason(reason))
        return;
    // SetName overwrites the name, and the log entry needs both the old and the new one.
    const std::string oldName = method->m_name;
    const std::string name = newName.toStdString();
    method->SetName(std::wstring(newName.toStdWString()));
    ZrUserOperateMgr::GetInstance()->RecordOperation(MODULE_CHROM, method, "修改积分方法名称：" + oldName, oldName,
                                                     name, reason);
    RenameFocusRecord(method);
}

IC_IntegralChooseDlg::IC_IntegralChooseDlg(const QString&, QWidget* parent)
    : ZrDialog(15215, parent), m_pList(std::make_unique<ZrIntegralChooseReportController>(this))
{
    setWindowTitle(QStringLiteral("积分方法"));
    // These list widgets mark the places of the two grids: OnInitDialog creates the panes over
    // them and finds them by the ids 1061 and 1060.
    Place(new QListWidget, 1061, QRect(0, 0, 228, 280));
    Place(new QListWidget, 1060, QRect(234, 0, 515, 280));
    QPushButton* ok = AddButton(1, QStringLiteral("确定"), QRect(695, 285, 50, 14), true);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    resize(ZrDialog::DluSize(751, 303));
}

IC_IntegralChooseDlg::~IC_IntegralChooseDlg()
{
    // The panes let go of the controllers while both still exist; the unique_ptrs free them after
    // this body.
    m_listPane.SetController(nullptr);
    m_tablePane.SetController(nullptr);
}

BOOL IC_IntegralChooseDlg::OnInitDialog()
{
    // The table starts without chromatogram or method, and OPEN_VIEW makes it read-only. It is
    // created before the list's pane, so a selection reported by the list finds it there.
    m_pTable = std::make_unique<IC_IntegralopReportController>(nullptr, nullptr, OPEN_VIEW);
    integralview::CreatePaneOver(m_tablePane, m_pTable.get(), GetDlgItem(1060));
    integralview::CreatePaneOver(m_listPane, m_pList.get(), GetDlgItem(1061));
    m_pList->OnReportSelChanged(0);
    return TRUE;
}

bool IC_IntegralChooseDlg::SelChanged(IntegralInfo* method)
{
    // A selection that arrives before OnInitDialog has made the table is not shown.
    if (m_pTable)
        m_pTable->UpdateChromIntegral(nullptr, method);
    return method != nullptr;
}

void IC_IntegralChooseDlg::OnDbClicked(IntegralInfo*)
{
    // The argument is not needed: OnOK reads the focused row, and its check for a missing choice
    // then covers a double click too.
    OnOK();
}

bool IC_IntegralChooseDlg::DelObject(IntegralInfo*)
{
    return true;
}

IntegralInfo* IC_IntegralChooseDlg::GetSelIntegral()
{
    return m_pList->GetFocusObj();
}

void IC_IntegralChooseDlg::OnOK()
{
    // Without a focused row the message is shown and the dialog stays open.
    if (GetSelIntegral() == nullptr) {
        ZrMessageBox(this, QStringLiteral("未找到积分方法"));
        return;
    }
    ZrDialog::OnOK();
}
