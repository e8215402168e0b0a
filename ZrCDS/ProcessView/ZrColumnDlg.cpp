/*
 * Simulates a chromatogram for the compounds ticked in a dialog. The chosen ion kind selects a
 * record list in ZrColumnMgr, that list supplies the column names, and the column supplies the
 * mobile phase. On a run, the matching rows of a ticked compound are fitted against eluent
 * concentration and the estimate is handed to the result controller, which owns the peaks. The
 * chart controller only borrows that list, so the list has to be complete before the chart is
 * rebuilt. Zooming goes through a scale command that calls back into the chart controller.
 */
#include "ZrCDS/ProcessView/ZrColumnDlg.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cmath>
#include <qcustomplot.h>

#include "ZrDevicePlus/ZrColumnMgr.h"
#include "ZrTool/ZrTool/ZrMathUtil.h"
#include "ZrTool/ZrTool/ZrPoint.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Edit/CEditNumber.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/ZrChart/ZrChartContent.h"
#include "ZrUI/ZrChart/ZrChartControl.h"
#include "ZrUI/ZrChart/ZrChartDiagram.h"
#include "ZrUI/ZrChart/ZrChartSeries.h"

namespace {

// Together with toStdString this makes a UTF-8 round trip, so names put into a widget can be read
// back and compared with the library's strings.
QString Q(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// Kind 1 selects the cation rows and any other value the anion rows. The result is a reference to
// the manager's own list, not a copy.
const std::vector<tagZrVirtualCompuund*>& KindRecords(int kind)
{
    ZrColumnMgr& mgr = ZrColumnMgr::GetInstance();
    return kind == 1 ? mgr.m_vecCation : mgr.m_vecAnion;
}

// The least-squares line through (eluent concentration, quantity) at c.
// Rows all at one concentration give no line: their mean stands for it.
double LineAt(const std::vector<tagZrVirtualCompuund*>& records, double tagZrVirtualCompuund::*quantity, double c)
{
    // The records must not be empty, because the fallback divides by their number. The pointer to
    // member lets one routine fit retention time, height and half width alike.
    std::vector<ZrPoint> points;
    bool oneConcentration = true;
    double sum = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        points.push_back(ZrPoint{int(i), records[i]->EluentConcentration, records[i]->*quantity});
        oneConcentration = oneConcentration && records[i]->EluentConcentration == records[0]->EluentConcentration;
        sum += records[i]->*quantity;
    }
    // With a single concentration the x values have no spread and a slope cannot be computed, so
    // the fit is not even tried; a fit that reports failure ends in the same mean. Rows (10, 4)
    // and (20, 6) give slope 0.2 and intercept 2, hence 5 at c = 15.
    double slope = 0, intercept = 0;
    if (oneConcentration || !ZrMathUtil::CalcLiner(points, int(points.size()), slope, intercept))
        return sum / double(records.size());
    return slope * c + intercept;
}

void AddColumn(CEditReport* grid, int index, const QString& caption)
{
    CXTPReportColumn* col = grid->AddColumn(new CXTPReportColumn(index, caption, 80));
    col->SetAllowDrag(false);
    col->SetEditable(false);
}

}  // namespace

// ---- predicted peaks

ZrVirtualCompoundController::~ZrVirtualCompoundController()
{
    Clear();
}

// Grid records made by FillReport keep raw pointers to these peaks, so the table has to be
// refilled after the list is emptied.
void ZrVirtualCompoundController::Clear()
{
    for (ZrVirtualCompoundInfo* info : m_infos)
        delete info;
    m_infos.clear();
}

// Ownership passes to the list here. The stable sort leaves peaks with equal retention times in
// the order they were added.
void ZrVirtualCompoundController::Add(ZrVirtualCompoundInfo* info)
{
    m_infos.push_back(info);
    std::stable_sort(m_infos.begin(), m_infos.end(), [](ZrVirtualCompoundInfo* a, ZrVirtualCompoundInfo* b) {
        return a->RetentionTime < b->RetentionTime;
    });
}

