/*
 * Runs the processing panel of one chromatogram: the table of timed operations, the background
 * chromatogram, and saving or opening whole methods. A change made here follows one pattern:
 * Changing() runs the process callback before the method is touched, the method is altered, then
 * ReIntegral recomputes the peaks, runs the callback again and notifies the main window. Table
 * edits take the same path through m_fnChanging and the chromatogram's events, which m_listener
 * passes to OnOpCmd. Cell edits must be ended and committed before the method is copied, replaced
 * or exchanged for another chromatogram's.
 */
#include "ZrCDS/ProcessView/IntegralParameter_DlgProcess.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <algorithm>
#include <vector>

#include "ZrCDS/Instrument/ZrProcessMessages.h"
#include "ZrCDS/IntegralInfo/IntegralInfo.h"
#include "ZrCDS/IntegralInfo/ZrIntegralMgr.h"
#include "ZrCDS/IntegralInfo/ZrIntegralOp.h"
#include "ZrCDS/ProcessView/IC_IntegralChooseDlg.h"
#include "ZrCDS/ProcessView/IC_IntegralopReportController.h"
#include "ZrCDS/ProcessView/IC_SelBaseLineChromDlg.h"
#include "ZrCDS/ProcessView/ZrIntegralName_Dlg.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrDevicePlus/ui/ZrModifyReasonDlg.h"
#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/RecourceChange/ResourceChange.h"
#include "ZrUser/ZrUser/ZrUserOperateMgr.h"
#include "ZrUser/ZrUser/ZrUserRight.h"

namespace {

constexpr int kTemplate = 15212;

bool CanModify()
{
    return ZrUserRight::IsCanOperate(MODULE_CHROM, RIGHT_MODIFY);
}

}  // namespace

