/*
 * Quantifies a single chromatogram with the method picked in a combo box. m_pData is the state the
 * handlers share: it starts as the method stored on the chromatogram, a choice by the user
 * replaces it, and both the view and the calculation take it. UpdateChrom switches the page to
 * another chromatogram without rebuilding it. The view exists from OnInitDialog on, so handlers
 * that may run earlier test for it.
 */
#include "ZrCDS/Calibration/ui/IC_Calibrate_ProcessWnd.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>

#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/IC_CalibrateDataMgr.h"
#include "ZrCDS/Calibration/ui/CZrCalibrateView.h"
#include "ZrCDS/Calibration/ui/IC_Calibrate_BatchWnd.h"
#include "ZrCDS/Instrument/ZrProcessMessages.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrUI/Dialog/ZrComboxChooseDlg.h"
#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUI/Dialog/ZrFitRow.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUser/ZrUser/ZrUserOperateMgr.h"
#include "ZrUser/ZrUser/ZrUserRight.h"

namespace {
// Takes the rectangle in dialog units and returns the widget with its own type, so that it can be
// stored and connected directly. A non-zero id becomes the object name, by which OnInitDialog
// finds the control; 0 leaves it unnamed.
template <class W>
W* Put(QWidget* parent, W* w, int id, const QRect& dlu)
{
    w->setParent(parent);
    if (id)
        w->setObjectName(QString::number(id));
    w->setGeometry(ZrDialog::DluRect(dlu.x(), dlu.y(), dlu.width(), dlu.height()));
    return w;
}

IC_CalibrateData* ProcessWndCalibration(IC_Chromatogram* chrom)
{
    const std::string guid = chrom ? chrom->GetCalibrateGuid() : std::string();
    return guid.empty() ? nullptr : IC_CalibrateDataMgr::GetInstance()->GetCalibrateData(guid);
}

// Pixels between the row of controls and the view below it.
constexpr int kRowGap = 4;
}  // namespace

IC_Calibrate_ProcessWnd::IC_Calibrate_ProcessWnd(IC_Chromatogram* chrom, QWidget* parent)
    : CSubDlgBase(372, OPEN_NEW, parent), m_pChrom(chrom)
{
    resize(ZrDialog::DluSize(402, 122));
    Put(this, new QLabel(QStringLiteral("校准方法：")), 0, QRect(6, 8, 60, 13));
    m_cmb = Put(this, new QComboBox, 1033, QRect(66, 6, 137, 12));
    auto* choose = Put(this, new QPushButton(QStringLiteral("...")), 1024, QRect(205, 6, 16, 12));
    auto* calc = Put(this, new QPushButton(QStringLiteral("计算")), 1001, QRect(236, 6, 50, 14));
    m_chkStd = Put(this, new QCheckBox(QStringLiteral("作为未知样计算")), 5008, QRect(328, 8, 68, 10));
    ZrFitRow({calc, m_chkStd});
    connect(m_cmb, &QComboBox::activated, this, [this] { OnSelChanged(); });
    connect(choose, &QPushButton::clicked, this, [this] { OnClickComboxChoose(); });
    connect(calc, &QPushButton::clicked, this, [this] { OnClickCalc(); });
    // clicked, unlike toggled, is not emitted by setChecked, so OnClickCalcStd can put the box
    // back without calling itself.
    connect(m_chkStd, &QCheckBox::clicked, this, [this] { OnClickCalcStd(); });
}

// Defined here because the unique_ptr needs the complete CZrCalibrateView to delete it, and the
// header only declares that class.
IC_Calibrate_ProcessWnd::~IC_Calibrate_ProcessWnd() = default;

BOOL IC_Calibrate_ProcessWnd::OnInitDialog()
{
    CSubDlgBase::OnInitDialog();
    // Comes first because the view is constructed with this calibration.
    m_pData = ProcessWndCalibration(m_pChrom);
    m_pView = std::make_unique<CZrCalibrateView>(m_pData, OPEN_VIEW, std::function<void()>());
    m_pView->CreatePaneWnd(QRect(), this);
    Flush();
    if (!ZrUserRight::IsCanOperate(MODULE_CHROM, RIGHT_MODIFY)) {
        // findChild gives null for a name no child has, so these ids must stay the same as those
        // passed to Put in the constructor.
        for (int id : {1033, 1001, 5008})
            findChild<QWidget*>(QString::number(id))->setEnabled(false);
    }
    resizeEvent(nullptr);
    return TRUE;
}