bool ZrVirtualCompoundController::InitReport()
{
    CEditReportController::InitReport();
    AddColumn(m_pReport, 0, QStringLiteral("序号"));
    AddColumn(m_pReport, 1, QStringLiteral("名称"));
    AddColumn(m_pReport, 2, QStringLiteral("保留时间"));
    AddColumn(m_pReport, 3, QStringLiteral("峰高"));
    AddColumn(m_pReport, 4, QStringLiteral("半峰宽"));
    return true;
}

// Items are added in the column order set up by InitReport. Numbering starts at 1 and follows the
// sorted list, which is also how CreateSeries numbers its labels, so a row and its peak carry the
// same number.
bool ZrVirtualCompoundController::FillReport()
{
    int number = 0;
    for (ZrVirtualCompoundInfo* info : m_infos) {
        auto* rec = new CTestColumnRecord(info);
        rec->SetReportController(this);
        rec->AddItem(new CXTPReportRecordItemText(QString::number(++number)));
        rec->AddItem(new CXTPReportRecordItemText(info->Name));
        rec->AddItem(new CXTPReportRecordItemText(QString::asprintf("%.3lf", info->RetentionTime)));
        rec->AddItem(new CXTPReportRecordItemText(QString::asprintf("%.6lf", info->Height)));
        rec->AddItem(new CXTPReportRecordItemText(QString::asprintf("%.6lf", info->HalfWidth)));
        for (int i = 0; i < rec->GetItemCount(); ++i)
            rec->GetItem(i)->SetEditable(false);
        m_pReport->AddRecord(rec);
    }
    return true;
}

// ---- compound check list

bool CCheckListControllerCompound::FillList()
{
    if (m_strColumnName.empty() || m_pCheckList == nullptr)
        return false;
    // A compound has one library row per measured concentration, so its name can occur repeatedly;
    // it is listed once, at the place of its first occurrence.
    std::vector<std::string> names;
    for (tagZrVirtualCompuund* r : KindRecords(m_nType))
        if (r->ColumnName == m_strColumnName && std::find(names.begin(), names.end(), r->Name) == names.end())
            names.push_back(r->Name);
    for (const std::string& name : names)
        m_pCheckList->AddString(Q(name));
    return true;
}

// ---- simulated chart

ZrVirtualColumnChartController::ZrVirtualColumnChartController() : m_scale(&m_stack)
{
    // The command works on m_stack, which is declared before it and therefore built earlier and
    // destroyed later. The callback captures this controller, so the command must not outlive it.
    m_nBottomPixels = 80;
    m_scale.m_ApplyFunc = [this](ZrChromScaleMementoState* state) { ApplyScale(state); };
}

ZrVirtualColumnChartController::~ZrVirtualColumnChartController() = default;

