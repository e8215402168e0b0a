/*
 * Lists the visible instruments as rows with a check box and hands back the ticked ones. Each
 * record keeps its instrument's pointer, and the controller reads the choice from the rows' boxes,
 * so no separate selection has to be kept in step. The dialog owns the controller and its pane,
 * and OnOK keeps the window open until at least one box is ticked. The static entry points run the
 * dialog modally and read the boxes after it closes, while the dialog object still exists.
 * Deletion goes to the manager at once and does not wait for OK.
 */
#include "ZrCDS/Instrument/ui/ZrInstrumentOpenDlg.h"

#include <QPushButton>
#include <QResizeEvent>

#include "ZrCDS/Instrument/InstrumentLog.h"
#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrInstrumentMgr.h"
#include "ZrDevicePlus/ui/ZrModifyReasonDlg.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/RecourceChange/ResourceChange.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CEditReportPane.h"
#include "ZrUI/Report/CXTPToolBar.h"
#include "ZrUser/ZrUser/ZrUserOperateMgr.h"
#include "ZrUser/ZrUser/ZrUserRight.h"

namespace {

// The template's size and its grid, in dialog units.
constexpr QSize kInstrumentOpenTemplate(511, 169);
// The grid ends at 504 by 145 (7 + 497, 7 + 138). The 确定 button starts at 454, 150 and is 50 wide,
// so its right edge is 504 too and it begins 5 units below the grid.
constexpr QRect kInstrumentOpenGrid(7, 7, 497, 138);

QString YesNo(bool yes)
{
    return yes ? QStringLiteral("是") : QStringLiteral("否");
}
}  // namespace

// Connection and running state are read once, when the row is built; the texts do not follow the
// instrument afterwards.
ZrInstrumentRecord::ZrInstrumentRecord(ZrInstrument* instrument) : m_pInstrument(instrument)
{
    CXTPReportRecordItem* name = AddItem(new CXTPReportRecordItemText(QString::fromStdString(instrument->m_name)));
    name->HasCheckbox(true);
    // Editable so that its box can be ticked; a box cell's text is never edited.
    name->SetChecked(false);
    AddItem(new CXTPReportRecordItemText(YesNo(instrument->IsConnected())))->SetEditable(false);
    AddItem(new CXTPReportRecordItemText(YesNo(instrument->IsRunning())))->SetEditable(false);
}

bool ZrInstrumentReportController::InitReport()
{
    CEditReportController::InitReport();
    // Read-only means no deleting here: the boxes are how instruments are chosen.
    m_pReport->AllowEdit(true);
    const char* captions[] = {"仪器名称", "是否在线", "是否正在分析样品"};
    for (int i = 0; i < 3; ++i) {
        CXTPReportColumn* col = m_pReport->AddColumn(new CXTPReportColumn(i, QString::fromUtf8(captions[i]), 80));
        col->SetAllowDrag(false);
        // Column 0 carries the check box and has to accept edits; columns 1 and 2 only report
        // state.
        col->SetEditable(i == 0);
    }
    return true;
}

bool ZrInstrumentReportController::FillReport()
{
    std::vector<ZrInstrument*> instruments;
    ZrInstrumentMgr::GetInstance()->GetInstruments_Visible(instruments);
    for (ZrInstrument* instrument : instruments) {
        auto* record = new ZrInstrumentRecord(instrument);
        record->SetReportController(this);
        m_pReport->AddRecord(record);
    }
    return true;
}

bool ZrInstrumentReportController::CreateToolBar(CXTPToolBar& bar, QWidget* parent)
{
    // Without a toolbar the read-only form has no button that leads to OnDelete.
    if (m_bReadOnly)
        return false;
    bar.CreateToolBar(0x50010010, parent);
    // Deleting asks for the delete right of instrument configurations.
    bar.AddCustumButton(ID_DELETE, QStringLiteral("删除仪器"), [this] { OnDelete(); },
                        ZrUserRight::IsCanOperate(MODULE_INSTRUMENT, RIGHT_DELETE));
    return true;
}

void ZrInstrumentReportController::OnLButtonDblClk(UINT, QPoint point)
{
    CXTPReportRow* row = m_pReport ? m_pReport->HitTest(point) : nullptr;
    if (row == nullptr || dynamic_cast<ZrInstrumentRecord*>(row->GetRecord()) == nullptr)
        return;
    // The tick comes before the callback: the dialog's callback is OnOK, which refuses to close
    // while no box is ticked. Boxes ticked earlier stay ticked.
    CheckRow(row->GetIndex(), true);
    if (m_onDblClk)
        m_onDblClk();
}

void ZrInstrumentReportController::CheckRow(int row, bool checked)
{
    CXTPReportRow* r = m_pReport ? m_pReport->GetRows()->GetAt(row) : nullptr;
    if (r == nullptr || r->GetRecord() == nullptr)
        return;
    r->GetRecord()->GetItem(0)->SetChecked(checked);
    m_pReport->RedrawControl();
}

// Appends to out without clearing it, so the caller passes an empty vector to get just the ticked
// instruments.
void ZrInstrumentReportController::GetCheckedInstruments(std::vector<ZrInstrument*>& out)
{
    if (m_pReport == nullptr)
        return;
    CXTPReportRows* rows = m_pReport->GetRows();
    for (int i = 0; i < rows->GetCount(); ++i) {
        auto* record = dynamic_cast<ZrInstrumentRecord*>(rows->GetAt(i)->GetRecord());
        if (record && record->GetItem(0)->IsChecked())
            out.push_back(record->m_pInstrument);
    }
}

