/*
 * Lists the calibration methods held by IC_CalibrateDataMgr and lets the user pick one by double
 * click or with OK. Both ways end in OnOK, which closes the dialog only if a row has the focus;
 * the caller then reads the choice with GetSelCalibrateData. The controller's toolbar can also
 * delete or rename the focused method. Both commands check the user's right, ask for a reason,
 * make the change and then write an operation record.
 */
#include "ZrCDS/Calibration/ui/IC_CalibrateChromDlg.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>

#include "ZrCDS/Calibration/CalibrateLog.h"
#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/IC_CalibrateDataMgr.h"
#include "ZrCDS/Calibration/ui/CalibrateUiTool.h"
#include "ZrDevicePlus/ui/ZrModifyReasonDlg.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Dialog/ZrSetNameDlg.h"
#include "ZrUI/RecourceChange/ResourceChange.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CXTPToolBar.h"
#include "ZrUser/ZrUser/ZrUserOperateMgr.h"
#include "ZrUser/ZrUser/ZrUserRight.h"

using calibui::Q;

namespace {

// The template's size and its grid, in dialog units.
constexpr QSize kChromDlgTemplate(567, 322);
// Ends at y = 292, above the hint at y = 302 and the button at y = 300.
constexpr QRect kChromDlgGrid(7, 7, 553, 285);

}  // namespace

ZrCalibrateController::~ZrCalibrateController() = default;

bool ZrCalibrateController::InitReport()
{
    CEditReportController::InitReport();
    // FillReport adds its cells in this same order, and OnRename relies on the name being cell 0.
    const QString captions[] = {QStringLiteral("校准方法名称"), QStringLiteral("是否计算"), QStringLiteral("创建时间")};
    for (int i = 0; i < 3; ++i) {
        CXTPReportColumn* col = m_pReport->AddColumn(new CXTPReportColumn(i, captions[i], 80));
        col->SetAllowDrag(false);
        col->SetEditable(false);
        col->SetAlignment(i == 0 ? DT_LEFT : DT_CENTER);
    }
    return true;
}

bool ZrCalibrateController::FillReport()
{
    std::vector<IC_CalibrateData*> datas;
    IC_CalibrateDataMgr::GetInstance()->GetChromDatas(datas);
    for (IC_CalibrateData* d : datas) {
        // The record keeps a bare pointer to the manager's object, so a row must go when its
        // method is deleted.
        auto* rec = new ZrCalibrateRecord(d);
        rec->SetReportController(this);
        rec->AddItem(new CXTPReportRecordItemText(Q(d->m_name)));
        rec->AddItem(new CXTPReportRecordItemText(d->BCalculate ? QStringLiteral("是") : QStringLiteral("否")));
        rec->AddItem(new CXTPReportRecordItemText(Q(d->CreateTime)));
        m_pReport->AddRecord(rec);
    }
    return true;
}

bool ZrCalibrateController::CreateToolBar(CXTPToolBar& bar, QWidget* parent)
{
    // A read-only grid gets no toolbar at all, while a missing right only greys out the button
    // concerned.
    if (m_bReadOnly)
        return false;
    bar.CreateToolBar(0, parent);
    auto* del = new CXTPToolBar_CustumButton;
    bar.AddButton(del, ID_DELETE, QStringLiteral("删除校准方法"), true);
    del->SetClickCallBack([this] { OnDelete(); });
    del->SetEnabled(ZrUserRight::IsCanOperate(MODULE_CALIBRATE, RIGHT_DELETE));
    auto* rename = new CXTPToolBar_CustumButton;
    bar.AddButton(rename, ID_RENAME, QStringLiteral("修改名字"), true);
    rename->SetClickCallBack([this] { OnRename(); });
    rename->SetEnabled(ZrUserRight::IsCanOperate(MODULE_CALIBRATE, RIGHT_MODIFY));
    return true;
}

void ZrCalibrateController::OnLButtonDblClk(UINT, QPoint)
{
    auto* rec = dynamic_cast<ZrCalibrateRecord*>(GetFocusRecord());
    // The callback may be unset; the dialog sets it in OnInitDialog.
    if (rec && m_onDblClk)
        m_onDblClk(rec->m_pData);
}

void ZrCalibrateController::OnDelete()
{
    // The buttons follow the rights; a command reached otherwise is refused too.
    if (!ZrUserRight::IsCanOperate(MODULE_CALIBRATE, RIGHT_DELETE))
        return;
    auto* rec = dynamic_cast<ZrCalibrateRecord*>(GetFocusRecord());
    if (!rec) {
        ZrMessageBox(QStringLiteral("请选择一个校准方法"), MB_OK);
        return;
    }
    // Asked before anything is touched, so that cancelling leaves the method and its row as they
    // are.
    std::string reason;
    if (!ZrModifyReasonDlg::GetDeleteReason(reason))
        return;
    IC_CalibrateData* data = rec->m_pData;
    // Copied now because the object may be gone after the deletion, while the log line and the
    // operation record still need both texts.
    const std::string name = data->m_name, guid = data->m_guid;
    // On failure the row stays in the grid and no operation is recorded.
    if (!IC_CalibrateDataMgr::GetInstance()->DeleteCalibrateData(data)) {
        CALIBLOG(WARNING) << "删除校准方法失败: " << name;
        return;
    }
    // Neither rec nor data is used from here on; the record below is written from the copies.
    m_pReport->GetRecords()->RemoveRecord(rec);
    m_pReport->Populate();
    ZrUserOperateMgr::GetInstance()->RecordOperation(MODULE_CALIBRATE, name, guid,
                                                     "删除校准方法‘" + name + "’", "", "", reason);
}