// Draws one series per predicted peak plus a flat base line, and returns the base line. The base
// series is created first but filled last, since its length depends on where the longest tail
// ends.
ZrChartSeries* ZrVirtualColumnChartController::CreateSeries()
{
    if (!m_pSeriesCollection)
        return nullptr;
    constexpr int ppm = kPointsPerMinute;
    m_labels.clear();
    ZrChartSeries* base = CreateSeriesByName(QStringLiteral(" "), ppm);
    base->SetLabelsVisible(m_bLabelVisible);
    const std::vector<ZrVirtualCompoundInfo*> none;
    const std::vector<ZrVirtualCompoundInfo*>& peaks = m_pSource ? m_pSource->GetInfos() : none;
    if (!peaks.empty())
        ReSetMaxY(0.5);
    long longest = 0;
    for (size_t k = 0; k < peaks.size(); ++k) {
        const ZrVirtualCompoundInfo* p = peaks[k];
        ZrChartSeries* s = CreateSeriesByName(p->Name, ppm);
        s->SetLabelsVisible(true);
        // Index of the sample nearest to the apex, at 300 samples per minute: 2.001 min gives
        // 600.3, plus 0.5 is 600.8, cut to 600.
        const long r = long(p->RetentionTime * ppm + 0.5);
        // The tail from the apex sample on, until it falls below 0.0001.
        std::vector<double> tail;
        // The loop body runs at least once, so the tail holds one sample or more even for a peak
        // that starts below the threshold. At the end e equals r + m.
        long e = r;
        do {
            ++e;
            tail.push_back(ZrMathUtil::GetGaussian(p->Height, p->HalfWidth, p->RetentionTime, double(e) / ppm));
        } while (tail.back() >= 0.0001);
        const long m = long(tail.size());
        // Takes an absolute sample index from r + 1 to e and maps it to the tail, whose element 0
        // belongs to r + 1.
        auto g = [&](long at) { return tail[size_t(at - r - 1)]; };
        // Mirrored about the apex sample, on a baseline of 0.5.
        s->AddPoint(double(r - m) / ppm, 0.5);
        for (long i = 1; i <= m - 1; ++i)
            s->AddPoint(double(r - m + i) / ppm, g(r + m - i) + 0.5);
        // The apex uses the exact retention time instead of the rounded sample. It is at most half
        // a sample away from r, so it still lies between its neighbours and the x values keep
        // rising.
        s->AddPoint(p->RetentionTime, p->Height + 0.5);
        for (long i = 0; i <= m - 2; ++i)
            s->AddPoint(double(r + 1 + i) / ppm, g(r + 1 + i) + 0.5);
        s->AddPoint(double(e) / ppm, 0.5);
        ReSetMaxY(p->Height + 0.5);
        CalcMinSpace();
        ReDrawY(s);
        // The apex has index m in its series: one baseline point and m - 1 rising points come
        // before it.
        m_labels.push_back(ZrVirtualPeakLabel{int(m), p->RetentionTime, p->Height + 0.5, p->Name, p->RetentionTime,
                                              int(k) + 1, 90});
        longest = std::max(longest, e);
    }
    if (longest > 0) {
        // Rounds up to the next full 3000 samples (10 minutes) past the longest tail, plus one for
        // the closing point. A tail ending at 1260 gives 3001 points, 0 to 10 min; one ending at
        // exactly 3000 gives 6001, 0 to 20 min.
        const long b = (longest / 3000) * 3000 + 3001;
        for (long j = 0; j < b; ++j)
            base->AddPoint(double(j) / ppm, 0.5);
        CalcMinSpace();
        ReDrawX(base);
    }
    DrawLabels();
    SetFullScreen();
    return base;
}

// Replaces the previous label items with new ones built from m_labels, so it can be called again
// without doubling them.
void ZrVirtualColumnChartController::DrawLabels()
{
    QCustomPlot* plot = m_pChartControl;
    if (plot == nullptr)
        return;
    // removeItem deletes the item, which leaves these pointers dangling until the list is cleared
    // just after.
    for (QCPItemText* item : m_labelItems)
        plot->removeItem(item);
    m_labelItems.clear();
    for (const ZrVirtualPeakLabel& l : m_labels) {
        auto* item = new QCPItemText(plot);
        // Text items are positioned in plot coordinates, so a label stays at its apex when the
        // axis ranges change. Bottom alignment puts the text above the point.
        item->position->setCoords(l.Time, l.Value);
        item->setPositionAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        item->setText(QStringLiteral("%1\n%2\n%3").arg(l.Text).arg(l.RetentionTime, 0, 'f', 3).arg(l.Number));
        item->setClipToAxisRect(true);
        m_labelItems.push_back(item);
    }
}

void ZrVirtualColumnChartController::ScaleCmd(QPoint start, QPoint end)
{
    if (m_pChartControl == nullptr)
        return;
    // The two pixel corners are converted to axis values first, so the stored zoom does not depend
    // on the widget's size. Execute takes both x values before the y values.
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    m_pChartControl->GetSeriesPoint(start, x1, y1);
    m_pChartControl->GetSeriesPoint(end, x2, y2);
    m_scale.Execute(x1, x2, y1, y2);
}