// Passing kTemplate keeps the base from building its parameter form. The table isn't created until
// OnInitDialog, so methods that may run earlier test m_pTable first.
IntegralParameter_DlgProcess::IntegralParameter_DlgProcess(IC_Chromatogram* chrom, QWidget* parent)
    : IntegralParameter_DlgBase(kTemplate, chrom ? chrom->GetIntegral() : nullptr, OPEN_MODIFY, parent),
      m_pChrom(chrom)
{
    // The rectangles are in dialog units, and the id becomes the object name by which OnInitDialog
    // finds the list widget.
    auto place = [this](QWidget* w, int id, const QRect& dlu) {
        w->setParent(this);
        w->setObjectName(QString::number(id));
        w->setGeometry(ZrDialog::DluRect(dlu.x(), dlu.y(), dlu.width(), dlu.height()));
    };
    // Only marks the table's place: OnInitDialog creates the table pane over it.
    place(new QListWidget, 1059, QRect(7, 7, 460, 224));
    m_chkErase = new QCheckBox(QStringLiteral("扣背景"));
    place(m_chkErase, 5008, QRect(475, 7, 80, 12));
    m_editBaseLine = new QLineEdit;
    m_editBaseLine->setReadOnly(true);
    place(m_editBaseLine, 1037, QRect(475, 22, 120, 12));
    m_btnSel = new QPushButton(QStringLiteral("..."));
    place(m_btnSel, 1001, QRect(598, 22, 20, 12));
    m_btnSave = new QPushButton(QStringLiteral("保存为积分方法"));
    place(m_btnSave, 1028, QRect(475, 200, 70, 14));
    m_btnOpen = new QPushButton(QStringLiteral("打开积分方法"));
    place(m_btnOpen, 1029, QRect(550, 200, 70, 14));
    m_btnPickThreshold = new QPushButton(QStringLiteral("选取阈值区间"));
    place(m_btnPickThreshold, 1030, QRect(475, 40, 70, 14));
    m_btnPickIntegral = new QPushButton(QStringLiteral("选取积分区间"));
    place(m_btnPickIntegral, 1031, QRect(550, 40, 70, 14));
    resize(ZrDialog::DluSize(630, 249));
    // A click leaves the focus in the table: the button ends a cell's open
    // editor itself, so a text refused stops it with the editor open again
    // rather than being refused by the focus leaving it.
    for (QPushButton* b : {m_btnSave, m_btnOpen})
        b->setFocusPolicy(Qt::TabFocus);
    // clicked fires for the user's click but not for setChecked, so FlushBaseLine can set the box
    // without starting an integration.
    connect(m_chkErase, &QCheckBox::clicked, this, [this] { OnCheckEraseBaseLine(); });
    connect(m_btnSel, &QPushButton::clicked, this, [this] { OnSel(); });
    connect(m_btnSave, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(m_btnOpen, &QPushButton::clicked, this, [this] { OnOpen(); });
    connect(m_btnPickThreshold, &QPushButton::clicked, this, [this] { OnPickThreshold(); });
    connect(m_btnPickIntegral, &QPushButton::clicked, this, [this] { OnPickIntegral(); });
    if (chrom != nullptr) {
        m_strYUnit = QString::fromStdWString(chrom->GetYUnitStr());
        m_listener.Start(chrom, [this](ZrEvent* e) { OnOpCmd(e); });
        m_pBaseLineChrom = chrom->GetBaseLineChrom();
    }
}

IntegralParameter_DlgProcess::~IntegralParameter_DlgProcess()
{
    // The pane has to let go of the controller before the controller is destroyed, since it holds
    // only a plain pointer to it.
    m_tablePane.SetController(nullptr);
    m_pTable.reset();
}

BOOL IntegralParameter_DlgProcess::OnInitDialog()
{
    CSubDlgBase::OnInitDialog();
    m_pTable = std::make_unique<IC_IntegralopReportController>(m_pChrom, m_pIntegral, OPEN_NEW);
    // Gives table edits the same advance call that the background and open handlers make
    // themselves.
    m_pTable->m_fnChanging = [this] { Changing(); };
    integralview::CreatePaneOver(m_tablePane, m_pTable.get(), findChild<QWidget*>(QStringLiteral("1059")));
    SetChanged(false);
    const bool right = CanModify();
    m_btnSave->setEnabled(right);
    m_btnOpen->setEnabled(right);
    m_btnPickThreshold->setEnabled(right);
    m_btnPickIntegral->setEnabled(right);
    FlushBaseLine();
    return TRUE;
}

void IntegralParameter_DlgProcess::resizeEvent(QResizeEvent* e)
{
    IntegralParameter_DlgBase::resizeEvent(e);
    // A page lower than the template keeps the method buttons in view: up
    // from their place to its bottom edge, but below the pick buttons.
    const QRect placed = ZrDialog::DluRect(475, 200, 70, 14);
    // In dialog units, the pick buttons end at 54, so 58 is the highest place allowed. A page 150
    // high puts the method buttons at 150 - 14 - 7 = 129; one 60 high would give 39 and is held at
    // 58; from 221 up they stay at 200.
    const int highest = ZrDialog::DluRect(0, 58, 0, 0).y();
    const int bottom = e->size().height() - placed.height() - ZrDialog::DluRect(0, 7, 0, 0).y();
    const int y = std::max(highest, std::min(placed.y(), bottom));
    m_btnSave->move(m_btnSave->x(), y);
    m_btnOpen->move(m_btnOpen->x(), y);
    if (!m_pTable)
        return;
    QRect r = m_tablePane.geometry();
    // QRect's bottom is inclusive, so height - 1 is the page's last pixel row.
    r.setBottom(e->size().height() - 1);
    m_tablePane.setGeometry(r);
}

void IntegralParameter_DlgProcess::FlushBaseLine()
{
    // The method's guid alone decides whether the box is ticked. If the guid is set but no
    // chromatogram comes back for it, the box stays ticked beside an empty name.
    const bool on = m_pIntegral != nullptr && !m_pIntegral->baselinechromguid.empty();
    if (on) {
        IC_Chromatogram* base = m_pChrom ? m_pChrom->GetBaseLineChrom() : nullptr;
        m_editBaseLine->setText(base ? QString::fromStdString(base->m_name) : QString());
    } else {
        m_editBaseLine->clear();
    }
    m_chkErase->setChecked(on);
    if (m_pChrom != nullptr && on)
        m_pBaseLineChrom = m_pChrom->GetBaseLineChrom();
    m_editBaseLine->setEnabled(on);
    m_btnSel->setEnabled(on);
}

// The peaks are computed first, so the callback and the main window find the new result. The
// message is posted rather than sent, so the handler that called this can finish first; its last
// argument is 1 when the series must be rebuilt too.
void IntegralParameter_DlgProcess::ReIntegral(bool rebuildSeries)
{
    if (m_pChrom != nullptr)
        m_pChrom->PeakIntegral(true, true);
    if (m_processFunc)
        m_processFunc();
    PostMessage(ZrProjectMgr::GetInstance().GetMainWnd(), WM_INTEGRAL_DONE, 0, rebuildSeries ? 1 : 0);
}

void IntegralParameter_DlgProcess::Changing()
{
    if (m_processFunc)
        m_processFunc();
}

void IntegralParameter_DlgProcess::OnOpCmd(ZrEvent* event)
{
    auto* cmd = dynamic_cast<ZrChrom_Event_IntegralOpCmd*>(event);
    ZrIntegralOp* op = cmd ? cmd->m_op : nullptr;
    // Only a filter or reverse operation asks for the series to be rebuilt. An event of another
    // kind casts to null and still integrates again, with the flag off.
    ReIntegral(op != nullptr && (op->IsFilter() || op->IsReverse()));
}

void IntegralParameter_DlgProcess::SetBaseLine(const std::string& guid)
{
    if (m_pIntegral != nullptr && m_pChrom != nullptr)
        m_pIntegral->UpdateBaseLineChrom(m_pChrom->m_guid, guid);
}

void IntegralParameter_DlgProcess::OnCheckEraseBaseLine()
{
    const bool on = m_chkErase->isChecked();
    m_editBaseLine->setEnabled(on);
    m_btnSel->setEnabled(on);
    Changing();
    // Unticking writes an empty guid but leaves m_pBaseLineChrom alone, so ticking again brings
    // the same chromatogram back. Ticking with none chosen yet also writes an empty guid.
    SetBaseLine(on && m_pBaseLineChrom ? m_pBaseLineChrom->m_guid : std::string());
    ReIntegral(true);
}

void IntegralParameter_DlgProcess::OnSel()
{
    if (m_pChrom == nullptr)
        return;
    ResourceChange change(QStringLiteral("ZrCDS.dll"));
    IC_SelBaseLineChromDlg dlg(m_pChrom->GetSeqGuid(), this);
    if (dlg.DoModal() != IDOK)
        return;
    IC_Chromatogram* chosen = dlg.GetSelChrom();
    if (chosen == nullptr)
        return;
    // The pointer belongs to the manager, not to the dialog's row, so it can be kept after dlg is
    // gone.
    m_pBaseLineChrom = chosen;
    m_editBaseLine->setText(QString::fromStdString(chosen->m_name));
    Changing();
    SetBaseLine(chosen->m_guid);
    ReIntegral(true);
}

void IntegralParameter_DlgProcess::Record(const std::string& content, const std::string& reason)
{
    ZrUserOperateMgr::GetInstance()->RecordOperation(MODULE_CHROM, m_pChrom, content, "", "", reason);
}

void IntegralParameter_DlgProcess::OnSave()
{
    if (m_pChrom == nullptr || m_pIntegral == nullptr || !CanModify())
        return;
    // Edits still open in the table belong to the method that is saved.
    if (m_pTable && !m_pTable->EndEdit())
        return;
    // EndEdit has only taken the open cell's text into its row; CommitEdits then announces the
    // edited rows, before the method is copied below.
    if (m_pTable)
        m_pTable->CommitEdits();
    ResourceChange change(QStringLiteral("ZrCDS.dll"));
    ZrIntegralName_Dlg dlg(this);
    if (dlg.DoModal() != IDOK)
        return;
    const std::string name = dlg.m_strName.toStdString();
    m_pIntegral->m_name = name;
    if (dlg.m_bNew) {
        // The library gets a copy, so later edits in this panel don't reach the saved method.
        if (!ZrIntegralMgr::GetInstance()->AddIntegral(new IntegralInfo(*m_pIntegral))) {
            ZrMessageBox(QStringLiteral("积分方法保存失败"), MB_OK | MB_ICONERROR);
            return;
        }
        Record("添加积分方法：" + name);
        return;
    }
    IntegralInfo* target = dlg.m_pReplace;
    if (target == nullptr)
        return;
    // Replacing an existing method needs a reason, which goes into the audit entry; cancelling
    // here leaves the target's values untouched.
    std::string reason;
    if (!ZrModifyReasonDlg::GetModifyReason(reason))
        return;
    // The guid is put back after SetValue, so the replaced method keeps its own identity whatever
    // SetValue copies, and the update is made under that guid.
    const std::string guid = target->m_guid;
    target->SetValue(*m_pIntegral);
    target->m_guid = guid;
    if (!target->UpdateIntegral_Sql()) {
        ZrMessageBox(QStringLiteral("积分方法保存失败"), MB_OK | MB_ICONERROR);
        return;
    }
    Record("替换积分方法：" + name, reason);
}

void IntegralParameter_DlgProcess::OnOpen()
{
    // EndEdit comes last because it acts on the open editor: it runs only when the other
    // conditions allow opening, and a refused text stops the command.
    if (m_pChrom == nullptr || m_pIntegral == nullptr || !CanModify() || (m_pTable && !m_pTable->EndEdit()))
        return;
    ResourceChange change(QStringLiteral("ZrCDS.dll"));
    IC_IntegralChooseDlg dlg(m_strYUnit, this);
    if (dlg.DoModal() != IDOK)
        return;
    IntegralInfo* chosen = dlg.GetSelIntegral();
    if (chosen == nullptr)
        return;
    // The rows point into the operations SetValue replaces.
    if (m_pTable)
        m_pTable->CommitEdits();
    Changing();
    m_pIntegral->SetValue(*chosen);
    ReIntegral(true);
    // The operations were replaced by SetValue, so the rows are rebuilt from the new ones; the
    // background controls are read again below for the same reason.
    if (m_pTable)
        m_pTable->ReFreshReport();
    Record("打开积分方法：" + chosen->m_name);
    FlushBaseLine();
}

void IntegralParameter_DlgProcess::UpdateChrom(IC_Chromatogram* chrom)
{
    if (chrom != m_pChrom) {
        // Must run while m_pChrom and the listener still belong to the old chromatogram: the
        // events raised by the commit then integrate that one and not the new one. For an
        // unchanged chromatogram this block is skipped, but the table and background are still
        // refreshed.
        if (m_pTable)
            m_pTable->CommitEdits();
        m_pIntegral = chrom ? chrom->GetIntegral() : nullptr;
        m_listener.Start(chrom, [this](ZrEvent* e) { OnOpCmd(e); });
    }
    m_pChrom = chrom;
    if (chrom != nullptr)
        m_strYUnit = QString::fromStdWString(chrom->GetYUnitStr());
    if (m_pTable)
        m_pTable->UpdateChromIntegral(chrom, m_pIntegral);
    FlushBaseLine();
}

void IntegralParameter_DlgProcess::FlushIntegral()
{
    if (m_pTable)
        m_pTable->ReFreshReport();
}

void IntegralParameter_DlgProcess::OnPickThreshold()
{
    // The right is checked again here because the button's enabled state was set once, in
    // OnInitDialog.
    if (m_pChrom != nullptr && CanModify())
        SendMessage(ZrProjectMgr::GetInstance().GetMainWnd(), WM_PICK_THRESHOLD_RANGE, 0, 0);
}

void IntegralParameter_DlgProcess::OnPickIntegral()
{
    if (m_pChrom != nullptr && CanModify())
        SendMessage(ZrProjectMgr::GetInstance().GetMainWnd(), WM_PICK_INTEGRAL_RANGE, 0, 0);
}

void IntegralParameter_DlgProcess::ReflushThreshold(int start, int end, int timed)
{
    if (m_pChrom == nullptr || !m_pTable || !CanModify())
        return;
    // The range may have been picked from right to left: 40 and 10 become 10 and 40.
    if (end < start)
        std::swap(start, end);
    std::vector<ZrPoint> points;
    m_pChrom->GetPoints(points);
    // After the swap, start >= 0 implies that end isn't negative either, so the cast is sound.
    // With 100 points the last valid end is 99, and an empty curve rejects any range.
    if (start < 0 || static_cast<size_t>(end) >= points.size())
        return;
    // For 10 to 40 GetThreshold is given 10 and 41. SetMinValue commits the result as if typed, so
    // the table's event leads to OnOpCmd and a new integration without a call here. A timed value
    // other than 0 or 1 does nothing.
    if (timed == 0) {
        // Both picked points belong to the range.
        m_pTable->SetMinValue(ChromOp_MinHeight, m_pChrom->GetThreshold(start, end + 1));
    } else if (timed == 1) {
        // The points carry both the index and the coordinates of the curve. The method owns the
        // operation once AddOp has taken it, so it isn't deleted here.
        auto* op = new ZrIntegralOp(ChromOp_Range);
        op->SetPointA(ZrFPoint(start, points[start].x, points[start].y, ZrFPoint::None));
        op->SetPointB(ZrFPoint(end, points[end].x, points[end].y, ZrFPoint::None));
        m_pTable->AddOp(op);
    }
}