// Works on the focused row, not on the ticked ones. The right is tested here again because the
// method is public and can be called without the button. Cancelling the reason ends it before the
// manager is asked.
void ZrInstrumentReportController::OnDelete()
{
    if (!ZrUserRight::IsCanOperate(MODULE_INSTRUMENT, RIGHT_DELETE))
        return;
    auto* record = dynamic_cast<ZrInstrumentRecord*>(GetFocusRecord());
    if (record == nullptr) {
        ZrMessageBox(QStringLiteral("请选择一个仪器"), MB_OK);
        return;
    }
    std::string reason;
    if (!ZrModifyReasonDlg::GetDeleteReason(reason))
        return;
    ZrInstrument* instrument = record->m_pInstrument;
    // The row is removed only after the manager has accepted the deletion; a refusal leaves the
    // list as it was.
    if (!ZrInstrumentMgr::GetInstance()->DelInstrument(instrument))
        return;
    m_pReport->GetRecords()->RemoveRecord(record);
    m_pReport->Populate();
    ZrUserOperateMgr::GetInstance()->RecordOperation(MODULE_INSTRUMENT, instrument,
                                                     "删除仪器‘" + instrument->m_name + "’", "", "", reason);
}

ZrInstrumentOpenDlg::ZrInstrumentOpenDlg(bool readOnly, QWidget* parent)
    : ZrDialog(211, parent), m_pController(new ZrInstrumentReportController(readOnly))
{
    setWindowTitle(QStringLiteral("打开仪器"));
    resize(DluSize(kInstrumentOpenTemplate.width(), kInstrumentOpenTemplate.height()));
    m_btnOk = AddButton(1, QStringLiteral("确定"), QRect(454, 150, 50, 14), true);
    connect(m_btnOk, &QPushButton::clicked, this, [this] { OnOK(); });
}

ZrInstrumentOpenDlg::~ZrInstrumentOpenDlg()
{
    // The pane was given the controller, so it goes first. It is null when OnInitDialog never ran,
    // and deleting null does nothing.
    delete m_pPane;
    delete m_pController;
}

BOOL ZrInstrumentOpenDlg::OnInitDialog()
{
    ZrDialog::OnInitDialog();
    m_pPane = new CEditReportPane();
    m_pPane->SetController(m_pController);
    if (m_pPane->CreatePaneWnd(DluRect(kInstrumentOpenGrid.x(), kInstrumentOpenGrid.y(), kInstrumentOpenGrid.width(), kInstrumentOpenGrid.height()), this) != 1)
        INSTRMGRLOG(ERROR) << "仪器列表未能创建";
    m_pPane->setObjectName(QStringLiteral("1059"));
    Layout();
    // A double click ends the dialog through the same check as the 确定 button.
    m_pController->SetDblClkCallBack([this] { OnOK(); });
    return TRUE;
}

void ZrInstrumentOpenDlg::resizeEvent(QResizeEvent* e)
{
    ZrDialog::resizeEvent(e);
    Layout();
}

void ZrInstrumentOpenDlg::Layout()
{
    // Maximized or resized, the grid grows or shrinks with the window and
    // 确定 stays under it.
    GrowWithWindow(m_pPane, kInstrumentOpenGrid, kInstrumentOpenTemplate, {m_btnOk}, m_okShift);
}

void ZrInstrumentOpenDlg::OnOK()
{
    std::vector<ZrInstrument*> checked;
    GetChooseInstruments(checked);
    if (checked.empty()) {
        ZrMessageBox(QStringLiteral("请至少选择一个仪器"), MB_OK);
        return;
    }
    ZrDialog::OnOK();
}

void ZrInstrumentOpenDlg::GetChooseInstruments(std::vector<ZrInstrument*>& out)
{
    m_pController->GetCheckedInstruments(out);
}

bool ZrInstrumentOpenDlg::GetInstruments(std::vector<ZrInstrument*>& out)
{
    // Declared before the dialog, so it is destroyed after it and covers the dialog's whole life.
    ResourceChange change(QStringLiteral("ZrCDS.dll"));
    ZrInstrumentOpenDlg dlg(false);
    // On cancel out stays untouched, but instruments may still have been deleted from the toolbar
    // in the meantime, so false does not mean that the list is unchanged.
    if (dlg.DoModal() != IDOK)
        return false;
    dlg.GetChooseInstruments(out);
    return true;
}

// Asks only when there is a choice: no visible instrument gives a message and false, one is
// returned directly, two or more open the dialog. out is written only when the result is true.
bool ZrInstrumentOpenDlg::GetInstrument(ZrInstrument*& out)
{
    std::vector<ZrInstrument*> visible;
    ZrInstrumentMgr::GetInstance()->GetInstruments_Visible(visible);
    if (visible.empty()) {
        ZrMessageBox(QStringLiteral("请先添加仪器"), MB_OK);
        return false;
    }
    if (visible.size() == 1) {
        out = visible.front();
        return true;
    }
    ResourceChange change(QStringLiteral("ZrCDS.dll"));
    ZrInstrumentOpenDlg dlg(true);
    if (dlg.DoModal() != IDOK)
        return false;
    std::vector<ZrInstrument*> checked;
    dlg.GetChooseInstruments(checked);
    // OnOK already refuses an empty choice; the test keeps front() from being called on an empty
    // vector.
    if (checked.empty())
        return false;
    // Several boxes can be ticked here as well; the first in row order is taken.
    out = checked.front();
    return true;
}
