/*
 * Shows and edits the noise and drift settings of one chromatogram. The chromatogram holds the
 * data: a change asks for a reason, is stored there, is recorded with its old and new value, and
 * the controls are then filled again from what the chromatogram reports. Controls are found by
 * their number, which BuildTemplate() sets as the object name. The signal-to-noise table is filled
 * by its own controller, which keeps a second pointer to the chromatogram that UpdateChrom() has
 * to renew together with the page's own.
 */
#include "ZrCDS/ProcessView/ZrProcessNoiseDriftWnd.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <utility>

#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/ProcessView/ZrNoiseDriftMessages.h"
#include "ZrCDS/ProcessView/ZrProcessChange.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"
#include "ZrCDS/ZrChromatogram/ZrPeakResult.h"
#include "ZrTool/ZrTool/ZrMathUtil.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUI/Report/CEditReport.h"

namespace {

constexpr int kTemplate = 2017;

QString Q(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

QString Fixed6(double value)
{
    return QString::asprintf("%.6lf", value);
}

bool IsZero(double value)
{
    return ZrTool::IsDoubleEqual(value, 0, 8);
}

// The id becomes the object name, by which EditOf() and findChild() look the control up later. Id
// 0 leaves it unnamed, as for captions whose text stays fixed. The rectangle is in dialog units
// and converted here.
template <class W>
W* Make(QWidget* page, int id, const QRect& dlu, W* w)
{
    w->setParent(page);
    if (id != 0)
        w->setObjectName(QString::number(id));
    w->setGeometry(ZrDialog::DluRect(dlu.x(), dlu.y(), dlu.width(), dlu.height()));
    return w;
}

QLineEdit* Edit(QWidget* page, int id, const QRect& dlu, bool readOnly)
{
    auto* edit = Make(page, id, dlu, new QLineEdit);
    edit->setReadOnly(readOnly);
    return edit;
}

// Callers use the result without a check, so an id passed here must belong to an edit that
// BuildTemplate() creates.
QLineEdit* EditOf(const QWidget* page, int id)
{
    return page->findChild<QLineEdit*>(QString::number(id));
}

// "a - b" in minutes, for the reason dialog and the audit trail.
std::string RangeText(double start, double end)
{
    return (Fixed6(start) + " - " + Fixed6(end)).toStdString();
}

}  // namespace

// ---- signal-to-noise table

bool ZrNoiseDriftReportController::InitReport()
{
    CEditReportController::InitReport();
    const QString unit = m_pChrom ? QString::fromStdWString(m_pChrom->GetYUnitStr()) : QStringLiteral("μS/cm");
    const QString captions[] = {QStringLiteral("化合物"),
                                QStringLiteral("保留时间[min]"),
                                QStringLiteral("峰高") + QStringLiteral("[%1]").arg(unit),
                                QStringLiteral("信噪比"),
                                QStringLiteral("浓度"),
                                QStringLiteral("最小检测浓度")};
    // The captions stand in the order in which FillReport() adds its items; a column moved here
    // has to move there too.
    for (int i = 0; i < 6; ++i) {
        CXTPReportColumn* col =
            CreateOneCol(i, CRecordItemInfo(0, i, "", captions[i], "", 80, false, true, -1, true, true, false, 0));
        if (col)
            col->SetAllowDrag(false);
    }
    return true;
}

bool ZrNoiseDriftReportController::FillReport()
{
    // No chromatogram means an empty table, not a failure.
    if (m_pChrom == nullptr)
        return true;
    const double noise = m_pChrom->GetNoise();
    // Zero noise would be a zero divisor below, so the ratio and both concentration columns show
    // "--" instead.
    const bool noNoise = IsZero(noise);
    ZrResultColumnInfo* columns = ZrResultColumnInfo::GetInstance();
    const QString timeFormat = QString::fromStdWString(columns->GetDecimalFormat(1));
    const QString heightFormat = QString::fromStdWString(columns->GetDecimalFormat(8));
    std::vector<ZrPeak*> peaks;
    m_pChrom->GetAllPeaks(peaks);
    for (ZrPeak* peak : peaks) {
        auto* rec = new ZrNSRecord(peak);
        rec->SetReportController(this);
        ZrFPoint apex;
        // A peak without an apex point is still listed, with time 0.
        const double rt = peak->GetFPoint(ZrFPoint::Apex, apex) ? apex.x : 0.0;
        rec->AddItem(new CXTPReportRecordItemText(Q(m_pChrom->GetPeakName(peak)).left(255)));
        rec->AddItem(new CXTPReportRecordItemNumber(rt, timeFormat));
        rec->AddItem(new CXTPReportRecordItemNumber(peak->Height, heightFormat));
        // A height of 0.5 over a noise of 0.01 gives "50.000000".
        rec->AddItem(new CXTPReportRecordItemText(noNoise ? QStringLiteral("--") : Fixed6(peak->Height / noise)));
        double concentration = 0;
        // Without noise the concentration is not even asked for, since the detection limit next to
        // it needs both.
        const bool quantified = !noNoise && m_pChrom->GetConcent(peak, concentration);
        rec->AddItem(new CXTPReportRecordItemText(quantified ? Fixed6(concentration) : QStringLiteral("--")));
        rec->AddItem(new CXTPReportRecordItemText(
            quantified ? Fixed6(ZrMathUtil::CalcQMin(noise, peak->Height, concentration, m_pChrom->GetVol()))
                       : QStringLiteral("--")));
        for (int i = 0; i < rec->GetItemCount(); ++i)
            rec->GetItem(i)->SetEditable(false);
        m_pReport->AddRecord(rec);
    }
    return true;
}

// ---- the page

ZrProcessNoiseDriftWnd::ZrProcessNoiseDriftWnd(IC_Chromatogram* chrom, QWidget* parent)
    : CSubDlgBase(kTemplate, OPEN_MODIFY, parent), m_pChrom(chrom)
{
    BuildTemplate();
}

ZrProcessNoiseDriftWnd::~ZrProcessNoiseDriftWnd()
{
    // Members are destroyed in reverse order of declaration, so the controller would go before the
    // pane that points to it. Detaching it first keeps the pane from holding a deleted controller.
    m_reportPane.SetController(nullptr);
    m_pController.reset();
    m_clickFunc = nullptr;
}

void ZrProcessNoiseDriftWnd::BuildTemplate()
{
    resize(ZrDialog::DluSize(560, 200));
    auto label = [this](const QString& text, int id, const QRect& dlu) {
        return Make(this, id, dlu, new QLabel(text));
    };
    auto check = [this](const QString& text, int id, const QRect& dlu) {
        return Make(this, id, dlu, new QCheckBox(text));
    };
    auto* ns = check(QStringLiteral("计算信噪比"), 1109, QRect(7, 7, 80, 10));
    connect(ns, &QCheckBox::clicked, this, [this] { OnClickNS(); });

    // Noise, left half.
    label(QStringLiteral("开始时间[min]："), 0, QRect(7, 24, 60, 10));
    Edit(this, 1113, QRect(70, 22, 70, 14), false);
    label(QStringLiteral("结束时间[min]："), 0, QRect(7, 42, 60, 10));
    Edit(this, 1002, QRect(70, 40, 70, 14), false);
    auto* pickNoise = Make(this, 1086, QRect(150, 22, 70, 14), new QPushButton(QStringLiteral("选择噪声区间")));
    connect(pickNoise, &QPushButton::clicked, this, [this] { OnClickNoiseTime(); });
    label(QStringLiteral("噪声（μS/cm）："), 1142, QRect(7, 62, 120, 10));
    m_pASTM = check(QStringLiteral("ASTM"), 1044, QRect(7, 78, 50, 10));
    Edit(this, 1005, QRect(70, 76, 70, 14), true);
    m_pPP = check(QStringLiteral("P-P"), 1045, QRect(7, 96, 50, 10));
    Edit(this, 1006, QRect(70, 94, 70, 14), true);
    m_p6S = check(QStringLiteral("6Sigma"), 1046, QRect(7, 114, 50, 10));
    Edit(this, 1007, QRect(70, 112, 70, 14), true);
    // The clicked signal comes from the user only, not from setChecked(), so CheckNoiseMethod()
    // can set the boxes without running these handlers again.
    connect(m_pASTM, &QCheckBox::clicked, this, [this] { OnClickASTM(); });
    connect(m_pPP, &QCheckBox::clicked, this, [this] { OnClickPP(); });
    connect(m_p6S, &QCheckBox::clicked, this, [this] { OnClick6S(); });

    // Drift, right half.
    label(QStringLiteral("开始时间[min]："), 0, QRect(240, 24, 60, 10));
    Edit(this, 1003, QRect(303, 22, 70, 14), false);
    label(QStringLiteral("结束时间[min]："), 0, QRect(240, 42, 60, 10));
    Edit(this, 1004, QRect(303, 40, 70, 14), false);
    auto* pickDrift = Make(this, 1001, QRect(383, 22, 70, 14), new QPushButton(QStringLiteral("选择漂移区间")));
    connect(pickDrift, &QPushButton::clicked, this, [this] { OnClickDriftTime(); });
    label(QStringLiteral("漂移（μS/cm）："), 5013, QRect(240, 62, 120, 10));
    Edit(this, 1008, QRect(303, 76, 70, 14), true);

    // Place of the signal-to-noise table.
    Make(this, 1059, QRect(240, 96, 313, 97), new QListWidget);
}

double ZrProcessNoiseDriftWnd::IndexToMinutes(int index) const
{
    const int perMinute = m_pChrom ? m_pChrom->GetRadio() : 0;
    // Index 150 at 100 points per minute is 1.5 minutes. Without a chromatogram or a positive rate
    // the result is 0, which also avoids dividing by zero.
    return perMinute > 0 ? double(index) / perMinute : 0.0;
}

// Zero stands for "nothing to show", so a page without data has blank fields. A range that really
// starts at index 0 has a blank start as well.
QString ZrProcessNoiseDriftWnd::NumberText(double value)
{
    return IsZero(value) ? QString() : Fixed6(value);
}

BOOL ZrProcessNoiseDriftWnd::OnInitDialog()
{
    CSubDlgBase::OnInitDialog();
    // The list widget only marks the place: the pane takes over its rectangle and the list is
    // hidden.
    QWidget* place = findChild<QListWidget*>(QStringLiteral("1059"));
    const QRect rect = place ? place->geometry() : QRect();
    m_pController = std::make_unique<ZrNoiseDriftReportController>(m_pChrom);
    m_reportPane.SetController(m_pController.get());
    m_reportPane.CreatePaneWnd(rect, this);
    m_reportPane.setGeometry(rect);
    if (place)
        place->hide();
    m_reportPane.setVisible(m_bShowNS);
    // Comes after the controller is made, because UpdateChrom() refreshes the table only if there
    // is one.
    UpdateChrom(m_pChrom);
    CheckNoiseMethod();
    return TRUE;
}

// Also serves as a plain refresh when given the chromatogram already shown, as ReflushNoiseDrift()
// does. With null, zeros are passed on and the fields go blank.
void ZrProcessNoiseDriftWnd::UpdateChrom(IC_Chromatogram* chrom)
{
    m_pChrom = chrom;
    if (chrom) {
        const ZrNoiseDriftData data = chrom->GetNoiseDrift();
        UpdateTime(IndexToMinutes(data.NoiseStartIndex), IndexToMinutes(data.NoiseEndIndex),
                   IndexToMinutes(data.DriftStartIndex), IndexToMinutes(data.DriftEndIndex));
        UpdateDrift(data.Drift);
        UpdateNoise(data.NoiseSigma6, data.NoiseP2P, data.NoiseAstm);
    } else {
        UpdateTime(0, 0, 0, 0);
        UpdateDrift(0);
        UpdateNoise(0, 0, 0);
    }
    if (m_pController) {
        // Has to be set before the refresh, as the controller fills the table from its own
        // pointer.
        m_pController->m_pChrom = chrom;
        m_pController->ReFreshReport();
    }
    SetNoiseDriftName();
}

void ZrProcessNoiseDriftWnd::UpdateTime(double noiseStart, double noiseEnd, double driftStart, double driftEnd)
{
    EditOf(this, 1113)->setText(NumberText(noiseStart));
    EditOf(this, 1002)->setText(NumberText(noiseEnd));
    EditOf(this, 1003)->setText(NumberText(driftStart));
    EditOf(this, 1004)->setText(NumberText(driftEnd));
}

// All three values are doubles, so a mixed-up order compiles and shows figures beside the wrong
// method. The order is the 6Sigma, P-P and ASTM value.
void ZrProcessNoiseDriftWnd::UpdateNoise(double sigma6, double pp, double astm)
{
    EditOf(this, 1007)->setText(NumberText(sigma6));
    EditOf(this, 1006)->setText(NumberText(pp));
    EditOf(this, 1005)->setText(NumberText(astm));
}

void ZrProcessNoiseDriftWnd::UpdateDrift(double drift)
{
    EditOf(this, 1008)->setText(NumberText(drift));
}

void ZrProcessNoiseDriftWnd::SetNoiseDriftName()
{
    const QString unit = m_pChrom ? QString::fromStdWString(m_pChrom->GetYUnitStr()) : QStringLiteral("μS/cm");
    if (auto* noise = findChild<QLabel*>(QStringLiteral("1142")))
        noise->setText(QStringLiteral("噪声（%1）").arg(unit));
    if (auto* drift = findChild<QLabel*>(QStringLiteral("5013")))
        drift->setText(QStringLiteral("漂移（%1）").arg(unit));
}

// At 60 points per minute, a pick of 300 and then 120 is swapped to 120 and 300 and appears as
// "2.000000 - 5.000000" in the reason dialog and the record.
void ZrProcessNoiseDriftWnd::ReflushNoiseDrift(int start, int end, bool noise)
{
    if (m_pChrom == nullptr)
        return;
    // The earlier point is the start, whichever was picked first.
    if (end < start)
        std::swap(start, end);
    // A copy, taken before DoNoise() or DoDrift() runs, so the old range is still at hand for the
    // record.
    const ZrNoiseDriftData old = m_pChrom->GetNoiseDrift();
    const double startMin = IndexToMinutes(start), endMin = IndexToMinutes(end);
    const std::string oldRange =
        noise ? RangeText(IndexToMinutes(old.NoiseStartIndex), IndexToMinutes(old.NoiseEndIndex))
              : RangeText(IndexToMinutes(old.DriftStartIndex), IndexToMinutes(old.DriftEndIndex));
    const std::string newRange = RangeText(startMin, endMin);
    const std::string item = noise ? "噪声区间[min]" : "漂移区间[min]";
    std::string reason;
    // Returning here leaves fields, chromatogram and record untouched; nothing before this point
    // changes anything.
    if (!ZrProcessChange::AskReason(item, oldRange, newRange, reason))
        return;
    if (noise) {
        EditOf(this, 1113)->setText(Fixed6(startMin));
        EditOf(this, 1002)->setText(Fixed6(endMin));
        m_pChrom->DoNoise(start, end);
        if (m_pController)
            m_pController->ReFreshReport();
    } else {
        EditOf(this, 1003)->setText(Fixed6(startMin));
        EditOf(this, 1004)->setText(Fixed6(endMin));
        m_pChrom->DoDrift(start, end);
    }
    // Recorded only after the new range has been applied, under the item name the user saw in the
    // dialog.
    ZrProcessChange::Record(m_pChrom, "修改" + item, oldRange, newRange, reason);
    // Reads everything back from the chromatogram, so the range, the noise and the drift shown
    // belong together. It also replaces the texts written above, where a start of 0 reads
    // "0.000000" instead of blank.
    UpdateChrom(m_pChrom);
}

void ZrProcessNoiseDriftWnd::OnClickNoiseTime()
{
    // Only asks the main window to start picking; ReflushNoiseDrift() is the entry for a picked
    // range. The right to change is checked first, so that nobody picks a range in vain.
    if (m_pChrom && ZrProcessChange::MayChange())
        SendMessage(ZrProjectMgr::GetInstance().GetMainWnd(), WM_PICK_NOISE_RANGE, 0, 0);
}

void ZrProcessNoiseDriftWnd::OnClickDriftTime()
{
    if (m_pChrom && ZrProcessChange::MayChange())
        SendMessage(ZrProjectMgr::GetInstance().GetMainWnd(), WM_PICK_DRIFT_RANGE, 0, 0);
}

void ZrProcessNoiseDriftWnd::OnClickPP()
{
    // The names passed by these three handlers are the ones the chromatogram stores and
    // CheckNoiseMethod() compares with, so they must stay the same in all places.
    ChooseNoiseMethod("pp");
}

void ZrProcessNoiseDriftWnd::OnClickASTM()
{
    ChooseNoiseMethod("astm");
}

void ZrProcessNoiseDriftWnd::OnClick6S()
{
    ChooseNoiseMethod("sigma6");
}

void ZrProcessNoiseDriftWnd::ChooseNoiseMethod(const std::string& name)
{
    if (m_pChrom == nullptr) {
        // Qt has already toggled the clicked box by now, so it has to be set back even though
        // nothing can be stored.
        CheckNoiseMethod();
        return;
    }
    const std::string old = m_pChrom->GetNoiseDrift().NoiseName;
    // A click on the current method changes nothing and asks for no reason; the call below ticks
    // the box again.
    if (old != name) {
        std::string reason;
        if (ZrProcessChange::AskReason("噪声计算方法", old, name, reason)) {
            m_pChrom->UpdateNoiseName(name);
            ZrProcessChange::Record(m_pChrom, "修改噪声计算方法", old, name, reason);
        }
    }
    // Runs whether the change was stored or refused. If "pp" is stored and the user ticks ASTM but
    // gives no reason, both boxes are ticked until this leaves P-P alone.
    CheckNoiseMethod();
    if (m_pController)
        m_pController->ReFreshReport();
}

// Makes the three boxes act like radio buttons: at most one name matches, and with no chromatogram
// or another name all are cleared.
void ZrProcessNoiseDriftWnd::CheckNoiseMethod()
{
    const std::string name = m_pChrom ? m_pChrom->GetNoiseDrift().NoiseName : std::string();
    m_pPP->setChecked(name == "pp");
    m_pASTM->setChecked(name == "astm");
    m_p6S->setChecked(name == "sigma6");
}

void ZrProcessNoiseDriftWnd::OnClickNS()
{
    // Flips its own flag instead of reading the box. Both start as off, so they agree as long as
    // the box changes by clicks alone. The table keeps its rows while hidden and is refreshed in
    // that state too.
    m_bShowNS = !m_bShowNS;
    m_reportPane.setVisible(m_bShowNS);
}
