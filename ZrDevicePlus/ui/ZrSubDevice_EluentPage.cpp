/*
 * Lets the user set an eluent method to one fixed concentration or to a gradient table, and draws
 * the table as a curve. Values flow from the method into the widgets through Flush and FillReport,
 * are validated by Check, and return to the method in Done. A changed table cell calls
 * m_onChanged, which the page ties to OnFlush, and OnFlush passes a valid table on to the chart.
 * OnInitDialog creates both controllers, so it has to run before Check, Done or
 * SyncChromColumnInfo.
 */
#include "ZrDevicePlus/ui/ZrSubDevice_EluentPage.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

#include "ZrDevicePlus/SubDevice/ZrModuleRange.h"
#include "ZrDevicePlus/ZrColumnInfo.h"
#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Edit/CEditNumber.h"
#include "ZrUI/Report/CEditRecord.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CXTPReportColumn.h"
#include "ZrUI/Report/CXTPToolBar.h"

namespace {
using ZrModuleRanges::kEluentConc;
using ZrModuleRanges::kGradTime;
using ZrModuleRanges::kInjectTime;
// Rows beyond this number in a column's gradient are dropped by SetGradParam.
constexpr int kColumnGradRows = 10;

// The id becomes the object name, and the page later finds its widgets with findChild on that
// number as text. The rectangle is in dialog units.
void PlaceAt(QWidget* w, QWidget* parent, int id, const QRect& dlu)
{
    w->setParent(parent);
    w->setObjectName(QString::number(id));
    w->setGeometry(ZrDialog::DluRect(dlu.x(), dlu.y(), dlu.width(), dlu.height()));
}
} // namespace

// ---- gradient table -------------------------------------------------------

bool ZrEluentReportController::InitReport()
{
    CEditReportController::InitReport();
    const char* captions[] = {"选择", "时间(min)", "浓度(mM)"};
    const int widths[] = {40, 80, 80};
    for (int i = 0; i < 3; ++i) {
        // The column order is fixed: AddRow adds its items in this order and GetGradParam reads
        // them back by the indices 0, 1 and 2.
        CXTPReportColumn* col = CreateOneCol(
            i, CRecordItemInfo(0, i, "", captions[i], i == 0 ? "CheckBox" : "Number", widths[i], i != 0, true, -1,
                               false, false, false, 0));
        if (col)
            col->SetAllowDrag(false);
    }
    return true;
}

void ZrEluentReportController::AddRow(bool selected, double time, double conc, bool limited)
{
    auto* rec = new CEditRecord;
    rec->SetReportController(this);
    // The number is the record count before this row joins, plus one, so the first row shows 1.
    // Its check box carries the selection while the number itself cannot be edited.
    auto* number = new CXTPReportRecordItemInt(GetEditReport()->GetRecords()->GetCount() + 1);
    number->HasCheckbox(true);
    number->SetChecked(selected);
    number->SetEditable(false);
    rec->AddItem(number);
    auto* t = new CXTPReportRecordItemDouble(time, L"%.1lf");
    auto* c = new CXTPReportRecordItemDouble(conc, L"%.1lf");
    if (limited) {
        t->SetLimit(kGradTime.minimum, kGradTime.maximum);
        c->SetLimit(kEluentConc.minimum, kEluentConc.maximum);
    }
    rec->AddItem(t);
    rec->AddItem(c);
    GetEditReport()->AddRecord(rec);
}

void ZrEluentReportController::Redraw()
{
    GetEditReport()->Populate();
    // Scrolling down brings a row just added at the end into view.
    GetEditReport()->scrollToBottom();
}

bool ZrEluentReportController::FillReport()
{
    // Without an eluent method the table starts empty, and that counts as success.
    if (!m_pMethod)
        return true;
    const GradParam& g = m_pMethod->GetGrad();
    for (int i = 0; i < g.GetCount(); ++i)
        AddRow(g.IsSelected(i), g.GetTime(i), g.GetConc(i), true);
    return true;
}

