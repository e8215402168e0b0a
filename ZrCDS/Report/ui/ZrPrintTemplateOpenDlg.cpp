/*
 * Lists the stored print templates together with a tab view and lets the user pick, rename or
 * delete one. The dialog supplies two controllers: one fills the grid with a record per template
 * from ZrPrintTemplateMgr, the other starts its tabs on the first template. The open flag steers
 * them: OPEN_VIEW gives no tool bar, and OPEN_READONLY makes a double click choose a template and
 * close the dialog. A deleted template passes from the manager to a list kept here.
 */
#include "ZrCDS/Report/ui/ZrPrintTemplateOpenDlg.h"

#include "ZrCDS/Report/ZrPrintTemplate.h"
#include "ZrCDS/Report/ZrPrintTemplateMgr.h"
#include "ZrCDS/Report/ui/ZrPrintTemplateTabController.h"
#include "ZrDevicePlus/ui/ZrModifyReasonDlg.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CXTPToolBar.h"
#include "ZrUser/ZrUser/ZrUserOperateMgr.h"
#include "ZrUser/ZrUser/ZrUserRight.h"

#include <memory>
#include <vector>

namespace {

QString OpenDlgText(const std::string& s)
{
    return QString::fromStdString(s);
}

void AddOpenDlgColumn(CEditReport* grid, int index, const QString& caption, int width)
{
    CXTPReportColumn* col = grid->AddColumn(new CXTPReportColumn(index, caption, width));
    col->SetAllowDrag(false);
    col->SetEditable(false);
}

// Deleted templates stay alive: pages, panes and print views may still
// point at them.
std::vector<std::unique_ptr<ZrPrintTemplate>>& Deleted()
{
    // The list lives until the program ends, and its unique_ptrs free the templates then.
    static std::vector<std::unique_ptr<ZrPrintTemplate>> list;
    return list;
}

}  // namespace

ZrPrintTemplateReportController::ZrPrintTemplateReportController(ZrPrintTemplateOpenDlg* dlg,
                                                                 OpenFlag flag)
    : ZrOpenReportController<ZrPrintTemplate, ZrOpenDlg>(dlg), m_flag(flag)
{
    m_bReadOnly = flag == OPEN_VIEW;
}

bool ZrPrintTemplateReportController::InitReport()
{
    CEditReportController::InitReport();
    AddOpenDlgColumn(m_pReport, 0, QStringLiteral("模板名称"), 80);
    AddOpenDlgColumn(m_pReport, 1, QStringLiteral("最后修改时间"), 80);
    return true;
}

bool ZrPrintTemplateReportController::FillReport()
{
    // Items are added in the order of the column indexes set in InitReport: 0 name, 1 modification
    // time.
    for (ZrPrintTemplate* t : ZrPrintTemplateMgr::GetInstance().GetPrintTemplates()) {
        auto* rec = new ZrPrintTemplateRecord(t);
        rec->SetReportController(this);
        rec->AddItem(new CXTPReportRecordItemText(OpenDlgText(t->m_name)))->SetEditable(false);
        rec->AddItem(new CXTPReportRecordItemText(OpenDlgText(t->GetLastModifyTimeCStr())))->SetEditable(false);
        m_pReport->AddRecord(rec);
    }
    return true;
}

bool ZrPrintTemplateReportController::CreateToolBar(CXTPToolBar& bar, QWidget* parent)
{
    if (m_flag == OPEN_VIEW)
        return false;
    bar.CreateToolBar(0, parent);
    bar.AddCustumButton(ID_DELETE, QStringLiteral("删除打印模板"), [this] { OnDelete(); },
                        ZrUserRight::IsCanOperate(MODULE_PRINT_TEMPLATE, RIGHT_DELETE));
    return true;
}

// CreateReportController sets m_dblClickFunc for OPEN_READONLY alone; without it a double click
// does nothing.
void ZrPrintTemplateReportController::OnLButtonDblClk(UINT, QPoint)
{
    if (m_dblClickFunc)
        if (ZrPrintTemplate* t = GetFocusObj())
            m_dblClickFunc(t);
}

