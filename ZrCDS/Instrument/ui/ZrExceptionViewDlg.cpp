/*
 * Shows the faults of one instrument in a read-only grid that can be narrowed by creation date.
 * The controls do not filter the rows themselves: they write into the query object held by the
 * instrument, and FillReport reads that object when the grid is refilled. The check box and the
 * mode buttons write to it at once, the two dates only when one of the query buttons is pressed. A
 * changed choice therefore shows in the grid only after OnQuery or OnQueryFromDB has refreshed it.
 */
#include "ZrCDS/Instrument/ui/ZrExceptionViewDlg.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <ctime>
#include <vector>

#include "ZrCDS/Instrument/InstrumentLog.h"
#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrDevicePlus/ZrDevice.h"
#include "ZrDevicePlus/ZrDeviceException.h"
#include "ZrUI/Dialog/ZrFitRow.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CEditReportPane.h"

namespace {

// The template's size and its grid, in dialog units.
constexpr QSize kTemplate(473, 347);
// The grid ends at 50 + 270 = 320, which leaves 6 units above 确定 at 326; Layout measures growth
// from these numbers, so they must change together with the button's place.
constexpr QRect kGrid(7, 50, 459, 270);

}  // namespace

// The cells must stay in the order of the captions in InitReport, because they are matched to the
// columns by position alone. The record keeps only the pointer to the fault, while the texts are
// copied into the items.
ZrExceptionRecord::ZrExceptionRecord(ZrInstrument* instrument, ZrExceptionInfo* info) : m_pInfo(info)
{
    const QString cells[] = {QString::fromStdString(instrument->m_name), QString::fromStdString(info->m_subModuleName),
                             QString::fromStdString(info->m_content), QString::fromStdString(info->GetCreateTimestr())};
    for (const QString& text : cells)
        AddItem(new CXTPReportRecordItemText(text))->SetEditable(false);
}

bool ZrExceptionReportController::InitReport()
{
    CEditReportController::InitReport();
    const char* captions[] = {"仪器名称", "模块", "故障信息", "创建时间"};
    for (int i = 0; i < 4; ++i) {
        CXTPReportColumn* col = m_pReport->AddColumn(new CXTPReportColumn(i, QString::fromUtf8(captions[i]), 80));
        col->SetAllowDrag(false);
        col->SetEditable(false);
    }
    AllowEdit(false);
    return true;
}

bool ZrExceptionReportController::FillReport()
{
    if (m_pReport == nullptr || m_pInstrument == nullptr)
        return false;
    std::vector<ZrExceptionInfo*> faults;
    m_pInstrument->GetExceptions(faults);
    // A copy of the filter is enough here, since filling only reads it.
    const ZrExecptionQuery query = m_pInstrument->GetExceptionQuery();
    // The clock is read once for the whole fill, so all rows are measured against the same moment
    // even if midnight passes meanwhile.
    const std::int64_t now = m_now != 0 ? m_now : static_cast<std::int64_t>(std::time(nullptr));
    for (ZrExceptionInfo* fault : faults) {
        if (!query.bMatchDate(fault, now))
            continue;
        auto* record = new ZrExceptionRecord(m_pInstrument, fault);
        record->SetReportController(this);
        m_pReport->AddRecord(record);
    }
    return true;
}

ZrExceptionViewDlg::ZrExceptionViewDlg(ZrInstrument* instrument, QWidget* parent)
    : ZrDialog(238, parent), m_pInstrument(instrument), m_pController(new ZrExceptionReportController(instrument))
{
    setWindowTitle(QStringLiteral("异常信息"));
    resize(DluSize(kTemplate.width(), kTemplate.height()));
    auto* group = new QGroupBox(QStringLiteral("按时间查询异常信息"), this);
    Place(group, -1, QRect(7, 4, 459, 40));
    m_checkDate = new QCheckBox(QStringLiteral("创建日期"), this);
    Place(m_checkDate, 1044, QRect(14, 20, 46, 12));
    const char* modes[4] = {"当天", "本周", "本月", "时间段"};
    const int ids[4] = {1042, 1043, 1045, 1130};
    for (int i = 0; i < 4; ++i) {
        m_radio[i] = new QRadioButton(QString::fromUtf8(modes[i]), this);
        // The step of 36 leaves 2 units between buttons of width 34: the fourth starts at 64 + 108
        // = 172 and ends at 206, just before the first date at 210.
        Place(m_radio[i], ids[i], QRect(64 + 36 * i, 20, 34, 12));
        // The clicked signal comes from the user and not from setChecked, so the calls in
        // OnInitDialog and SetMode do not run this handler again.
        connect(m_radio[i], &QRadioButton::clicked, this, [this, i] { SetMode(i); });
    }
    m_dateStart = new QDateEdit(this);
    Place(m_dateStart, 1131, QRect(210, 19, 60, 14));
    m_dateEnd = new QDateEdit(this);
    Place(m_dateEnd, 1132, QRect(274, 19, 60, 14));
    for (QDateEdit* e : {m_dateStart, m_dateEnd}) {
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        e->setCalendarPopup(true);
    }
    QPushButton* query = AddButton(1028, QStringLiteral("查询"), QRect(340, 19, 40, 14));
    QPushButton* fromDb = AddButton(1138, QStringLiteral("从数据库查询"), QRect(384, 19, 76, 14));
    // The dates and choices show whole in the dialog's font.
    ZrFitRow({m_checkDate, m_radio[0], m_radio[1], m_radio[2], m_radio[3], m_dateStart, m_dateEnd, query, fromDb});
    // The group and the dialog make room for a row that grew.
    const int grown = fromDb->geometry().right() + DluSize(6, 0).width() - group->geometry().right();
    // With nothing grown the sum is zero: the last button ends at 384 + 76 = 460, and 460 + 6
    // meets the group's right edge at 7 + 459 = 466.
    if (grown > 0) {
        group->setGeometry(group->geometry().adjusted(0, 0, grown, 0));
        resize(width() + grown, height());
    }
    m_btnOk = AddButton(1, QStringLiteral("确定"), QRect(416, 326, 50, 14), true);
    connect(m_checkDate, &QCheckBox::clicked, this, [this] { ClickCheckDate(); });
    connect(query, &QPushButton::clicked, this, [this] { OnQuery(); });
    connect(fromDb, &QPushButton::clicked, this, [this] { OnQueryFromDB(); });
    connect(m_btnOk, &QPushButton::clicked, this, [this] { OnOK(); });
}

