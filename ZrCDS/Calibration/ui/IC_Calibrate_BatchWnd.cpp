#include "ZrCDS/Calibration/ui/IC_Calibrate_BatchWnd.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <algorithm>
#include <iterator>

#include "ZrCDS/Calibration/CalibrateLog.h"
#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/IC_CalibrateDataMgr.h"
#include "ZrCDS/Calibration/ui/CZrCalibrateView.h"
#include "ZrCDS/Calibration/ui/CalibrateUiTool.h"
#include "ZrCDS/Instrument/ZrProcessMessages.h"
#include "ZrCDS/ProcessView/IC_ChromChooseDlg.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CXTPToolBar.h"
#include "ZrUser/ZrUser/ZrUserOperateMgr.h"
#include "ZrUser/ZrUser/ZrUserRight.h"

using calibui::Q;

namespace {
// Null both for no chromatogram and for one without a calibration GUID, so callers need a single
// null check.
IC_CalibrateData* CalibrationOf(IC_Chromatogram* chrom)
{
    const std::string guid = chrom ? chrom->GetCalibrateGuid() : std::string();
    return guid.empty() ? nullptr : IC_CalibrateDataMgr::GetInstance()->GetCalibrateData(guid);
}
}  // namespace

// Each item carries its calibration as a void pointer, so readers have to cast it back to
// IC_CalibrateData*, the type stored here.
int FillCalibrateCombo(QComboBox* combo, const std::string& guid)
{
    combo->clear();
    std::vector<IC_CalibrateData*> datas;
    IC_CalibrateDataMgr::GetInstance()->GetChromDatas(datas);
    int match = -1;
    for (IC_CalibrateData* d : datas) {
        combo->addItem(Q(d->m_name), QVariant::fromValue(static_cast<void*>(d)));
        // The first match wins, and an empty GUID matches nothing. If the second of three
        // calibrations has the GUID, count() is 2 once its item is added, so match becomes 1.
        if (match < 0 && !guid.empty() && d->m_guid == guid)
            match = combo->count() - 1;
    }
    // An index of -1 leaves the box without a selection. Setting the index in code does not emit
    // activated, so a refill never runs OnSelChanged.
    combo->setCurrentIndex(match);
    return match;
}

bool ZrBatchCalibrateChromReportController::InitReport()
{
    CEditReportController::InitReport();
    const QString captions[] = {QStringLiteral("谱图名称"), QStringLiteral("校准方法")};
    for (int i = 0; i < 2; ++i) {
        CXTPReportColumn* col = m_pReport->AddColumn(new CXTPReportColumn(i, captions[i], 80));
        col->SetAllowDrag(false);
        col->SetEditable(false);
    }
    return true;
}

// The second column shows the method stored on each chromatogram, not the one picked in the combo
// box; it stays empty where none is stored.
bool ZrBatchCalibrateChromReportController::FillReport()
{
    for (IC_Chromatogram* c : m_chroms) {
        auto* rec = new ZrChromCalibrateRecord(c);
        rec->SetReportController(this);
        rec->AddItem(new CXTPReportRecordItemText(Q(c->m_name)));
        IC_CalibrateData* d = CalibrationOf(c);
        rec->AddItem(new CXTPReportRecordItemText(d ? Q(d->m_name) : QString()));
        m_pReport->AddRecord(rec);
    }
    return true;
}

bool ZrBatchCalibrateChromReportController::CreateToolBar(CXTPToolBar& bar, QWidget* parent)
{
    bar.CreateToolBar(0, parent);
    auto* add = new CXTPToolBar_CustumButton;
    bar.AddButton(add, ID_ADD, QStringLiteral("增加谱图"), true);
    add->SetClickCallBack([this] {
        std::vector<IC_Chromatogram*> chosen;
        if (IC_ChromChooseDlg::GetChroms(chosen, m_chroms))
            AddChroms(chosen);
    });
    // In read-only mode the toolbar still appears, with both buttons disabled.
    add->SetEnabled(!m_bReadOnly);
    auto* del = new CXTPToolBar_CustumButton;
    bar.AddButton(del, ID_DELETE, QStringLiteral("删除谱图"), true);
    del->SetClickCallBack([this] { OnDelete(); });
    del->SetEnabled(!m_bReadOnly);
    return true;
}