bool ZrEluentReportController::CreateToolBar(CXTPToolBar& bar, QWidget* parent)
{
    bar.CreateToolBar(0x50010010, parent);
    auto* add = new CXTPToolBar_CustumButton;
    // The buttons call straight into this controller, so it has to live as long as they can be
    // clicked.
    add->SetClickCallBack([this] { OnNew(); });
    bar.AddButton(add, 111, QStringLiteral("新增"), true);
    auto* del = new CXTPToolBar_CustumButton;
    del->SetClickCallBack([this] { OnDel(); });
    bar.AddButton(del, 113, QStringLiteral("删除最后一个"), true);
    return true;
}

bool ZrEluentReportController::OnNew()
{
    // With 19 rows a twentieth is still added; with 20 the request is refused and the table stays
    // as it was.
    if (GetEditReport()->GetRecords()->GetCount() >= kMaxRows) {
        ZrMessageBox(QStringLiteral("梯度设置不能超过20个"), MB_OK);
        return false;
    }
    // New rows carry the same limits as loaded ones: a typed time or
    // concentration outside them is never accepted.
    AddRow(false, 0.0, 0.0, true);
    Redraw();
    return true;
}

bool ZrEluentReportController::OnDel()
{
    CXTPReportRecords* records = GetEditReport()->GetRecords();
    if (records->GetCount() == 0)
        return false;
    // Only the last row can go, which keeps the numbers in the first column without gaps.
    records->RemoveAt(records->GetCount() - 1);
    Redraw();
    return true;
}

void ZrEluentReportController::OnItemValueChanged(NMHDR*, LRESULT*)
{
    if (m_onChanged)
        m_onChanged();
}

bool ZrEluentReportController::Check()
{
    // The checks read what the table shows now, not what the method holds. The first problem found
    // is reported and ends the check.
    GradParam g;
    GetGradParam(g);
    const int n = g.GetCount();
    if (n == 0) {
        ZrMessageBox(QStringLiteral("梯度不能为空"), MB_OK);
        return false;
    }
    bool seenSelected = false;
    // Selected rows must form an unbroken run from the top. Going upwards, an unselected row above
    // a selected one is refused: with rows 1 and 3 ticked out of three, row 3 sets the flag and
    // row 2 is named in the message.
    for (int i = n - 1; i >= 0; --i) {
        if (g.IsSelected(i)) {
            seenSelected = true;
        } else if (seenSelected) {
            ZrMessageBox(QStringLiteral("梯度%1必须被选择").arg(i + 1), MB_OK);
            return false;
        }
    }
    // The loop may stop at the first unselected row because the run rule above has already held.
    // Times must rise strictly: 0, 5, 5 is refused at row 3.
    for (int i = 1; i < n && g.IsSelected(i); ++i) {
        if (g.GetTime(i) <= g.GetTime(i - 1)) {
            ZrMessageBox(QStringLiteral("梯度%1时间必须保持递增").arg(i + 1), MB_OK);
            return false;
        }
    }
    // Rows typed before limits existed, or loaded from an older store, can
    // still hold values the generator cannot run, or not exactly.
    for (int i = 0; i < n && g.IsSelected(i); ++i) {
        const std::string row = "梯度" + std::to_string(i + 1);
        // An empty string means the value is accepted. Each later test runs only while it is still
        // empty, so the message gives the first reason for the row.
        std::string refusal = kGradTime.Check(row + "时间", g.GetTime(i));
        if (refusal.empty())
            refusal = kEluentConc.Check(row + "浓度", g.GetConc(i));
        // A task runs no longer than its injection time: a longer gradient
        // could never run.
        if (refusal.empty() && g.GetTime(i) > kInjectTime.maximum)
            refusal = QStringLiteral("%1时间 %2 超过进样时间上限%3%4，没有任务能运行此梯度")
                          .arg(QString::fromStdString(row))
                          .arg(g.GetTime(i))
                          .arg(kInjectTime.maximum)
                          .arg(QString::fromUtf8(kInjectTime.unit))
                          .toStdString();
        if (!refusal.empty()) {
            ZrMessageBox(QString::fromStdString(refusal), MB_OK);
            return false;
        }
    }
    return true;
}

