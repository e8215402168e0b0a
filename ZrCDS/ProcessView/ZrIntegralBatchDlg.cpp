/*
 * Lets the user gather chromatograms in a list, pick one library integration method and apply it
 * to all of them in one run. The list controller holds its own vector of chromatogram pointers,
 * which adding and deleting change and OnIntegral walks. Choosing a method stores the library
 * pointer and shows its settings in the second grid. The run then copies that method into each
 * chromatogram, integrates, saves and writes an audit entry. OnInitDialog has to run before a
 * method can be chosen, because it creates the table controller and fills the combo box.
 */
#include "ZrCDS/ProcessView/ZrIntegralBatchDlg.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>

#include "ZrCDS/Instrument/ZrProcessMessages.h"
#include "ZrCDS/IntegralInfo/IntegralInfo.h"
#include "ZrCDS/IntegralInfo/ZrIntegralMgr.h"
#include "ZrCDS/ProcessView/IC_ChromChooseDlg.h"
#include "ZrCDS/ProcessView/IC_IntegralopReportController.h"
#include "ZrCDS/ProcessView/ZrIntegralViewTool.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrDevicePlus/ui/ZrModifyReasonDlg.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CXTPReportColumn.h"
#include "ZrUI/Report/CXTPReportRow.h"
#include "ZrUI/Report/CXTPToolBar.h"
#include "ZrUser/ZrUser/ZrUserOperateMgr.h"
#include "ZrUser/ZrUser/ZrUserRight.h"

namespace {

constexpr int ID_ADD = 111;
constexpr int ID_DELETE = 112;

// Compares GUIDs rather than pointers, so two objects for the same chromatogram count as one.
// Every entry of the list must be non-null.
bool HasGuid(const std::vector<IC_Chromatogram*>& list, const std::string& guid)
{
    return std::any_of(list.begin(), list.end(), [&](IC_Chromatogram* c) { return c->m_guid == guid; });
}

}  // namespace

// The name and times are read once, here. A row therefore keeps its old modification time until
// the record is built again, which is why OnIntegral refreshes the list at its end.
ZrSelChromIntegralRecord::ZrSelChromIntegralRecord(IC_Chromatogram* chrom) : m_pChrom(chrom)
{
    AddItem(new CXTPReportRecordItemText(QString::fromStdString(chrom->m_name)));
    AddItem(new CXTPReportRecordItemText(QString::fromStdWString(chrom->GetStartTimeStrW())));
    AddItem(new CXTPReportRecordItemText(QString::fromStdWString(chrom->GetLastModifyTimeStrW())));
}

ZrSelChromIntegralReportController::ZrSelChromIntegralReportController(
    std::vector<IC_Chromatogram*> chroms, std::function<void(IC_Chromatogram*)> onSel)
    : m_chroms(std::move(chroms)), m_onSel(std::move(onSel))
{
}

bool ZrSelChromIntegralReportController::InitReport()
{
    CEditReportController::InitReport();
    if (CXTPReportColumn* col =
            CreateOneCol(0, CRecordItemInfo(0, 0, "", "谱图名称", "", 80, false, true, -1, true, true, false, 0)))
        col->SetAllowDrag(false);
    m_pReport->AllowEdit(false);
    return true;
}

// Rows follow the order of m_chroms, and the vector is the only source of the rows. A change to
// the list has to reach the vector, or the next fill undoes it.
bool ZrSelChromIntegralReportController::FillReport()
{
    if (m_pReport == nullptr)
        return false;
    for (IC_Chromatogram* chrom : m_chroms)
        m_pReport->AddRecord(new ZrSelChromIntegralRecord(chrom));
    return true;
}

bool ZrSelChromIntegralReportController::CreateToolBar(CXTPToolBar& bar, QWidget* parent)
{
    bar.CreateToolBar(0, parent);
    bar.AddCustumButton(ID_ADD, QStringLiteral("增加谱图"), [this] { OnAdd(); });
    bar.AddCustumButton(ID_DELETE, QStringLiteral("删除谱图"), [this] { OnDel(); });
    return true;
}

