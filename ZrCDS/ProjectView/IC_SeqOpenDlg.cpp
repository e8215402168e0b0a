/*
 * Lists the sequences that one instrument has in the current project and lets a permitted user
 * delete one. The dialog supplies the tab and report controllers; the report controller fills the
 * rows and calls back into the dialog when a sequence is removed, so that both drop the same
 * object. Saving, renaming and row selection run the other way, from the dialog to the database
 * tool or the list. The project is fetched anew for each operation, and a missing one ends that
 * operation early.
 */
#include "ZrCDS/ProjectView/IC_SeqOpenDlg.h"

#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrInstrumentMgr.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ProjectView/ZrSeqTabController.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrDevicePlus/ui/ZrModifyReasonDlg.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CXTPToolBar.h"
#include "ZrUser/ZrUser/ZrUserOperateMgr.h"
#include "ZrUser/ZrUser/ZrUserRight.h"

namespace {

constexpr int ID_DELETE = 111;

QString InstrumentName(IC_Seq* seq)
{
    ZrInstrument* instrument = ZrInstrumentMgr::GetInstance()->GetInstrumentByGuid(seq->InstrumentGuid);
    // An instrument GUID that no longer resolves gives an empty cell instead of a failed row.
    return instrument ? QString::fromStdString(instrument->m_name) : QString();
}

}  // namespace

ZrSeqSelRecord::ZrSeqSelRecord(IC_Seq* seq) : CRecord_WebRecord<IC_Seq>(seq)
{
    // Items are added in column order, name first and instrument second, matching columns 0 and 1
    // set up in InitReport.
    AddItem(new CXTPReportRecordItemText(QString::fromStdWString(seq->GetName())));
    AddItem(new CXTPReportRecordItemText(InstrumentName(seq)));
}

ZrSeqReportController::ZrSeqReportController(ZrInstrument* instrument, ZrOpenDlg* dlg)
    : ZrOpenReportController<IC_Seq, ZrOpenDlg>(dlg), m_pInstrument(instrument), m_pDlg(dlg)
{
}

bool ZrSeqReportController::InitReport()
{
    CEditReportController::InitReport();
    const char* captions[] = {"序列名称", "所属仪器"};
    for (int i = 0; i < 2; ++i)
        CreateOneCol(i, CRecordItemInfo(0, i, "", captions[i], "", 80, false, true, -1, true, true, false, 0));
    AllowEdit(false);
    return true;
}

bool ZrSeqReportController::FillReport()
{
    ZrProject* project = ZrProjectMgr::GetInstance().GetCurProject();
    // Without a report, an instrument or a current project there is nothing to list, and false is
    // returned before any row is added.
    if (m_pReport == nullptr || m_pInstrument == nullptr || project == nullptr)
        return false;
    std::vector<IC_Seq*> seqs;
    project->GetSeqsByInstrument(m_pInstrument->m_guid, seqs);
    for (IC_Seq* seq : seqs)
        m_pReport->AddRecord(new ZrSeqSelRecord(seq));
    return true;
}

bool ZrSeqReportController::CreateToolBar(CXTPToolBar& bar, QWidget* parent)
{
    // View and read-only modes get no toolbar, so OnDel cannot be reached from a button there.
    if (m_pDlg->GetFlag() == OPEN_VIEW || m_pDlg->GetFlag() == OPEN_READONLY)
        return false;
    bar.CreateToolBar(0, parent);
    bar.AddCustumButton(ID_DELETE, QStringLiteral("删除序列"), [this] { OnDel(); },
                        ZrUserRight::IsCanOperate(MODULE_SEQ, RIGHT_DELETE));
    return true;
}

// Runs every check and prompt before touching the project: focused row, right, confirmation,
// reason, current project. Leaving at any of them changes nothing.
void ZrSeqReportController::OnDel()
{
    auto* record = dynamic_cast<ZrSeqSelRecord*>(GetFocusRecord());
    if (record == nullptr) {
        ZrMessageBox(QStringLiteral("请选择一个序列"), MB_OK);
        return;
    }
    // The button may have been enabled for another user.
    if (!ZrUserRight::IsCanOperate(MODULE_SEQ, RIGHT_DELETE))
        return;
    if (ZrMessageBox(QStringLiteral("确定要删除吗？"), MB_OKCANCEL) != IDOK)
        return;
    std::string reason;
    if (!ZrModifyReasonDlg::GetModifyReason(reason))
        return;
    ZrProject* project = ZrProjectMgr::GetInstance().GetCurProject();
    if (project == nullptr)
        return;
    IC_Seq* seq = record->GetObj();
    // Name and GUID are copied now because the log entry is written after the sequence has been
    // deleted.
    const std::string name = seq->m_name;
    const std::string guid = seq->m_guid;
    // If the project refuses the deletion, the row stays and no operation is logged.
    if (!project->DeleteSeq(seq))
        return;
    m_pDlg->DelObject(seq);
    m_pReport->GetRecords()->RemoveRecord(record);
    m_pReport->Populate();
    ZrUserOperateMgr::GetInstance()->RecordOperation(MODULE_SEQ, name, guid, "删除序列‘" + name + "’", "", "",
                                                     reason);
}

IC_SeqOpenDlg::IC_SeqOpenDlg(ZrInstrument* instrument, OpenFlag flag, QWidget* parent)
    : ZrOpenDlg(MODULE_SEQ, flag, 15233, parent), m_pInstrument(instrument)
{
}

ZrSeqTabController* IC_SeqOpenDlg::GetTabs() const
{
    // The cast holds because CreateTabController creates exactly this type; change both together.
    return static_cast<ZrSeqTabController*>(m_pTabController);
}

ZrOpenTabController* IC_SeqOpenDlg::CreateTabController()
{
    return new ZrSeqTabController(nullptr, m_flag);
}

CEditReportController* IC_SeqOpenDlg::CreateReportController()
{
    return new ZrSeqReportController(m_pInstrument, this);
}

void IC_SeqOpenDlg::DoSave()
{
    // A current object that is null or not a sequence is skipped without an error.
    if (auto* seq = dynamic_cast<IC_Seq*>(m_pCurObj))
        ZrDBTool::GetInstance().UpdateProjectTemplate(seq);
}

void IC_SeqOpenDlg::DoSaveName(const QString& name)
{
    // Taken before the base call, so the row refreshed is that of the object current when the
    // rename began, even if the base changes m_pCurObj.
    IC_Object* renamed = m_pCurObj;
    ZrOpenDlg::DoSaveName(name);
    GetSeqs()->RenameFocusRecord(renamed);
}

bool IC_SeqOpenDlg::CheckName(const std::string& guid, const QString& name)
{
    ZrProject* project = ZrProjectMgr::GetInstance().GetCurProject();
    return project && project->IsSeqNameExist(guid, name.toStdString());
}

void IC_SeqOpenDlg::SelectRowOf(IC_Object* obj)
{
    GetSeqs()->SelectRowOf(obj);
}