void ZrEluentReportController::GetGradParam(GradParam& table)
{
    CXTPReportRecords* records = GetEditReport()->GetRecords();
    // The target is emptied before it takes the size of the table, as callers may pass one that
    // already holds rows. Unselected rows are copied too, along with their flag.
    table.Resize(0);
    table.Resize(records->GetCount());
    for (int i = 0; i < records->GetCount(); ++i) {
        CXTPReportRecord* rec = records->GetAt(i);
        table.SetSelected(i, rec->GetItem(0)->IsChecked());
        // The casts rely on AddRow having put number items at 1 and 2; a change to its item order
        // must be repeated here.
        table.SetRow(i, static_cast<CXTPReportRecordItemNumber*>(rec->GetItem(1))->GetValue(),
                     static_cast<CXTPReportRecordItemNumber*>(rec->GetItem(2))->GetValue());
    }
}

void ZrEluentReportController::SetGradParam(const std::vector<ColumnTimeConc>& rows)
{
    // The old rows go first, so numbering starts at 1 again. A column with 12 rows leaves its
    // first 10 in the table, ticked without exception.
    GetEditReport()->GetRecords()->RemoveAll();
    const int n = std::min<int>(static_cast<int>(rows.size()), kColumnGradRows);
    for (int i = 0; i < n; ++i)
        AddRow(true, rows[i].Time, rows[i].Conc, true);
    Redraw();
    // The listener is told once, after the whole table is in place, so it does not check a
    // half-filled gradient.
    if (m_onChanged)
        m_onChanged();
}

// ---- gradient curve -------------------------------------------------------

ZrEluentChartController::ZrEluentChartController(const GradParam& table) : m_grad(table) {}

void ZrEluentChartController::GetAxisTitle(QString& x, QString& y)
{
    x = QStringLiteral("时间(min)");
    y = QStringLiteral("浓度(mM)");
}

void ZrEluentChartController::InitDiagram()
{
    ZrChartControlController::InitDiagram();
    UpdateTitle(GetTitle(), 0);
}

ZrChartSeries* ZrEluentChartController::CreateSeries()
{
    ZrChartSeries* series = ZrChartControlController::CreateSeries();
    // The points come after the base has made the series, since they need one to go into.
    AddPoints();
    return series;
}

void ZrEluentChartController::AddPoints()
{
    double lastTime = 0.0;
    double maxConc = 0.0;
    for (int i = 0; i < m_grad.GetCount(); ++i) {
        if (!m_grad.IsSelected(i))
            continue;
        AddPoint(m_grad.GetTime(i), m_grad.GetConc(i), 0);
        // The last selected time serves as the end of the axis, which fits the rising order Check
        // asks for.
        lastTime = m_grad.GetTime(i);
        maxConc = std::max(maxConc, m_grad.GetConc(i));
    }
    // A gradient that is empty or at zero throughout is treated as having a maximum of 1, so the
    // spacing is not computed from zero.
    const double space = CalculateGridSpacing(maxConc > 0 ? maxConc : 1.0, 200.0, 20.0);
    if (lastTime > 0)
        ReSetX(0.0, lastTime);
    // One grid step is left above the highest point. If a maximum of 50 gave a spacing of 10, the
    // axis would run from 0 to 60.
    ReSetY(0.0, maxConc + space);
}

void ZrEluentChartController::UpdateGradParam(const GradParam& table)
{
    // The copy must come before the rebuild, because AddPoints draws from m_grad.
    m_grad = table;
    RemoveAllReCreate();
}

// ---- the page -------------------------------------------------------------