void ZrCalibrateController::OnRename()
{
    if (!ZrUserRight::IsCanOperate(MODULE_CALIBRATE, RIGHT_MODIFY))
        return;
    auto* rec = dynamic_cast<ZrCalibrateRecord*>(GetFocusRecord());
    if (!rec) {
        ZrMessageBox(QStringLiteral("请选择一个校准方法"), MB_OK);
        return;
    }
    IC_CalibrateData* data = rec->m_pData;
    QString newName;
    {
        // The block limits the switch to the ZrUI.dll resources to the name dialog. It is over
        // before the reason is asked for.
        ResourceChange resources("ZrUI.dll");
        ZrSetNameDlg dlg(Q(data->m_name), nullptr);
        // Returns true for a name the manager already has, so the name dialog can tell that it is
        // taken.
        dlg.SetCheckFunc([](const std::string& name) { return IC_CalibrateDataMgr::GetInstance()->IsNameExist(name); });
        if (dlg.DoModal() != IDOK)
            return;
        newName = dlg.GetName();
    }
    // The new name is applied only after a reason was given; cancelling either dialog keeps the
    // old one.
    std::string reason;
    if (!ZrModifyReasonDlg::GetModifyReason(reason))
        return;
    // Saved before SetName overwrites it, since the operation record holds both: renaming A to B
    // is recorded as ‘A’改为‘B’.
    const std::string oldName = data->m_name;
    data->SetName(newName.toStdWString());
    ZrUserOperateMgr::GetInstance()->RecordOperation(
        MODULE_CALIBRATE, data, "重命名校准方法：‘" + oldName + "’改为‘" + data->m_name + "’", oldName,
        data->m_name, reason);
    // The cell takes the name back from the method and not from the dialog, so it shows what was
    // really stored.
    if (auto* cell = dynamic_cast<CXTPReportRecordItemText*>(rec->GetItem(0)))
        cell->SetValue(Q(data->m_name));
    m_pReport->RedrawControl();
}

// The controller is created here and not in OnInitDialog, so GetSelCalibrateData can use it
// without a null check.
IC_CalibrateChromDlg::IC_CalibrateChromDlg() : ZrDialog(373), m_pController(new ZrCalibrateController)
{
    setWindowTitle(QStringLiteral("选择计算方法"));
    resize(DluSize(kChromDlgTemplate.width(), kChromDlgTemplate.height()));
    auto* place = new QListWidget(this);
    Place(place, 1059, kChromDlgGrid);
    place->hide();
    m_hint = new QLabel(QStringLiteral("说明：鼠标双击要打开的校准方法，或者选中要打开的校准方法后点击确定。"), this);
    Place(m_hint, 0, QRect(7, 302, 400, 10));
    m_btnOk = AddButton(1, QStringLiteral("确定"), QRect(510, 300, 50, 14), true);
    connect(m_btnOk, &QPushButton::clicked, this, [this] { OnOK(); });
}

IC_CalibrateChromDlg::~IC_CalibrateChromDlg()
{
    // m_pane is a member and outlives this body, so it must let go of the controller before the
    // delete.
    m_pane.SetController(nullptr);
    delete m_pController;
}

BOOL IC_CalibrateChromDlg::OnInitDialog()
{
    // Set before the pane is created, so the callback is in place once the grid can be clicked.
    // The dialog deletes the controller itself, which keeps the captured pointer valid.
    m_pController->m_onDblClk = [this](IC_Object* o) { OnDbClicked(o); };
    m_pane.SetController(m_pController);
    m_pane.CreatePaneWnd(GetDlgItem(1059)->geometry(), this);
    Layout();
    return TRUE;
}

void IC_CalibrateChromDlg::resizeEvent(QResizeEvent* e)
{
    ZrDialog::resizeEvent(e);
    Layout();
}

void IC_CalibrateChromDlg::Layout()
{
    // Maximized or resized, the grid grows or shrinks with the window and
    // the hint and 确定 stay under it.
    GrowWithWindow(&m_pane, kChromDlgGrid, kChromDlgTemplate, {m_hint, m_btnOk}, m_belowShift);
}

IC_CalibrateData* IC_CalibrateChromDlg::GetSelCalibrateData()
{
    auto* rec = dynamic_cast<ZrCalibrateRecord*>(m_pController->GetFocusRecord());
    // Null when no row has the focus, for example in an empty list.
    return rec ? rec->m_pData : nullptr;
}

void IC_CalibrateChromDlg::OnDbClicked(IC_Object*)
{
    // The argument can be ignored: the controller took it from the focused row, the same row OnOK
    // looks at.
    OnOK();
}

void IC_CalibrateChromDlg::OnOK()
{
    if (!GetSelCalibrateData()) {
        ZrMessageBox(QStringLiteral("未找到校准方法"), MB_OK);
        return;
    }
    EndDialog(IDOK);
}