void ZrSelChromIntegralReportController::OnReportSelChanged(int row)
{
    // Row -1 means no selection. The callback is optional: the batch dialog passes nullptr, so
    // there a selection has no further effect.
    if (row == -1 || m_pReport == nullptr || !m_onSel)
        return;
    // The cast also covers a row without a record: dynamic_cast of null gives null and the
    // callback is skipped.
    if (CXTPReportRow* r = m_pReport->GetRows()->GetAt(row))
        if (auto* record = dynamic_cast<ZrSelChromIntegralRecord*>(r->GetRecord()))
            m_onSel(record->m_pChrom);
}

void ZrSelChromIntegralReportController::OnAdd()
{
    std::vector<IC_Chromatogram*> chosen;
    if (!IC_ChromChooseDlg::GetChroms(chosen, m_chroms) || chosen.empty())
        return;
    // The check runs against the growing list, so duplicates within the choice are dropped too.
    // With A listed and A, B, B chosen, only one B is added.
    for (IC_Chromatogram* chrom : chosen)
        if (!HasGuid(m_chroms, chrom->m_guid))
            m_chroms.push_back(chrom);
    ReFreshReport();
}

// Removes the focused chromatogram from the list only; the chromatogram itself is not deleted.
void ZrSelChromIntegralReportController::OnDel()
{
    auto* record = dynamic_cast<ZrSelChromIntegralRecord*>(GetFocusRecord());
    if (record == nullptr) {
        ZrMessageBox(QStringLiteral("请选择一个谱图"), MB_OK);
        return;
    }
    // The GUID is taken from the record before the record is removed from the report further down.
    const std::string guid = record->m_pChrom->m_guid;
    auto it = std::find_if(m_chroms.begin(), m_chroms.end(), [&](IC_Chromatogram* c) { return c->m_guid == guid; });
    if (it != m_chroms.end())
        m_chroms.erase(it);
    // The vector and the report are both updated. If only the row went, the chromatogram would
    // still be integrated by OnIntegral and would return with the next FillReport.
    m_pReport->GetRecords()->RemoveRecord(record);
    m_pReport->Populate();
}

// The vector comes in by reference, but the list controller takes it by value. Adding or deleting
// in the dialog leaves the caller's vector unchanged.
ZrIntegralBatchDlg::ZrIntegralBatchDlg(std::vector<IC_Chromatogram*>& chroms, QWidget* parent)
    : ZrDialog(214, parent), m_pList(std::make_unique<ZrSelChromIntegralReportController>(chroms, nullptr))
{
    setWindowTitle(QStringLiteral("批处理积分"));
    Place(new QListWidget, 1059, QRect(7, 7, 313, 100));
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    Place(line, 1045, QRect(7, 124, 567, 2));
    Place(new QListWidget, 1111, QRect(7, 128, 567, 166));
    auto* label = new QLabel(QStringLiteral("积分方法："), this);
    label->setGeometry(ZrDialog::DluRect(330, 9, 50, 10));
    m_cmbMethods = new QComboBox;
    Place(m_cmbMethods, 1116, QRect(380, 7, 130, 12));
    m_btnIntegral = AddButton(1001, QStringLiteral("积分"), QRect(516, 6, 50, 14));
    // What the button does: every listed chromatogram, integrated before
    // or not, takes the method and is integrated and stored again.
    const char* texts[] = {"说明：列表中的每个谱图（已积分的谱图也包括在内）都采用所选积分方法重新积分，",
                           "积分结果随即保存，并为每个谱图记录一条操作记录。",
                           "计算结果请关闭此对话框后，在谱图处理结果中查看。"};
    // The three lines of text start at 30, 46 and 62, and the last ends at 72, clear of the
    // separator at 124.
    int y = 30;
    for (const char* t : texts) {
        auto* text = new QLabel(QString::fromUtf8(t), this);
        text->setGeometry(ZrDialog::DluRect(330, y, 245, 10));
        text->setWordWrap(true);
        y += 16;
    }
    resize(ZrDialog::DluSize(581, 300));
    connect(m_btnIntegral, &QPushButton::clicked, this, [this] { OnIntegral(); });
    connect(m_cmbMethods, &QComboBox::currentIndexChanged, this, [this] { OnSelChanged(); });
}