ZrSubDevice_EluentPage::ZrSubDevice_EluentPage(QWidget* parent) : ZrMethodPropertyBaseDlg(175)
{
    (void)parent;
    resize(ZrDialog::DluSize(543, 275));
    PlaceAt(new QCheckBox(QStringLiteral("启用"), this), this, 4002, QRect(4, 4, 32, 10));
    auto* equal = new QRadioButton(QStringLiteral("等度"), this);
    PlaceAt(equal, this, 3060, QRect(23, 23, 32, 10));
    m_concEdit = new CEditNumber(this);
    PlaceAt(m_concEdit, this, 3062, QRect(78, 21, 40, 14));
    PlaceAt(new QLabel(QStringLiteral("mM"), this), this, -1, QRect(122, 23, 20, 10));
    auto* grad = new QRadioButton(QStringLiteral("梯度"), this);
    PlaceAt(grad, this, 3061, QRect(23, 45, 32, 10));
    PlaceAt(new QLabel(QStringLiteral("梯度设置表"), this), this, 3002, QRect(23, 59, 41, 8));
    // This widget and 3063 mark where the table and chart panes go; OnInitDialog takes their
    // rectangles and hides them.
    PlaceAt(new QWidget(this), this, 3065, QRect(23, 72, 225, 178));
    auto* refresh = new QPushButton(QStringLiteral("刷新"), this);
    PlaceAt(refresh, this, 3064, QRect(268, 59, 50, 14));
    PlaceAt(new QWidget(this), this, 3063, QRect(268, 72, 225, 178));
    // Qt emits clicked and textEdited for user actions, not for setChecked or setText, so filling
    // the page from code does not reach these handlers.
    connect(equal, &QRadioButton::clicked, this, [this] { OnClickEqual(); });
    connect(grad, &QRadioButton::clicked, this, [this] { OnClickGrad(); });
    connect(refresh, &QPushButton::clicked, this, [this] { OnFlush(); });
    connect(m_concEdit, &QLineEdit::textEdited, this, [this] { OnEditChanged(); });
}

ZrSubDevice_EluentPage::~ZrSubDevice_EluentPage()
{
    // The panes are members and outlive this body, so they must let go of the controllers before
    // those are deleted. If OnInitDialog never ran, both pointers are null and the deletes do
    // nothing.
    m_chartPane.SetController(nullptr);
    m_reportPane.SetController(nullptr);
    delete m_pChartController;
    delete m_pReportController;
}

ZrMethod_Eluent* ZrSubDevice_EluentPage::Eluent() const
{
    // Null when there is no method or it is of another kind; callers test for that.
    return dynamic_cast<ZrMethod_Eluent*>(m_pMethod);
}

ZrEluentReportController* ZrSubDevice_EluentPage::CreateReportController()
{
    return new ZrEluentReportController(Eluent());
}

BOOL ZrSubDevice_EluentPage::OnInitDialog()
{
    ZrMethodPropertyBaseDlg::OnInitDialog();
    // Stands in for the gradient when there is no eluent method, so the chart controller still has
    // a table to copy.
    static const GradParam kEmpty;
    ZrMethod_Eluent* eluent = Eluent();
    m_pChartController = new ZrEluentChartController(eluent ? eluent->GetGrad() : kEmpty);
    m_chartPane.SetController(m_pChartController);
    m_chartPane.CreatePaneWnd(findChild<QWidget*>(QStringLiteral("3063"))->geometry(), this);
    m_pReportController = CreateReportController();
    m_reportPane.SetController(m_pReportController);
    m_reportPane.CreatePaneWnd(findChild<QWidget*>(QStringLiteral("3065"))->geometry(), this);
    // Connected after the table pane has been created, so changes from here on redraw the curve.
    m_pReportController->m_onChanged = [this] { OnFlush(); };
    findChild<QWidget*>(QStringLiteral("3063"))->hide();
    findChild<QWidget*>(QStringLiteral("3065"))->hide();
    Flush();
    InitOpenFlag();
    // Comes last, so that filling the widgets does not count as an edit by the user.
    SetChanged(false);
    return TRUE;
}