void IC_Calibrate_ProcessWnd::resizeEvent(QResizeEvent* e)
{
    if (e)
        CSubDlgBase::resizeEvent(e);
    // The view lies below the row of controls so that they stay usable.
    if (!m_pView)
        return;
    int top = 0;
    // Finds the lowest edge among the visible controls. The view is left out, or its own bottom
    // would push it further down at each resize. isHidden is used because isVisible is false for
    // every child while the page itself is not shown.
    for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w != m_pView.get() && !w->isHidden())
            top = std::max(top, w->geometry().bottom() + 1);
    // QRect::bottom() is the last row inside, hence the + 1 above: a control at y 10 with height
    // 20 ends at 29, top becomes 30, and the view starts at 34.
    top += kRowGap;
    // On a page lower than the controls the height stops at 0: 30 pixels with top at 34 would
    // otherwise give -4.
    m_pView->setGeometry(0, top, width(), std::max(0, height() - top));
}

void IC_Calibrate_ProcessWnd::showEvent(QShowEvent* e)
{
    CSubDlgBase::showEvent(e);
    // Calibrations made since the list was filled come in; the one shown
    // stays chosen.
    FillCalibrateCombo(m_cmb, m_pData ? m_pData->m_guid : std::string());
}

// Goes back to the method stored on the chromatogram, whereas showEvent keeps the current choice.
// Without a match m_pData stays as it was.
void IC_Calibrate_ProcessWnd::Flush()
{
    const int match = FillCalibrateCombo(m_cmb, m_pChrom ? m_pChrom->GetCalibrateGuid() : std::string());
    if (match >= 0)
        m_pData = static_cast<IC_CalibrateData*>(m_cmb->itemData(match).value<void*>());
}

// Null is accepted: the calibration becomes null too, and the combo box ends up with no selection.
// m_pChrom has to be set before Flush, which reads the GUID from it.
void IC_Calibrate_ProcessWnd::UpdateChrom(IC_Chromatogram* chrom)
{
    m_pChrom = chrom;
    m_pData = ProcessWndCalibration(chrom);
    if (m_pView)
        m_pView->UpdateCalibrate(m_pData);
    Flush();
}

void IC_Calibrate_ProcessWnd::OnSelChanged()
{
    if (m_cmb->currentIndex() < 0)
        return;
    m_pData = static_cast<IC_CalibrateData*>(m_cmb->currentData().value<void*>());
    if (m_pView)
        m_pView->UpdateCalibrate(m_pData);
}

void IC_Calibrate_ProcessWnd::OnClickComboxChoose()
{
    // The index passed to the callback is not needed, since OnSelChanged reads the current item of
    // the combo box.
    ZrComboxChooseDlg::ComboxChoose(m_cmb, [this](int) { OnSelChanged(); });
}

void IC_Calibrate_ProcessWnd::OnClickCalcStd()
{
    // The setting is stored at the click, not with the next calculation. If that fails, the box
    // returns to the value the chromatogram still has.
    if (m_pChrom && !m_pChrom->SetCalcStd(m_chkStd->isChecked())) {
        m_chkStd->setChecked(m_pChrom->IsCalcStd());
        ZrMessageBox(this, QStringLiteral("设置保存失败"), QString(), MB_OK | MB_ICONERROR);
    }
}

void IC_Calibrate_ProcessWnd::OnClickCalc()
{
    if (!m_pData || !m_pChrom || !ZrUserRight::IsCanOperate(MODULE_CHROM, RIGHT_MODIFY))
        return;
    // A failed store leaves before the operation record and the message to the main window, so
    // neither reports a result that was not saved.
    if (!m_pData->CalcUnstd({m_pChrom}, true)) {
        ZrMessageBox(this, QStringLiteral("定量结果保存失败"), QString(), MB_OK | MB_ICONERROR);
        return;
    }
    ZrUserOperateMgr::GetInstance()->RecordOperation(
        MODULE_CHROM, m_pChrom, "定量计算：方法‘" + m_pData->m_name + "’ 谱图‘" + m_pChrom->m_name + "’", "", "", "");
    PostMessage(ZrProjectMgr::GetInstance().GetMainWnd(), WM_CALIBRATE_DONE, 0, 0);
}