// The test runs against the list as it grows, so a GUID that occurs twice within the chosen ones
// is added once. The pointers must not be null.
void ZrBatchCalibrateChromReportController::AddChroms(const std::vector<IC_Chromatogram*>& chosen)
{
    for (IC_Chromatogram* c : chosen) {
        const bool listed = std::any_of(m_chroms.begin(), m_chroms.end(),
                                        [c](IC_Chromatogram* x) { return x->m_guid == c->m_guid; });
        if (!listed)
            m_chroms.push_back(c);
    }
    if (!chosen.empty())
        ReFreshReport();
}

void ZrBatchCalibrateChromReportController::OnDelete()
{
    auto* rec = dynamic_cast<ZrChromCalibrateRecord*>(GetFocusRecord());
    if (!rec) {
        ZrMessageBox(QStringLiteral("请选择一个谱图"), MB_OK);
        return;
    }
    // The GUID is copied while the record still exists; the list entry goes first and the row
    // last, because rec must not be used after its removal.
    const std::string guid = rec->m_pChrom->m_guid;
    auto it = std::find_if(m_chroms.begin(), m_chroms.end(), [&](IC_Chromatogram* c) { return c->m_guid == guid; });
    if (it != m_chroms.end())
        m_chroms.erase(it);
    // Taking out the single row and repainting is enough here, so the other rows are not rebuilt
    // as they are in AddChroms.
    m_pReport->GetRecords()->RemoveRecord(rec);
    m_pReport->Populate();
}

IC_Calibrate_BatchWnd::IC_Calibrate_BatchWnd(std::vector<IC_Chromatogram*>& chroms, QWidget* parent)
    : ZrDialog(2018, parent), m_chroms(chroms),
      m_pController(std::make_unique<ZrBatchCalibrateChromReportController>(chroms))
{
    setWindowTitle(QStringLiteral("批处理校准"));
    resize(DluSize(683, 276));
    // This list and 1111 below are never shown. They mark the places of the grid and the view,
    // whose geometry is read from them later.
    auto* list = new QListWidget(this);
    Place(list, 1110, QRect(6, 6, 357, 92));
    list->hide();
    Place(new QLabel(QStringLiteral("说明：尚未积分的谱图，不参与计算。"), this), 0, QRect(399, 6, 143, 8));
    Place(new QLabel(QStringLiteral("计算结果请关闭此对话框后，在谱图处理结果中查看。"), this), 0,
          QRect(423, 18, 225, 12));
    Place(new QLabel(QStringLiteral("校准方法："), this), 0, QRect(401, 59, 60, 13));
    m_cmb = new QComboBox(this);
    Place(m_cmb, 1033, QRect(474, 58, 137, 13));
    AddButton(1001, QStringLiteral("计算"), QRect(624, 57, 50, 14));
    auto* view = new QListWidget(this);
    Place(view, 1111, QRect(6, 107, 672, 163));
    view->hide();
    // activated reports only choices made by the user, which keeps the programmatic selection in
    // FillCalibrateCombo from coming back as a change.
    connect(m_cmb, &QComboBox::activated, this, [this] { OnSelChanged(); });
    connect(static_cast<QPushButton*>(GetDlgItem(1001)), &QPushButton::clicked, this, [this] { OnClickCalc(); });
}

IC_Calibrate_BatchWnd::~IC_Calibrate_BatchWnd()
{
    // m_pController is declared after m_pane and so is destroyed before it; without this the pane
    // would be left pointing at a deleted controller.
    m_pane.SetController(nullptr);
    m_pView.reset();
}