void ZrSubDevice_EluentPage::SetGradVisible(bool visible)
{
    // The concentration field stays visible but locked in gradient mode, while the table, the
    // curve and their controls disappear in the other mode.
    m_concEdit->setEnabled(!visible);
    m_chartPane.setVisible(visible);
    m_reportPane.setVisible(visible);
    findChild<QWidget*>(QStringLiteral("3064"))->setVisible(visible);
    findChild<QWidget*>(QStringLiteral("3002"))->setVisible(visible);
}

void ZrSubDevice_EluentPage::Flush()
{
    ZrMethodPropertyBaseDlg::Flush();
    ZrMethod_Eluent* eluent = Eluent();
    if (!eluent)
        return;
    // Any mode other than 0 counts as gradient. Just the mode and the concentration are refreshed
    // here; the table rows come from FillReport.
    const bool gradient = eluent->m_eluentMode != 0;
    findChild<QRadioButton*>(QString::fromLatin1(gradient ? "3061" : "3060"))->setChecked(true);
    SetGradVisible(gradient);
    m_concEdit->SetDValue(eluent->m_eluentConc);
}

bool ZrSubDevice_EluentPage::Check()
{
    // Only the active mode is validated, so a bad concentration does not block a gradient, nor a
    // bad table a fixed concentration.
    if (!findChild<QRadioButton*>(QStringLiteral("3061"))->isChecked()) {
        const QString text = m_concEdit->text().trimmed();
        bool ok = false;
        const double conc = text.toDouble(&ok);
        const std::string refusal =
            ok ? kEluentConc.Check("浓度", conc, text.toStdString()) : kEluentConc.Refusal("浓度", text.toStdString());
        if (refusal.empty())
            return true;
        ZrMessageBox(QString::fromStdString(refusal), MB_OK);
        return false;
    }
    return m_pReportController->Check();
}

bool ZrSubDevice_EluentPage::Done()
{
    ZrMethod_Eluent* eluent = Eluent();
    if (eluent) {
        // The table is stored in both modes, so a gradient survives a switch to a fixed
        // concentration. The concentration is written in fixed mode alone, and gradient mode
        // leaves the stored one untouched. Values are not validated here.
        m_pReportController->GetGradParam(eluent->GetGrad());
        if (findChild<QRadioButton*>(QStringLiteral("3060"))->isChecked()) {
            eluent->m_eluentMode = 0;
            eluent->m_eluentConc = m_concEdit->GetDValue();
        } else {
            eluent->m_eluentMode = 1;
        }
    }
    ZrMethodPropertyBaseDlg::Done();
    return true;
}

bool ZrSubDevice_EluentPage::SyncChromColumnInfo(ZrColumnInfo* column)
{
    if (!column)
        return false;
    const bool gradient = column->EluentMode != 0;
    if (!gradient)
        m_concEdit->SetDValue(column->AC);
    // The radio button must be set before the table is filled: SetGradParam triggers OnFlush,
    // whose Check follows whichever button is on. The method itself stays unchanged until Done.
    findChild<QRadioButton*>(QString::fromLatin1(gradient ? "3061" : "3060"))->setChecked(true);
    SetGradVisible(gradient);
    m_pReportController->SetGradParam(column->m_vecGrad);
    return true;
}

void ZrSubDevice_EluentPage::OnClickEqual()
{
    SetGradVisible(false);
    SetChanged(true);
}

void ZrSubDevice_EluentPage::OnClickGrad()
{
    SetGradVisible(true);
    SetChanged(true);
}

void ZrSubDevice_EluentPage::OnFlush()
{
    // Check has already told the user what is wrong, and the curve keeps showing the last table
    // that passed.
    if (!Check())
        return;
    GradParam g;
    // The rows go into a temporary table, so refreshing the curve does not write to the method.
    m_pReportController->GetGradParam(g);
    m_pChartController->UpdateGradParam(g);
}
