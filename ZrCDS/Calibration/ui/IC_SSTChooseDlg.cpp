/*
 * Lets the user pick an SST in one grid while a second grid lists the chromatograms of the
 * selected one; a small second dialog takes an SST name. SelChanged links the grids: it hands the
 * SST to the second controller and refills it. OnOK closes the dialog only for an SST that can be
 * opened, and GetSelSST answers from the focused row. The dialog owns both controllers through
 * plain pointers and has to detach them from their panes before deleting them.
 */
#include "ZrCDS/Calibration/ui/IC_SSTChooseDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>

#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/ZrSST.h"
#include "ZrCDS/Calibration/ui/CalibrateUiTool.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrDevicePlus/ui/ZrModifyReasonDlg.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CXTPToolBar.h"
#include "ZrUser/ZrUser/ZrUserOperateMgr.h"
#include "ZrUser/ZrUser/ZrUserRight.h"

using calibui::Q;

namespace {
void AddColumn(CEditReport* grid, int index, const QString& caption, int width)
{
    CXTPReportColumn* col = grid->AddColumn(new CXTPReportColumn(index, caption, width));
    col->SetAllowDrag(false);
    col->SetEditable(false);
}
}  // namespace

ZrSSTChooseReportController::ZrSSTChooseReportController(IC_SSTChooseDlg* dlg)
    : ZrOpenReportController<ZrSST, IC_SSTChooseDlg>(dlg)
{
}

bool ZrSSTChooseReportController::InitReport()
{
    CEditReportController::InitReport();
    AddColumn(m_pReport, 0, QStringLiteral("SST名称"), 80);
    AddColumn(m_pReport, 1, QStringLiteral("创建时间"), 80);
    AddColumn(m_pReport, 2, QStringLiteral("状态"), 20);
    return true;
}

bool ZrSSTChooseReportController::FillReport()
{
    for (ZrSST* sst : ZrSSTManager::GetInstance()->GetSSTs()) {
        auto* rec = new ZrSSTRecord(sst);
        rec->SetReportController(this);
        rec->AddItem(new CXTPReportRecordItemText(Q(sst->m_name)))->SetEditable(false);
        rec->AddItem(new CXTPReportRecordItemText(Q(sst->GetCreateTimeStr())))->SetEditable(false);
        // The status cell has no text; its background colour alone tells the state, and the label
        // at the top of the dialog explains the colours.
        auto* status = new CXTPReportRecordItemText_test;
        status->m_bHighlight = true;
        status->SetEditable(false);
        const ZrSSTColor colour = ZrSST::GetStatusColor(sst->GetStatus());
        status->SetBackgroundColor(QColor(colour.r, colour.g, colour.b));
        rec->AddItem(status);
        m_pReport->AddRecord(rec);
    }
    return true;
}

bool ZrSSTChooseReportController::CreateToolBar(CXTPToolBar& bar, QWidget* parent)
{
    // False without creating the bar: a read-only list has no toolbar at all, while a user who
    // merely lacks the delete right gets a disabled button.
    if (m_bReadOnly)
        return false;
    bar.CreateToolBar(0, parent);
    bar.AddCustumButton(ID_DELETE, QStringLiteral("删除SST"), [this] { OnDelete(); },
                        ZrUserRight::IsCanOperate(MODULE_CHROM, RIGHT_DELETE));
    return true;
}