ZrExceptionViewDlg::~ZrExceptionViewDlg()
{
    // The grid holds the rows; it goes before the controller.
    delete m_pPane;
    delete m_pController;
}

BOOL ZrExceptionViewDlg::OnInitDialog()
{
    ZrDialog::OnInitDialog();
    // A reference is needed, not a copy: what ClickCheckDate changes below must land in the
    // instrument's own filter.
    ZrExecptionQuery& query = m_pInstrument->GetExceptionQuery();
    // The stored mode and period are offered again; the filter itself
    // starts off, as the box shows, so the first fill lists every fault.
    const int mode = query.m_mode >= 0 && query.m_mode <= 3 ? query.m_mode : 0;
    m_radio[mode]->setChecked(true);
    const QDate today = QDate::currentDate();
    // A stored time of 0 means no period has been kept yet, and today is offered instead.
    m_dateStart->setDate(query.m_from ? QDateTime::fromSecsSinceEpoch(query.m_from).date() : today);
    m_dateEnd->setDate(query.m_to ? QDateTime::fromSecsSinceEpoch(query.m_to).date() : today);
    m_checkDate->setChecked(false);
    // Called by hand because setChecked does not emit clicked. It greys out the modes and dates
    // and clears m_active, and it does so before the grid is created.
    ClickCheckDate();

    m_pPane = new CEditReportPane();
    m_pPane->SetController(m_pController);
    if (m_pPane->CreatePaneWnd(DluRect(kGrid.x(), kGrid.y(), kGrid.width(), kGrid.height()), this) != 1)
        INSTRLOG(ERROR) << "异常信息表格未能创建";
    m_pPane->setObjectName(QStringLiteral("1059"));
    Layout();
    return TRUE;
}

void ZrExceptionViewDlg::resizeEvent(QResizeEvent* e)
{
    ZrDialog::resizeEvent(e);
    Layout();
}

void ZrExceptionViewDlg::Layout()
{
    // The grid takes what the window has beyond the template, so it is as
    // wide as a query group that grew, and grows and shrinks with a window
    // maximized or resized; 确定 stays under it.
    GrowWithWindow(m_pPane, kGrid, kTemplate, {m_btnOk}, m_okShift);
}

// The dates open only when the box is ticked and the fourth mode is chosen; ticking the box with
// 本周 chosen enables the four modes but leaves both dates grey.
void ZrExceptionViewDlg::ClickCheckDate()
{
    const bool on = m_checkDate->isChecked();
    for (QRadioButton* r : m_radio)
        r->setEnabled(on);
    const bool period = on && m_radio[3]->isChecked();
    m_dateStart->setEnabled(period);
    m_dateEnd->setEnabled(period);
    m_pInstrument->GetExceptionQuery().m_active = on;
}

void ZrExceptionViewDlg::SetMode(int mode)
{
    // Needed for the OnClick methods of the header, which get here without a click on the button;
    // the button's siblings are unchecked by Qt.
    m_radio[mode]->setChecked(true);
    m_dateStart->setEnabled(mode == 3);
    m_dateEnd->setEnabled(mode == 3);
    m_pInstrument->GetExceptionQuery().m_mode = mode;
}

// Both ends are stored as midnight, local time, at the start of their day: with the 3rd as last
// day, m_to is 00:00 on the 3rd and not its end. They are stored in the other modes too, so
// OnInitDialog can offer them again.
void ZrExceptionViewDlg::ReadPeriod()
{
    ZrExecptionQuery& query = m_pInstrument->GetExceptionQuery();
    query.m_from = QDateTime(m_dateStart->date(), QTime(0, 0)).toSecsSinceEpoch();
    query.m_to = QDateTime(m_dateEnd->date(), QTime(0, 0)).toSecsSinceEpoch();
}

void ZrExceptionViewDlg::OnQuery()
{
    ReadPeriod();
    m_pController->ReFreshReport();
}

void ZrExceptionViewDlg::OnQueryFromDB()
{
    ReadPeriod();
    // The instrument's list has to be read again before the refresh, because FillReport takes the
    // faults from the instrument and not from the database.
    m_pInstrument->GetExceptionsFromDB();
    m_pController->ReFreshReport();
}