void ZrVirtualColumnChartController::UnScaleCmd()
{
    m_scale.UnExecute();
}

// Called by the scale command with the range to show; a null state stands for the unzoomed view.
void ZrVirtualColumnChartController::ApplyScale(ZrChromScaleMementoState* state)
{
    ZrChartDiagram* diagram = GetChartDiagram();
    if (diagram == nullptr)
        return;
    if (state == nullptr) {
        SetFullScreen();
        return;
    }
    m_bAutoX = m_bAutoY = false;
    // The corners come in drag order, so they are sorted here: dragging from 5 back to 2 still
    // gives the range 2 to 5.
    if (ZrChartAxis* x = diagram->GetAxisX(0)) {
        x->SetViewAutoRange(false);
        x->SetViewMinValue(std::min(state->m_x1, state->m_x2));
        x->SetViewMaxValue(std::max(state->m_x1, state->m_x2));
    }
    if (ZrChartAxis* y = diagram->GetAxisY(0)) {
        y->SetViewAutoRange(false);
        y->SetViewMinValue(std::min(state->m_y1, state->m_y2));
        y->SetViewMaxValue(std::max(state->m_y1, state->m_y2));
    }
    Redraw();
}

// ---- the dialog

ZrColumnDlg::ZrColumnDlg(QWidget* parent) : ZrDialog(115, parent)
{
    setWindowTitle(QStringLiteral("虚拟色谱柱"));
    resize(DluSize(520, 330));
    // The chart reads its peaks from the table's controller, so both show one list.
    m_chartController.m_pSource = &m_resultController;
    m_anion = new QRadioButton(QStringLiteral("阴"), this);
    Place(m_anion, 1022, QRect(7, 7, 30, 10));
    m_cation = new QRadioButton(QStringLiteral("阳"), this);
    Place(m_cation, 1023, QRect(40, 7, 30, 10));
    auto label = [this](const QString& text, int row) {
        Place(new QLabel(text, this), 0, QRect(7, 22 + 18 * row, 70, 10));
    };
    // One labelled field per row; the mobile phase shares its row with the
    // eluent concentration.
    auto field = [this, &label](const QString& text, int row, int id, QWidget* w, int x = 80, int cx = 80) {
        // An empty text leaves out the label, which lets the concentration share row 4: the mobile
        // phase covers x 80 to 118 and the concentration 122 to 160, both at y 92.
        if (!text.isEmpty())
            label(text, row);
        Place(w, id, QRect(x, 20 + 18 * row, cx, 14));
    };
    field(QStringLiteral("选择色谱柱型号："), 0, 1011, m_combo = new QComboBox(this));
    field(QStringLiteral("流速[mL/min]："), 1, 1015, m_flow = new CEditNumber(this));
    field(QStringLiteral("温度[℃]："), 2, 1017, m_temp = new CEditNumber(this));
    field(QStringLiteral("进样体积[μL]："), 3, 1018, m_injectVol = new CEditNumber(this));
    field(QStringLiteral("流动相[mM]："), 4, 1056, m_mobile = new QLineEdit(this), 80, 38);
    field(QString(), 4, 1019, m_concentration = new CEditNumber(this), 122, 38);
    label(QStringLiteral("选择化合物："), 5);
    // Places of the panes made in OnInitDialog.
    Place(new QLabel(this), 1110, QRect(7, 124, 153, 180));
    Place(new QLabel(this), 1021, QRect(167, 7, 346, 200));
    Place(new QLabel(this), 1059, QRect(167, 212, 346, 111));
    auto* run = AddButton(1032, QStringLiteral("虚拟"), QRect(110, 309, 50, 14));
    connect(m_anion, &QRadioButton::clicked, this, [this] { OnClickedAC(); });
    connect(m_cation, &QRadioButton::clicked, this, [this] { OnClickedCC(); });
    connect(m_combo, &QComboBox::currentIndexChanged, this, [this] { OnSelColumnChanged(); });
    connect(run, &QPushButton::clicked, this, [this] { OnBnClickedTnVirtual(); });
}