void ZrSSTChooseReportController::OnDelete()
{
    if (!ZrUserRight::IsCanOperate(MODULE_CHROM, RIGHT_DELETE))
        return;
    auto* rec = dynamic_cast<ZrSSTRecord*>(GetFocusRecord());
    if (!rec) {
        ZrMessageBox(QStringLiteral("请选择一个SST"), MB_OK);
        return;
    }
    std::string reason;
    // Leaving the reason dialog without confirming ends here, before anything is deleted.
    if (!ZrModifyReasonDlg::GetDeleteReason(reason))
        return;
    ZrSST* sst = rec->GetObj();
    // Copied before DelSST because the operation record below needs both and sst must not be used
    // once it has been deleted.
    const std::string name = sst->m_name, guid = sst->m_guid;
    // When the manager refuses, the row stays and nothing is recorded.
    if (!ZrSSTManager::GetInstance()->DelSST(sst))
        return;
    // Null tells the receiver that no SST is selected any more, so that it does not go on using
    // the deleted one.
    if (m_funcSel)
        m_funcSel(nullptr);
    ZrUserOperateMgr::GetInstance()->RecordOperation(MODULE_CHROM, name, guid, "删除SST‘" + name + "’", "", "",
                                                     reason);
    m_pReport->GetRecords()->RemoveRecord(rec);
    m_pReport->Populate();
}

bool ZrSSTChromReportController::InitReport()
{
    CEditReportController::InitReport();
    const QString captions[] = {QStringLiteral("序号"), QStringLiteral("谱图名称"), QStringLiteral("校准方法"),
                                QStringLiteral("SST名称")};
    for (int i = 0; i < 4; ++i)
        AddColumn(m_pReport, i, captions[i], 80);
    return true;
}

bool ZrSSTChromReportController::FillReport()
{
    // No SST selected is a normal state that gives an empty grid, not a failure.
    if (!m_pSST)
        return true;
    std::vector<IC_Chromatogram*> chroms;
    m_pSST->GetChroms(chroms);
    int n = 1;
    for (IC_Chromatogram* c : chroms) {
        // The method comes from the shown SST, but the last column comes from the chromatogram
        // itself. A chromatogram listed under one SST that has since been given another shows the
        // other's name here, and an empty cell when it has none.
        IC_CalibrateData* cal = m_pSST->GetChromCalibrateData(c->m_guid);
        ZrSST* now = c->GetSSTGuid().empty() ? nullptr : ZrSSTManager::GetInstance()->GetSST(c->GetSSTGuid());
        auto* rec = new ZrSSTChromRecord(c, cal, m_pSST);
        rec->SetReportController(this);
        rec->AddItem(new CXTPReportRecordItemInt(n++))->SetEditable(false);
        rec->AddItem(new CXTPReportRecordItemText(Q(c->m_name)))->SetEditable(false);
        rec->AddItem(new CXTPReportRecordItemText(cal ? Q(cal->m_name) : QString()))->SetEditable(false);
        rec->AddItem(new CXTPReportRecordItemText(now ? Q(now->m_name) : QString()))->SetEditable(false);
        m_pReport->AddRecord(rec);
    }
    return true;
}

IC_SSTChooseDlg::IC_SSTChooseDlg()
    : ZrDialog(2016), m_pSSTs(new ZrSSTChooseReportController(this)), m_pChroms(new ZrSSTChromReportController)
{
    setWindowTitle(QStringLiteral("SST"));
    resize(DluSize(655, 294));
    Place(new QLabel(QStringLiteral("状态说明：绿色表示正常；黄色表示该sst下部分谱图所选的sst与当前不一致；"
                                    "红色表示该sst下的所有谱图都已经更新sst，该sst已无存在意义。"),
                     this),
          0, QRect(0, 0, 655, 10));
    // As in the batch dialog, the two hidden lists only reserve the rectangles that the panes take
    // over in OnInitDialog.
    auto* sstPlace = new QListWidget(this);
    Place(sstPlace, 1061, QRect(0, 17, 228, 255));
    sstPlace->hide();
    auto* chromPlace = new QListWidget(this);
    Place(chromPlace, 1060, QRect(261, 17, 394, 255));
    chromPlace->hide();
    connect(AddButton(1, QStringLiteral("确定"), QRect(601, 276, 50, 14), true), &QPushButton::clicked, this, [this] { OnOK(); });
}