void ZrPrintTemplateReportController::OnDelete()
{
    // The button got this right when the tool bar was built; testing again covers the moment of
    // the click.
    if (!ZrUserRight::IsCanOperate(MODULE_PRINT_TEMPLATE, RIGHT_DELETE))
        return;
    // The cast also gives null for a focused row of another record type.
    auto* rec = dynamic_cast<ZrPrintTemplateRecord*>(GetFocusRecord());
    if (rec == nullptr) {
        ZrMessageBox(nullptr, QStringLiteral("请选择一个模板"), QString(), MB_OK);
        return;
    }
    std::string reason;
    if (!ZrModifyReasonDlg::GetDeleteReason(reason))
        return;
    ZrPrintTemplate* t = rec->GetObj();
    if (t == nullptr)
        return;
    // Copied while the template is still registered, for the operation record at the end.
    const std::string name = t->m_name, guid = t->m_guid;
    if (!ZrPrintTemplateMgr::GetInstance().DelPrintTemplate(t)) {
        ZrMessageBox(nullptr, QStringLiteral("删除打印模板失败"), QString(), MB_OK);
        return;
    }
    // The manager has dropped t, so it is adopted here before m_funcDel runs and receives a
    // pointer that is still valid.
    Deleted().emplace_back(t);
    if (m_funcDel)
        m_funcDel(t);
    m_pReport->GetRecords()->RemoveRecord(rec);
    m_pReport->Populate();
    ZrUserOperateMgr::GetInstance()->RecordOperation(MODULE_PRINT_TEMPLATE, name, guid,
                                                     "删除打印模板‘" + name + "’", "", "", reason);
}

ZrPrintTemplateOpenDlg::ZrPrintTemplateOpenDlg(OpenFlag flag, QWidget* parent)
    : ZrOpenDlg(MODULE_PRINT_TEMPLATE, flag, 194, parent)
{
}

ZrOpenTabController* ZrPrintTemplateOpenDlg::CreateTabController()
{
    // With no templates stored, the tabs start on null.
    auto& list = ZrPrintTemplateMgr::GetInstance().GetPrintTemplates();
    auto* tabs = new ZrPrintTemplateTabController(list.empty() ? nullptr : list.front(), m_flag);
    // m_savedFunc is copied, so it has to be set on the dialog before the tabs are created.
    tabs->m_savedFunc = m_savedFunc;
    return tabs;
}

CEditReportController* ZrPrintTemplateOpenDlg::CreateReportController()
{
    auto* list = new ZrPrintTemplateReportController(this, m_flag);
    if (m_flag == OPEN_READONLY)
        list->m_dblClickFunc = [this](ZrPrintTemplate* t) { OnDbClicked(t); };
    return list;
}

ZrPrintTemplateTabController* ZrPrintTemplateOpenDlg::GetTemplateTabs() const
{
    return dynamic_cast<ZrPrintTemplateTabController*>(m_pTabController);
}

ZrPrintTemplateReportController* ZrPrintTemplateOpenDlg::GetTemplateList() const
{
    return dynamic_cast<ZrPrintTemplateReportController*>(m_pReportController);
}

void ZrPrintTemplateOpenDlg::OnDbClicked(ZrPrintTemplate* t)
{
    if (t == nullptr)
        return;
    // Set before EndDialog, so the selection is in place when the dialog returns IDOK.
    m_pSelTemplate = t;
    EndDialog(IDOK);
}

// True means that the name is already taken.
bool ZrPrintTemplateOpenDlg::CheckName(const std::string& guid, const QString& name)
{
    return ZrPrintTemplateMgr::GetInstance().IsPrintTemplateNameExist(guid, name.toStdWString());
}

void ZrPrintTemplateOpenDlg::DoSaveName(const QString& name)
{
    // Read before the base call, so the row renamed belongs to the object that was current at the
    // start, whatever the base does with m_pCurObj. The list controller must exist by then.
    IC_Object* renamed = m_pCurObj;
    ZrOpenDlg::DoSaveName(name);
    GetTemplateList()->RenameFocusRecord(renamed);
}

void ZrPrintTemplateOpenDlg::SelectRowOf(IC_Object* obj)
{
    GetTemplateList()->SelectRowOf(obj);
}