// Both controllers are declared after their panes and are therefore destroyed before them. The
// panes let go of them here, while they still exist.
ZrColumnDlg::~ZrColumnDlg()
{
    m_resultPane.SetController(nullptr);
    m_checkPane.SetController(nullptr);
}

const std::vector<tagZrVirtualCompuund*>& ZrColumnDlg::Records() const
{
    return KindRecords(m_nType);
}

BOOL ZrColumnDlg::OnInitDialog()
{
    ZrDialog::OnInitDialog();
    // Has to come before FillColumnName, which reads the manager's records and keeps the column
    // names it finds.
    ZrColumnMgr::GetInstance().InitVirtualInfo();
    auto placeOf = [this](int id) { return GetDlgItem(id); };
    m_chartPane.SetController(&m_chartController);
    m_chartPane.CreatePaneWnd(placeOf(1021)->geometry(), this);
    m_chartPane.setGeometry(placeOf(1021)->geometry());
    m_resultPane.SetController(&m_resultController);
    m_resultPane.CreatePaneWnd(placeOf(1059)->geometry(), this);
    m_resultPane.setGeometry(placeOf(1059)->geometry());
    m_checkPane.SetController(&m_checkController);
    m_checkPane.CreatePaneWnd(placeOf(1110)->geometry(), this);
    m_checkPane.setGeometry(placeOf(1110)->geometry());
    // These labels only marked the places of the panes; they can be hidden once their geometry has
    // been taken.
    for (int id : {1021, 1059, 1110})
        placeOf(id)->hide();
    // setChecked does not emit clicked, so the anion columns are filled by an explicit call.
    m_anion->setChecked(true);
    FillColumnName(0);
    // Flow, temperature and injection volume are fixed, read-only values. The prediction does not
    // use them.
    m_flow->SetDValue(1);
    m_temp->SetDValue(35);
    m_injectVol->SetIValue(25);
    for (CEditNumber* e : {m_flow, m_temp, m_injectVol})
        e->setReadOnly(true);
    m_concentration->SetDLen(1);
    m_concentration->SetLimit(0.1f, 10000.f);
    m_mobile->setReadOnly(true);
    return TRUE;
}

// Appends names not yet in the list, in order of first appearance; what the list already holds is
// kept.
void ZrColumnDlg::GetColumnNames(const std::vector<tagZrVirtualCompuund*>& records, std::vector<std::string>& names)
{
    for (tagZrVirtualCompuund* r : records)
        if (std::find(names.begin(), names.end(), r->ColumnName) == names.end())
            names.push_back(r->ColumnName);
}

std::string ZrColumnDlg::GetColumnName() const
{
    return m_combo->currentText().toStdString();
}

// Switches the dialog to one ion kind. The kind is stored first because Records() depends on it. A
// kind other than 0 or 1 ends with the column and compound lists empty.
void ZrColumnDlg::FillColumnName(int kind)
{
    m_nType = kind;
    {
        // Clearing and refilling the box would emit index changes and run OnSelColumnChanged on a
        // half-built list. With signals blocked, the mobile phase is refreshed once, by the call
        // at the end.
        const QSignalBlocker block(m_combo);
        m_combo->clear();
    }
    m_checkPane.m_checkList.ResetContent();
    if (kind != 0 && kind != 1)
        return;
    // Column names are collected once per kind and reused on later switches; an empty result is
    // looked up again next time.
    std::vector<std::string>& cache = kind == 0 ? m_anionColumns : m_cationColumns;
    if (cache.empty())
        GetColumnNames(Records(), cache);
    {
        const QSignalBlocker block(m_combo);
        for (const std::string& name : cache)
            m_combo->addItem(Q(name));
        if (!cache.empty())
            m_combo->setCurrentIndex(0);
    }
    if (!cache.empty()) {
        m_checkController.m_strColumnName = cache.front();
        m_checkController.m_nType = kind;
        m_checkController.ReFlush();
    }
    RefrshMobile();
}