// The pane members outlive this body, so they must let go of the controllers before the deletes.
IC_SSTChooseDlg::~IC_SSTChooseDlg()
{
    m_sstPane.SetController(nullptr);
    m_chromPane.SetController(nullptr);
    delete m_pSSTs;
    delete m_pChroms;
}

BOOL IC_SSTChooseDlg::OnInitDialog()
{
    m_sstPane.SetController(m_pSSTs);
    m_sstPane.CreatePaneWnd(GetDlgItem(1061)->geometry(), this);
    m_chromPane.SetController(m_pChroms);
    m_chromPane.CreatePaneWnd(GetDlgItem(1060)->geometry(), this);
    // GetAt(0) gives null for an empty list, and then no row is focused.
    if (CXTPReportRow* first = m_pSSTs->GetEditReport()->GetRows()->GetAt(0))
        m_pSSTs->GetEditReport()->SetFocusedRow(first);
    // Called directly so that the second grid is filled for the first row as soon as the dialog
    // opens; with no SST it passes null and the grid stays empty.
    SelChanged(m_pSSTs->GetFocusObj());
    return TRUE;
}

// The controller's pointer is set before the refill because FillReport reads it. The result tells
// whether there was an object to show.
bool IC_SSTChooseDlg::SelChanged(IC_Object* sst)
{
    m_pChroms->m_pSST = dynamic_cast<ZrSST*>(sst);
    if (!sst) {
        m_pChroms->ReFreshReport();
        return false;
    }
    m_pChroms->ReFreshReport();
    return true;
}

// The object passed in is ignored: OnOK works on the focused row and applies the same checks as
// the button.
void IC_SSTChooseDlg::OnDbClicked(IC_Object*)
{
    OnOK();
}

ZrSST* IC_SSTChooseDlg::GetSelSST()
{
    return m_pSSTs->GetFocusObj();
}

void IC_SSTChooseDlg::OnOK()
{
    ZrSST* sst = GetSelSST();
    if (!sst) {
        ZrMessageBox(QStringLiteral("未找到SST"), MB_OK);
        return;
    }
    // Status 2 means that no chromatogram of the SST can be used any more. The dialog stays open
    // so that another one can be picked.
    if (sst->GetStatus() == 2) {
        ZrMessageBox(QStringLiteral("该sst没有可以用的谱图，不能打开"), MB_OK);
        return;
    }
    EndDialog(IDOK);
}

ZrSSTName_Dlg::ZrSSTName_Dlg(QWidget* parent) : ZrDialog(216, parent)
{
    setWindowTitle(QStringLiteral("SST名称"));
    resize(DluSize(341, 197));
    Place(new QLabel(QStringLiteral("SST名称："), this), 0, QRect(7, 11, 54, 13));
    Place(new QLineEdit(this), 1112, QRect(63, 8, 267, 18));
    connect(AddButton(1, QStringLiteral("确定"), QRect(284, 176, 50, 14), true), &QPushButton::clicked, this, [this] { OnOK(); });
}

QLineEdit* ZrSSTName_Dlg::GetEdit() const
{
    return static_cast<QLineEdit*>(GetDlgItem(1112));
}

BOOL ZrSSTName_Dlg::OnInitDialog()
{
    // The limit is set before the text, so a preset name of 40 characters appears cut to its first
    // 32.
    GetEdit()->setMaxLength(32);
    GetEdit()->setText(m_strName);
    return TRUE;
}

// m_strName takes the typed text before the checks, so it changes even when the name is refused;
// callers should rely on it only after IDOK. An empty or existing name keeps the dialog open for
// another try.
void ZrSSTName_Dlg::OnOK()
{
    m_strName = GetEdit()->text();
    if (m_strName.isEmpty()) {
        ZrMessageBox(QStringLiteral("SST名字不能为空"), MB_OK);
        return;
    }
    if (ZrSSTManager::GetInstance()->IsSSTNameExist(m_strName.toStdString())) {
        ZrMessageBox(QStringLiteral("SST名称已存在"), MB_OK);
        return;
    }
    EndDialog(IDOK);
}