// Both panes let go of their controllers while these still exist. The panes are declared after the
// controllers and so are destroyed before them; keep that order if members are moved.
ZrIntegralBatchDlg::~ZrIntegralBatchDlg()
{
    m_listPane.SetController(nullptr);
    m_tablePane.SetController(nullptr);
}

BOOL ZrIntegralBatchDlg::OnInitDialog()
{
    m_pTable = std::make_unique<IC_IntegralopReportController>(nullptr, nullptr, OPEN_VIEW);
    integralview::CreatePaneOver(m_tablePane, m_pTable.get(), GetDlgItem(1111));
    integralview::CreatePaneOver(m_listPane, m_pList.get(), GetDlgItem(1059));
    {
        // Adding the first item to an empty combo box makes it current. Without the blocker that
        // would run OnSelChanged and choose a method the user never picked.
        const QSignalBlocker block(m_cmbMethods);
        for (IntegralInfo* method : ZrIntegralMgr::GetInstance()->GetIntegrals())
            m_cmbMethods->addItem(QString::fromStdString(method->m_name),
                                  QVariant::fromValue(static_cast<void*>(method)));
        // Starts with no choice, so m_pIntegral stays null and OnIntegral asks for a method.
        m_cmbMethods->setCurrentIndex(-1);
    }
    m_btnIntegral->setEnabled(ZrUserRight::IsCanOperate(MODULE_CHROM, RIGHT_MODIFY));
    return TRUE;
}

void ZrIntegralBatchDlg::OnSelChanged()
{
    const int index = m_cmbMethods->currentIndex();
    if (index < 0)
        return;
    // The item data is the library's own object, not a copy, so it must stay alive as long as the
    // dialog uses it.
    m_pIntegral = static_cast<IntegralInfo*>(m_cmbMethods->itemData(index).value<void*>());
    m_pTable->UpdateChromIntegral(nullptr, m_pIntegral);
}

void ZrIntegralBatchDlg::OnIntegral()
{
    // The button may have been enabled for another user.
    if (!ZrUserRight::IsCanOperate(MODULE_CHROM, RIGHT_MODIFY))
        return;
    if (m_pIntegral == nullptr) {
        ZrMessageBox(this, QStringLiteral("请选择一个积分方法。"));
        return;
    }
    // One reason is asked for before anything is changed and goes into the audit entry of every
    // chromatogram in this run. Cancelling here leaves all of them untouched.
    std::string reason;
    if (!ZrModifyReasonDlg::GetModifyReason(reason))
        return;
    const std::string method = m_pIntegral->m_name;
    QStringList failed;
    for (IC_Chromatogram* chrom : m_pList->GetChroms()) {
        // A listed chromatogram carries only its row until it is opened.
        if (!chrom->IsDetailsLoaded() && !chrom->InitData()) {
            // A failure ends the work on this chromatogram only. If one of three cannot be loaded
            // and another cannot be saved, the run still finishes, writes one audit entry and
            // names the other two in the closing message.
            failed << QString::fromStdString(chrom->m_name);
            continue;
        }
        // Copies the method's values into the chromatogram's own settings, so the library method
        // is only read.
        chrom->GetIntegral()->SetValue(*m_pIntegral);
        chrom->PeakIntegral(true, true);
        if (!chrom->SaveIntegral()) {
            failed << QString::fromStdString(chrom->m_name);
            continue;
        }
        // Recorded only after a successful save, so the audit trail holds no entry for a result
        // that was not stored.
        ZrUserOperateMgr::GetInstance()->RecordOperation(
            MODULE_CHROM, chrom, "批处理积分：方法‘" + method + "’ 谱图‘" + chrom->m_name + "’", "", "", reason);
    }
    const HWND main = ZrProjectMgr::GetInstance().GetMainWnd();
    // Posted once for the whole run, not per chromatogram, and also when some of them failed.
    PostMessage(main, WM_INTEGRAL_DONE, 0, 0);
    PostMessage(main, WM_INTEGRAL_PANE_FLUSH, 0, 0);
    m_pList->ReFreshReport();
    if (failed.isEmpty())
        ZrMessageBox(this, QStringLiteral("计算完毕"));
    else
        ZrMessageBox(this, QStringLiteral("计算完毕，以下谱图的积分结果未能保存：") + failed.join(QStringLiteral("，")),
                     QString(), MB_OK | MB_ICONWARNING);
}