BOOL IC_Calibrate_BatchWnd::OnInitDialog()
{
    // The first chromatogram decides the method shown at the start. This has to precede the
    // creation of the view and Flush, which both use m_pData.
    if (!m_chroms.empty())
        m_pData = CalibrationOf(m_chroms.front());
    m_pane.SetController(m_pController.get());
    m_pane.CreatePaneWnd(GetDlgItem(1110)->geometry(), this);
    m_pView = std::make_unique<CZrCalibrateView>(m_pData, OPEN_VIEW, std::function<void()>());
    m_pView->CreatePaneWnd(QRect(), this);
    Flush();
    const bool canCalc = ZrUserRight::IsCanOperate(MODULE_CHROM, RIGHT_MODIFY);
    m_cmb->setEnabled(canCalc);
    GetDlgItem(1001)->setEnabled(canCalc);
    // A null event means layout only: the base handler is skipped, and the view, created with an
    // empty rectangle, gets its real place.
    resizeEvent(nullptr);
    return TRUE;
}

void IC_Calibrate_BatchWnd::resizeEvent(QResizeEvent* e)
{
    if (e)
        ZrDialog::resizeEvent(e);
    // Resize events can arrive before OnInitDialog has made the view, when there is nothing to lay
    // out yet.
    if (!m_pView)
        return;
    const QRect view = GetDlgItem(1111)->geometry();
    m_pView->setGeometry(view);
    const QRect grid = GetDlgItem(1110)->geometry();
    // The grid gets the view's width less its height divided by 0.618. With a view area of 1000 by
    // 309 pixels, 309 / 0.618 is 500, which leaves 500 for the grid.
    m_pane.setGeometry(m_pane.x(), m_pane.y(), static_cast<int>(view.width() - view.height() / 0.618),
                       grid.height());
}

// Refills the list around the current choice; m_pData itself is left alone, even when no item
// matches.
void IC_Calibrate_BatchWnd::Flush()
{
    FillCalibrateCombo(m_cmb, m_pData ? m_pData->m_guid : std::string());
}

void IC_Calibrate_BatchWnd::OnSelChanged()
{
    if (m_cmb->currentIndex() < 0)
        return;
    m_pData = static_cast<IC_CalibrateData*>(m_cmb->currentData().value<void*>());
    if (m_pView)
        m_pView->UpdateCalibrate(m_pData);
}

void IC_Calibrate_BatchWnd::OnClickCalc()
{
    if (!m_pData) {
        ZrMessageBox(QStringLiteral("请选择一个校准方法。"), MB_OK);
        return;
    }
    // It rewrites stored results: the same right as the processing pane.
    if (!ZrUserRight::IsCanOperate(MODULE_CHROM, RIGHT_MODIFY))
        return;
    // Rows added or deleted since the dialog opened exist only in the controller until this copy.
    m_chroms = m_pController->m_chroms;
    // As the dialog says: chromatograms not integrated take no part. One
    // with peaks was integrated even where its stored flag was not set.
    std::vector<IC_Chromatogram*> integrated;
    std::copy_if(m_chroms.begin(), m_chroms.end(), std::back_inserter(integrated),
                 [](IC_Chromatogram* c) { return c->IsIntegral() || !c->GetPeaks().empty(); });
    // One chromatogram at a time, so that each record follows its own store.
    QString refused;
    // A refused store does not stop the run: the name is collected and no operation is recorded
    // for it. Of three chromatograms, one not integrated and one refused, a single record is
    // written and a single name is listed.
    for (IC_Chromatogram* c : integrated) {
        if (!m_pData->CalcUnstd({c}, true)) {
            refused += QStringLiteral("\n") + QString::fromStdString(c->m_name);
            continue;
        }
        ZrUserOperateMgr::GetInstance()->RecordOperation(
            MODULE_CHROM, c, "定量计算：方法‘" + m_pData->m_name + "’ 谱图‘" + c->m_name + "’", "", "", "");
    }
    // Sent once after the whole loop rather than per chromatogram, and before the message boxes
    // that wait for the user.
    PostMessage(ZrProjectMgr::GetInstance().GetMainWnd(), WM_CALIBRATE_DONE, 0, 0);
    if (!refused.isEmpty())
        ZrMessageBox(QStringLiteral("以下谱图定量结果保存失败：") + refused, MB_OK | MB_ICONERROR);
    ZrMessageBox(QStringLiteral("计算完毕"), MB_OK);
}