void ZrColumnDlg::OnClickedAC()
{
    FillColumnName(0);
}

void ZrColumnDlg::OnClickedCC()
{
    FillColumnName(1);
}

void ZrColumnDlg::OnSelColumnChanged()
{
    if (m_combo->currentIndex() >= 0)
        RefrshMobile();
}

// Shows the mobile phase of the first record of the selected column, or nothing if there is none.
// The text matters beyond display: OnBnClickedTnVirtual uses it to select records.
void ZrColumnDlg::RefrshMobile()
{
    const std::string column = GetColumnName();
    for (tagZrVirtualCompuund* r : Records()) {
        if (r->ColumnName == column) {
            m_mobile->setText(Q(r->MobilePhase));
            return;
        }
    }
    m_mobile->clear();
}

// The records are expected to belong to one compound, since the name is taken from the first. The
// three quantities are fitted independently of one another.
ZrVirtualCompoundInfo* ZrColumnDlg::GetCompoundInfoByEluentConc(const std::vector<tagZrVirtualCompuund*>& records,
                                                                double concentration)
{
    if (records.size() < 2)
        return nullptr;
    auto* info = new ZrVirtualCompoundInfo;
    info->Name = Q(records.front()->Name);
    info->RetentionTime = LineAt(records, &tagZrVirtualCompuund::RetentionTime, concentration);
    info->Height = LineAt(records, &tagZrVirtualCompuund::Height, concentration);
    info->HalfWidth = LineAt(records, &tagZrVirtualCompuund::HalfWidth, concentration);
    return info;
}

// Predicts the ticked compounds at the entered concentration. Those it has to refuse are gathered
// and reported in one message after the table and chart are updated.
void ZrColumnDlg::OnBnClickedTnVirtual()
{
    const double c = m_concentration->GetDValue();
    const std::string column = GetColumnName();
    const std::string mobile = m_mobile->text().toStdString();
    CXTPCheckListBox& list = m_checkPane.m_checkList;
    m_resultController.Clear();
    QString refused;
    for (int i = 0; i < list.GetCount(); ++i) {
        if (list.GetCheck(i) == 0)
            continue;
        const std::string name = list.GetText(i).toStdString();
        // Name, column and mobile phase must all match, so rows measured under other conditions
        // stay out of the fit.
        std::vector<tagZrVirtualCompuund*> records;
        for (tagZrVirtualCompuund* r : Records())
            if (r->Name == name && r->ColumnName == column && r->MobilePhase == mobile)
                records.push_back(r);
        double lo = 0, hi = 0;
        if (!records.empty()) {
            // minmax_element returns end iterators for an empty range, so it may be dereferenced
            // only after the emptiness check.
            const auto [mn, mx] = std::minmax_element(records.begin(), records.end(),
                                                      [](tagZrVirtualCompuund* a, tagZrVirtualCompuund* b) {
                                                          return a->EluentConcentration < b->EluentConcentration;
                                                      });
            lo = (*mn)->EluentConcentration;
            hi = (*mx)->EluentConcentration;
        }
        // Predicts only within the measured range, both ends included, and never extrapolates:
        // with rows at 10, 20 and 30, a value of 25 is accepted and 35 refused. A compound without
        // matching rows is refused too.
        if (!records.empty() && c >= lo && c <= hi) {
            if (ZrVirtualCompoundInfo* info = GetCompoundInfoByEluentConc(records, c))
                m_resultController.Add(info);
        } else {
            refused += "\"" + Q(name) + "\",";
        }
    }
    // The table and the chart are rebuilt only now, when the peak list is complete and sorted.
    m_resultController.ReFreshReport();
    m_chartController.RemoveAllReCreate();
    if (!refused.isEmpty()) {
        // Drops the comma that follows the last quoted name.
        refused.chop(1);
        ZrMessageBox(this, refused + QStringLiteral("所选流动相浓度不在虚拟范围内"), QString(), MB_OK);
    }
}
