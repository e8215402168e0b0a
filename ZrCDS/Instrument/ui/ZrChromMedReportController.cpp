/*
 * Lists the analysis methods of one instrument and lets the user delete or copy the focused one.
 * Each row's record holds its method's pointer, and both actions start from the focused row,
 * change the instrument first and then bring the report into line. User rights decide whether the
 * toolbar buttons are enabled and are checked again in the handlers, and completed actions go into
 * the user operation record.
 */
#include "ZrCDS/Instrument/ui/ZrChromMedReportController.h"

#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrDevicePlus/ui/ZrModifyReasonDlg.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Report/CXTPToolBar.h"
#include "ZrUser/ZrUser/ZrUserOperateMgr.h"
#include "ZrUser/ZrUser/ZrUserRight.h"

ZrChromMedRecord::ZrChromMedRecord(ZrMethod_Analyse* method) : CRecord_WebRecord<ZrMethod_Analyse>(method)
{
    AddItem(new CXTPReportRecordItemText(QString::fromStdString(method->m_name)))->SetEditable(false);
}

ZrChromMedReportController::ZrChromMedReportController(ZrInstrument* instrument, ZrOpenDlg* dlg)
    : ZrOpenReportController<ZrMethod_Analyse, ZrOpenDlg>(dlg), m_pInstrument(instrument)
{
}

bool ZrChromMedReportController::InitReport()
{
    CEditReportController::InitReport();
    CXTPReportColumn* col = m_pReport->AddColumn(new CXTPReportColumn(0, QStringLiteral("方法名称"), 80));
    col->SetAllowDrag(false);
    col->SetSortable(false);
    col->SetEditable(false);
    return true;
}

bool ZrChromMedReportController::FillReport()
{
    // Without an instrument the report stays empty, which still counts as success.
    if (!m_pInstrument)
        return true;
    for (ZrMethod_Analyse* method : m_pInstrument->GetMeds()) {
        auto* rec = new ZrChromMedRecord(method);
        rec->SetReportController(this);
        m_pReport->AddRecord(rec);
    }
    return true;
}

bool ZrChromMedReportController::CreateToolBar(CXTPToolBar& bar, QWidget* parent)
{
    // In read-only mode no toolbar is built, and false tells the caller so.
    if (m_bReadOnly)
        return false;
    bar.CreateToolBar(0, parent);
    bar.AddCustumButton(ID_DELETE, QStringLiteral("删除色谱方法"), [this] { OnDel(); },
                        ZrUserRight::IsCanOperate(MODULE_METHOD, RIGHT_DELETE));
    bar.AddCustumButton(ID_COPY, QStringLiteral("复制"), [this] { OnCopyMed(); },
                        ZrUserRight::IsCanOperate(MODULE_METHOD, RIGHT_MODIFY));
    return true;
}

void ZrChromMedReportController::OnDel()
{
    if (!ZrUserRight::IsCanOperate(MODULE_METHOD, RIGHT_DELETE))
        return;
    auto* rec = dynamic_cast<ZrChromMedRecord*>(GetFocusRecord());
    ZrMethod_Analyse* method = rec ? rec->GetObj() : nullptr;
    if (!method) {
        ZrMessageBox(nullptr, QStringLiteral("请选择一个色谱方法"), QString(), MB_OK);
        return;
    }
    // Giving up the reason prompt ends the deletion before anything has changed; a reason that was
    // given goes into the operation record below.
    std::string reason;
    if (!ZrModifyReasonDlg::GetDeleteReason(reason))
        return;
    // The host is told before DelMed, while the method is still part of the instrument and its
    // pointer can be used.
    if (m_funcDel)
        m_funcDel(method);
    // Copied beforehand because the operation is recorded after DelMed, when the method must no
    // longer be read.
    const std::string name = method->m_name;
    const std::string guid = method->m_guid;
    if (m_pInstrument && m_pInstrument->DelMed(method)) {
        m_pReport->GetRecords()->RemoveRecord(rec);
        m_pReport->Populate();
        ZrUserOperateMgr::GetInstance()->RecordOperation(MODULE_METHOD, name, guid, "删除色谱方法‘" + name + "’",
                                                         "", "", reason);
    }
    m_bDeleted = true;
}

void ZrChromMedReportController::OnCopyMed()
{
    if (!ZrUserRight::IsCanOperate(MODULE_METHOD, RIGHT_MODIFY))
        return;
    ZrMethod_Analyse* source = GetFocusObj();
    if (!source) {
        ZrMessageBox(nullptr, QStringLiteral("请选择一个色谱方法"), QString(), MB_OK);
        return;
    }
    // Without the callback it can't be known whether edits are pending, so nothing is copied.
    if (!m_funcIsChanged || !m_pInstrument)
        return;
    if (m_funcIsChanged()) {
        ZrMessageBox(nullptr, QStringLiteral("请保存修改后再进行复制操作"), QString(), MB_OK);
        return;
    }
    std::string name;
    // Tries numbered names until one is free: for "A" with "A(1)" already taken the copy becomes
    // "A(2)". The number is appended to the full name, so copying "A(1)" starts at "A(1)(1)".
    for (int n = 1;; ++n) {
        name = source->m_name + "(" + std::to_string(n) + ")";
        if (!m_pInstrument->IsMedNameExist(source->m_guid, name))
            break;
    }
    auto* copy = new ZrMethod_Analyse;
    // CopyFrom may overwrite the GUID, so the one the new object was created with is saved and put
    // back; otherwise source and copy could share one identity.
    const std::string guid = copy->m_guid;
    copy->CopyFrom(source);
    copy->m_guid = guid;
    copy->m_name = name;
    copy->m_instrumentGuid = m_pInstrument->m_guid;
    m_pInstrument->AddMed(copy);

    auto* rec = new ZrChromMedRecord(copy);
    rec->SetReportController(this);
    m_pReport->AddRecord(rec);
    m_pReport->Populate();
    SetFocusRecord(rec);
    if (m_funcCopy)
        m_funcCopy(m_pInstrument, copy);
    // The entry is filed under the source method, not under the new copy.
    ZrUserOperateMgr::GetInstance()->RecordOperation(MODULE_METHOD, source, "复制色谱方法‘" + source->m_name + "’",
                                                     "", "", "");
}
