/*
 * Shows audit entries in a grid with two sources: the entries of the running program, extended by
 * window messages, and pages of stored records read from the user database. Each non-spontaneous
 * show starts in live mode; the query button clears m_bLive, builds a filter from the combos and
 * dates, and stores it in m_query so that the paging buttons can ask for further pages of the same
 * result. The combos depend on each other from instrument to sequence to chromatogram and are
 * refilled in that order. Ownership differs by source: live entries are only borrowed, while
 * queried ones are deleted by their rows.
 */
#include "ZrCDS/ProjectView/ZrAuditTrailViewDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <algorithm>

#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrInstrumentMgr.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_SeqMgr_Archival.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrUI/Edit/CEditNumber.h"
#include "ZrUI/Dialog/ZrFitRow.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CEditReportPane.h"
#include "ZrUI/ZrWnd/ZrWndBinding.h"
#include "ZrUser/ZrUser/ZrAuditTrailMgr.h"
#include "ZrUser/ZrUser/ZrUserInfoMgr.h"

namespace {

constexpr const char* kAuditViewModule = "ZrAuditTrailView";
// The template's size and its grid, in dialog units.
constexpr QSize kTemplate(460, 300);
constexpr QRect kGrid(7, 58, 446, 218);

QString KindText(int type)
{
    switch (type) {
    case 0: return QStringLiteral("用户操作");
    case 1: return QStringLiteral("仪器");
    case 2: return QStringLiteral("任务");
    default: return QString();
    }
}

template <class T>
T* ComboData(QComboBox* combo)
{
    return static_cast<T*>(combo->currentData().value<void*>());
}

// Leaves one entry, the unrestricted one, whose null data makes ComboData return null, which the
// query reads as no filter. Signals are blocked because clearing and adding change the current
// index, which would otherwise start the dependent refills in the middle of this one.
void ResetCombo(QComboBox* combo)
{
    combo->blockSignals(true);
    combo->clear();
    combo->addItem(QStringLiteral("不限"), QVariant::fromValue<void*>(nullptr));
    combo->blockSignals(false);
}

} // namespace

ZrAuditTrailRecord::ZrAuditTrailRecord(ZrAuditTrail* trail, bool owner, int index)
    : m_pTrail(trail), m_bOwner(owner)
{
    // The index counts from 0 and the shown number from 1, so index 0 appears as row 1.
    AddItem(new CXTPReportRecordItemInt(index + 1));
    AddItem(new CXTPReportRecordItemText(QString::fromStdString(trail->OpTime)));
    AddItem(new CXTPReportRecordItemText(KindText(trail->Type)));
    AddItem(new CXTPReportRecordItemText(QString::fromStdString(trail->ModuleName)));
    AddItem(new CXTPReportRecordItemText(QString::fromStdString(trail->Content)));
}

ZrAuditTrailRecord::~ZrAuditTrailRecord()
{
    // Queried entries belong to their row and go with it; live ones come from ZrAuditTrailMgr and
    // must outlive the row.
    if (m_bOwner)
        delete m_pTrail;
}

bool ZrAuditTrailReportController::InitReport()
{
    CEditReportController::InitReport();
    const char* captions[] = {"序号", "时间", "类型", "模块", "描述"};
    const int widths[] = {40, 80, 80, 80, 80};
    for (int i = 0; i < 5; ++i) {
        CXTPReportColumn* col = CreateOneCol(
            i, CRecordItemInfo(0, i, "", captions[i], "", widths[i], false, true, -1, true, true, false, 0));
        col->SetAllowDrag(false);
    }
    AllowEdit(false);
    return true;
}

void ZrAuditTrailReportController::FillTrails()
{
    CEditReport* grid = GetEditReport();
    if (grid == nullptr)
        return;
    grid->GetRecords()->RemoveAll();
    // The entries are only borrowed from the manager, so the rows are created with owner false.
    const std::vector<ZrAuditTrail*> trails = ZrAuditTrailMgr::GetInstance()->GetTrails();
    for (std::size_t i = 0; i < trails.size(); ++i)
        grid->AddRecord(new ZrAuditTrailRecord(trails[i], false, static_cast<int>(i)));
    grid->Populate();
}

void ZrAuditTrailReportController::FillTrails(const std::vector<ZrAuditTrail*>& trails)
{
    CEditReport* grid = GetEditReport();
    if (grid == nullptr) {
        // The caller gives the entries away in either case, so without a grid to hold them they
        // are deleted here.
        for (ZrAuditTrail* t : trails)
            delete t;
        return;
    }
    grid->GetRecords()->RemoveAll();
    for (std::size_t i = 0; i < trails.size(); ++i)
        grid->AddRecord(new ZrAuditTrailRecord(trails[i], true, static_cast<int>(i)));
    grid->Populate();
}

void ZrAuditTrailReportController::AddTrail(ZrAuditTrail* trail)
{
    CEditReport* grid = GetEditReport();
    if (grid == nullptr || trail == nullptr)
        return;
    // The count is read before the new row is added, so it is that row's index from 0: with 3 rows
    // present it is 3, and the row is numbered 4.
    grid->AddRecord(new ZrAuditTrailRecord(trail, false, grid->GetRecords()->GetCount()));
    grid->Populate();
}

// Builds the controls at template positions and wires their signals. The grid is left to
// OnInitDialog and the combo contents to InitComboUser and InitCombo.
ZrAuditTrailViewDlg::ZrAuditTrailViewDlg() : ZrDialog(101, nullptr), m_pController(new ZrAuditTrailReportController)
{
    setWindowTitle(QStringLiteral("检查追踪"));
    resize(DluSize(kTemplate.width(), kTemplate.height()));
    auto label = [this](const char* text, const QRect& r) {
        Place(new QLabel(QString::fromUtf8(text), this), -1, r);
    };
    label("用户：", QRect(7, 8, 24, 10));
    m_cmbUser = new QComboBox(this);
    Place(m_cmbUser, 5009, QRect(32, 6, 70, 14));
    label("仪器：", QRect(107, 8, 24, 10));
    m_cmbInstrument = new QComboBox(this);
    Place(m_cmbInstrument, 5010, QRect(132, 6, 70, 14));
    label("序列：", QRect(207, 8, 24, 10));
    m_cmbSeq = new QComboBox(this);
    Place(m_cmbSeq, 5011, QRect(232, 6, 90, 14));
    label("谱图：", QRect(327, 8, 24, 10));
    m_cmbChrom = new QComboBox(this);
    Place(m_cmbChrom, 5012, QRect(352, 6, 100, 14));

    m_checkDate = new QCheckBox(QStringLiteral("日期："), this);
    Place(m_checkDate, 1044, QRect(7, 26, 40, 12));
    const char* modes[4] = {"当天", "本周", "本月", "时间段"};
    const int ids[4] = {1042, 1043, 1045, 1130};
    for (int i = 0; i < 4; ++i) {
        m_radio[i] = new QRadioButton(QString::fromUtf8(modes[i]), this);
        Place(m_radio[i], ids[i], QRect(50 + 36 * i, 26, 34, 12));
        // The index is captured by value, so each button keeps its own mode, the same number that
        // SetDateMode, RangeStart and the query's name table use. The clicked signal comes from
        // the user only, so setChecked in InitDate doesn't come back here.
        connect(m_radio[i], &QRadioButton::clicked, this, [this, i] { SetDateMode(i); });
    }
    m_dateStart = new QDateEdit(this);
    Place(m_dateStart, 1131, QRect(196, 25, 60, 14));
    m_dateEnd = new QDateEdit(this);
    Place(m_dateEnd, 1132, QRect(260, 25, 60, 14));
    for (QDateEdit* e : {m_dateStart, m_dateEnd}) {
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        e->setCalendarPopup(true);
    }
    QPushButton* query = AddButton(1028, QStringLiteral("查询"), QRect(402, 24, 50, 14));
    // The dates and choices show whole in the dialog's font.
    ZrFitRow({m_checkDate, m_radio[0], m_radio[1], m_radio[2], m_radio[3], m_dateStart, m_dateEnd, query});

    m_conditionCaption = new QLabel(QStringLiteral("当前查询条件："), this);
    Place(m_conditionCaption, 5018, QRect(7, 44, 56, 10));
    m_condition = new QLabel(this);
    Place(m_condition, 1033, QRect(64, 44, 388, 10));
    // ZrFitRow may move or resize the label, so its right edge is noted first and restored below;
    // the condition text then has the rest of the row.
    const int conditionRight = m_condition->geometry().right();
    ZrFitRow({m_conditionCaption, m_condition});
    m_condition->setGeometry(m_condition->geometry().adjusted(0, 0, conditionRight - m_condition->geometry().right(), 0));

    m_pageText = new QLabel(this);
    Place(m_pageText, 1034, QRect(7, 282, 150, 10));
    m_btnUp = AddButton(1024, QStringLiteral("上一页"), QRect(240, 280, 45, 14));
    m_btnDown = AddButton(1025, QStringLiteral("下一页"), QRect(290, 280, 45, 14));
    m_editPage = new CEditNumber(this);
    Place(m_editPage, 1035, QRect(345, 280, 40, 14));
    m_btnGoto = AddButton(1036, QStringLiteral("跳转"), QRect(390, 280, 45, 14));

    connect(m_checkDate, &QCheckBox::clicked, this, [this] { ClickCheckDate(); });
    connect(query, &QPushButton::clicked, this, [this] { OnClickQuery(); });
    connect(m_btnUp, &QPushButton::clicked, this, [this] { OnClickBtnPageUp(); });
    connect(m_btnDown, &QPushButton::clicked, this, [this] { OnClickBtnPageDown(); });
    connect(m_btnGoto, &QPushButton::clicked, this, [this] { OnClickBtnPageGoto(); });
    // InitComboSeq refills with signals blocked, so the sequence combo doesn't announce its change
    // and the chromatograms have to be refilled explicitly. They come second because
    // InitComboChrom reads the selected sequence.
    connect(m_cmbInstrument, &QComboBox::currentIndexChanged, this, [this] {
        InitComboSeq();
        InitComboChrom();
    });
    connect(m_cmbSeq, &QComboBox::currentIndexChanged, this, [this] { InitComboChrom(); });
}

ZrAuditTrailViewDlg::~ZrAuditTrailViewDlg()
{
    ZrAuditTrailMgr* mgr = ZrAuditTrailMgr::GetInstance();
    HWND own = ZrWndBinding::HwndOf(this);
    // The handle is cleared only if it is still this window's. If another window has registered
    // itself since, the exchange fails and that registration stays.
    mgr->m_hTrailWnd.compare_exchange_strong(own, nullptr);
    // The pane's grid holds the rows; it goes before the controller.
    delete m_pPane;
    delete m_pController;
}

BOOL ZrAuditTrailViewDlg::CreateWnd(QWidget* parent)
{
    return CreateModeless(parent, false);
}

// Creates the grid and hooks the window up to the live entries. The user combo is filled once
// here, while the other combos and the dates are reset at each show.
BOOL ZrAuditTrailViewDlg::OnInitDialog()
{
    ZrDialog::OnInitDialog();
    m_pPane = new CEditReportPane();
    m_pPane->SetController(m_pController);
    const QRect area = DluRect(kGrid.x(), kGrid.y(), kGrid.width(), kGrid.height());
    if (m_pPane->CreatePaneWnd(area, this) != 1)
        ZRLOG(ZrAuditTrailViewDlg, kAuditViewModule, ERROR) << "检查追踪表格未能创建";
    m_pPane->setObjectName(QStringLiteral("1059"));
    Layout();

    ZrWndBinding* binding = ZrWndBinding::Of(this);
    // The handler is installed before the handle is published in the next step, so a message sent
    // to that handle finds it in place.
    binding->SetHandler(WM_AUDIT_TRAIL_ADD, [this](WPARAM w, LPARAM) { return OnAddTrail(w); });
    ZrAuditTrailMgr::GetInstance()->m_hTrailWnd = binding->GetHwnd();

    // Page numbers are whole; the upper limit is set only once a query has given the page count.
    m_editPage->SetInt(true);
    InitComboUser();
    return TRUE;
}

void ZrAuditTrailViewDlg::showEvent(QShowEvent* e)
{
    ZrDialog::showEvent(e);
    // A spontaneous show comes from the window system, for example when a minimized window is
    // restored. It must not throw away the query and page on display.
    if (e->spontaneous())
        return;
    // Any other show starts over in live mode: paging row and condition hidden, filter emptied,
    // choices reset, and the grid filled with the entries of this run.
    m_bLive = true;
    ShowPageControls(false);
    m_query = tagZrOperateQueryInfo();
    m_conditionText.clear();
    InitCombo();
    InitDate();
    m_conditionCaption->hide();
    m_condition->hide();
    m_pController->FillTrails();
}

void ZrAuditTrailViewDlg::hideEvent(QHideEvent* e)
{
    ZrDialog::hideEvent(e);
}

void ZrAuditTrailViewDlg::resizeEvent(QResizeEvent* e)
{
    ZrDialog::resizeEvent(e);
    Layout();
}

void ZrAuditTrailViewDlg::Layout()
{
    // Maximized or resized, the grid grows or shrinks with the window and
    // the paging row stays under it.
    GrowWithWindow(m_pPane, kGrid, kTemplate, {m_pageText, m_btnUp, m_btnDown, m_editPage, m_btnGoto}, m_pagingShift);
}

void ZrAuditTrailViewDlg::OnCancel()
{
    ZrDialog::OnCancel();
    // The rows are dropped once the dialog has been cancelled, which also frees the queried
    // entries with their rows. The next show fills the grid again.
    if (CEditReport* grid = m_pController->GetEditReport()) {
        grid->GetRecords()->RemoveAll();
        grid->Populate();
    }
}

// The message carries the entry's pointer in wParam. It is ignored while query pages are shown, so
// that a live row doesn't mix with stored ones, and while the window is hidden, because the next
// show refills the grid anyway.
LRESULT ZrAuditTrailViewDlg::OnAddTrail(WPARAM wParam)
{
    if (m_bLive && isVisible())
        m_pController->AddTrail(reinterpret_cast<ZrAuditTrail*>(wParam));
    return 0;
}

void ZrAuditTrailViewDlg::InitComboUser()
{
    ResetCombo(m_cmbUser);
    m_cmbUser->setEnabled(true);
    // In archive mode the list stays at the unrestricted entry and can be opened by anyone.
    if (IC_ChromatogramMgr::bArchive)
        return;
    ZrUserInfoMgr* users = ZrUserInfoMgr::GetInstance();
    ZrUserInfo* current = users->GetCurrentUser();
    std::vector<ZrUserInfo*> list;
    users->GetUsers(list);
    // Position of the current user's own entry, which is preselected. It stays -1 when the user
    // isn't in the list or has a negative id, and the selection is then left alone.
    int own = -1;
    for (ZrUserInfo* user : list) {
        m_cmbUser->addItem(QString::fromStdString(user->m_userName), QVariant::fromValue<void*>(user));
        if (user->m_id == current->m_id && current->m_id >= 0)
            own = m_cmbUser->count() - 1;
    }
    if (own >= 0)
        m_cmbUser->setCurrentIndex(own);
    // Administrators review everyone's records; other users only their own.
    if (!current->IsAdmin())
        m_cmbUser->setEnabled(false);
}

// Refills the three object combos from the top down. The instrument signals are blocked while
// filling, so the two dependent lists are rebuilt once, by the calls at the end.
void ZrAuditTrailViewDlg::InitCombo()
{
    ResetCombo(m_cmbInstrument);
    std::vector<ZrInstrument*> instruments;
    ZrInstrumentMgr::GetInstance()->GetInstruments_Visible(instruments);
    m_cmbInstrument->blockSignals(true);
    for (ZrInstrument* instrument : instruments)
        m_cmbInstrument->addItem(QString::fromStdString(instrument->m_name), QVariant::fromValue<void*>(instrument));
    m_cmbInstrument->blockSignals(false);
    InitComboSeq();
    InitComboChrom();
}

// Lists the sequences to choose from: all archived ones in archive mode, otherwise those of the
// current project, narrowed to the chosen instrument if there is one. Without a current project
// only the unrestricted entry remains.
void ZrAuditTrailViewDlg::InitComboSeq()
{
    ResetCombo(m_cmbSeq);
    std::vector<IC_Seq*> seqs;
    if (IC_ChromatogramMgr::bArchive) {
        seqs = IC_SeqMgr_Archival::GetInstance().GetSeqs();
    } else {
        ZrProject* project = ZrProjectMgr::GetInstance().GetCurProject();
        if (project == nullptr)
            return;
        auto* instrument = ComboData<ZrObj>(m_cmbInstrument);
        if (instrument)
            project->GetSeqsByInstrument(instrument->m_guid, seqs);
        else
            project->GetSeqs(seqs);
    }
    m_cmbSeq->blockSignals(true);
    for (IC_Seq* seq : seqs)
        m_cmbSeq->addItem(QString::fromStdString(seq->m_name), QVariant::fromValue<void*>(seq));
    m_cmbSeq->blockSignals(false);
}

// A chosen sequence decides the list alone. Otherwise the finished chromatograms are taken and, if
// an instrument is chosen, reduced to those whose sequence ran on it.
void ZrAuditTrailViewDlg::InitComboChrom()
{
    ResetCombo(m_cmbChrom);
    std::vector<IC_Chromatogram*> chroms;
    IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
    if (auto* seq = ComboData<IC_Seq>(m_cmbSeq)) {
        mgr->GetChromsBySeq(chroms, seq->m_guid);
    } else {
        mgr->QueryFinished(nullptr, chroms);
        // A chromatogram whose sequence is unknown (imported alone, or its
        // sequence gone) belongs to no instrument.
        if (auto* instrument = ComboData<ZrObj>(m_cmbInstrument))
            std::erase_if(chroms, [instrument](IC_Chromatogram* chrom) {
                // The sequence is looked up where the current mode keeps it, in the archive's
                // manager or in the projects.
                const IC_Seq* seq = IC_ChromatogramMgr::bArchive
                                        ? IC_SeqMgr_Archival::GetInstance().GetSeq(chrom->GetSeqGuid())
                                        : ZrProjectMgr::GetInstance().GetSeq(chrom->GetSeqGuid());
                return seq == nullptr || seq->InstrumentGuid != instrument->m_guid;
            });
    }
    m_cmbChrom->blockSignals(true);
    for (IC_Chromatogram* chrom : chroms)
        m_cmbChrom->addItem(QString::fromStdString(chrom->m_name), QVariant::fromValue<void*>(chrom));
    m_cmbChrom->blockSignals(false);
}

// Back to today with the date filter off. ClickCheckDate comes last because it derives the enabled
// state of the buttons and date fields from the cleared check box.
void ZrAuditTrailViewDlg::InitDate()
{
    for (QRadioButton* r : m_radio)
        r->setChecked(false);
    m_radio[0]->setChecked(true);
    m_checkDate->setChecked(false);
    m_nDateMode = 0;
    m_dateStart->setDate(QDate::currentDate());
    m_dateEnd->setDate(QDate::currentDate());
    ClickCheckDate();
}

void ZrAuditTrailViewDlg::ClickCheckDate()
{
    const bool on = m_checkDate->isChecked();
    for (QRadioButton* r : m_radio)
        r->setEnabled(on);
    m_dateStart->setEnabled(on);
    m_dateEnd->setEnabled(on);
}

// The two date fields count only for mode 3, the free period; the other modes compute their range
// from the current time, so the fields are disabled.
void ZrAuditTrailViewDlg::SetDateMode(int mode)
{
    m_radio[mode]->setChecked(true);
    m_nDateMode = mode;
    const bool period = mode == 3;
    m_dateStart->setEnabled(period);
    m_dateEnd->setEnabled(period);
}

__int64 ZrAuditTrailViewDlg::RangeStart(int mode, __int64 now)
{
    QDate day = QDateTime::fromSecsSinceEpoch(now).date();
    // Qt numbers the days from Monday 1 to Sunday 7. The remainder by 7 makes Sunday 0, so a
    // Sunday stays where it is, while a Wednesday, 3, goes back three days to the Sunday before
    // it. Mode 0 passes both branches and keeps the day itself.
    if (mode == 1)
        day = day.addDays(-(day.dayOfWeek() % 7));   // the week begins on Sunday
    else if (mode == 2)
        day = QDate(day.year(), day.month(), 1);
    return QDateTime(day, QTime(0, 0)).toSecsSinceEpoch();
}

void ZrAuditTrailViewDlg::ShowPageControls(bool show)
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_editPage, m_pageText, m_btnUp, m_btnDown, m_btnGoto})
        w->setVisible(show);
}

// Builds the filter and its description together from the controls, asks for the first page and
// the total count, and takes them over as the state the paging buttons work on.
void ZrAuditTrailViewDlg::OnClickQuery()
{
    if (m_bLive) {
        m_bLive = false;
        ShowPageControls(true);
        m_conditionCaption->show();
        m_condition->show();
    }
    tagZrOperateQueryInfo info;
    QString text;
    if (auto* user = ComboData<ZrUserInfo>(m_cmbUser)) {
        info.userGuid = user->m_guid;
        text += QStringLiteral("用户‘%1’ ").arg(QString::fromStdString(user->m_userName));
    }
    struct Choice { QComboBox* combo; int kind; const char* format; };
    // Only one object goes into the filter, the narrowest one chosen, hence the order
    // chromatogram, sequence, instrument and the break. With instrument and sequence both set, the
    // sequence decides; its list was already limited to that instrument.
    for (const Choice& c : {Choice{m_cmbChrom, 3, "谱图‘%1’ "}, Choice{m_cmbSeq, 2, "序列‘%1’ "},
                            Choice{m_cmbInstrument, 1, "仪器‘%1’ "}}) {
        if (auto* obj = ComboData<ZrObj>(c.combo)) {
            info.objectType = c.kind;
            info.objectGuid = obj->m_guid;
            text += QString::fromUtf8(c.format).arg(QString::fromStdString(obj->m_name));
            break;
        }
    }
    if (m_checkDate->isChecked()) {
        static const char* const names[4] = {"当天", "本周", "本月", "时间段"};
        info.timeFilter = true;
        const __int64 now = QDateTime::currentSecsSinceEpoch();
        if (m_nDateMode == 3) {
            info.from = QDateTime(m_dateStart->date(), QTime(0, 0)).toSecsSinceEpoch();
            info.to = QDateTime(m_dateEnd->date(), QTime(0, 0)).toSecsSinceEpoch();
        } else {
            // Day, week and month run from the start of the period up to this moment, so the
            // description for the week reads from its Sunday to today.
            info.from = RangeStart(m_nDateMode, now);
            info.to = now;
        }
        const auto day = [](__int64 t) {
            return QDateTime::fromSecsSinceEpoch(t).toString(QStringLiteral("yyyy-MM-dd"));
        };
        text += QStringLiteral(" 时间‘%1%2到%3’")
                    .arg(QString::fromUtf8(names[m_nDateMode]), day(info.from), day(info.to));
    }

    std::vector<ZrAuditTrail*> records;
    int total = 0;
    // The records belong to this method until the grid takes them, so a failed query deletes
    // whatever was returned. The stored filter and page numbers are still untouched at that point,
    // because they are assigned only below.
    if (!ZrUserDBTool::GetInstance().GetUserOperate(info, kPageSize, records, total)) {
        for (ZrAuditTrail* r : records)
            delete r;
        ZRLOG(ZrAuditTrailViewDlg, kAuditViewModule, WARNING) << "检查追踪查询失败";
        return;
    }
    // Kept apart from the controls: paging goes on with this filter even if the user has changed
    // the combos or dates since.
    m_query = info;
    m_conditionText = text;
    m_nTotal = total;
    m_nCurPage = 1;
    // Rounds up to whole pages of 50: 50 records give 99 / 50 = 1, 51 give 100 / 50 = 2, and 120
    // give 169 / 50 = 3. An empty result gives 0 and is raised to 1, so that page 1 exists and the
    // edit's limits stay in order.
    m_nPageCount = std::max(1, (total + kPageSize - 1) / kPageSize);
    m_editPage->SetLimit(1.f, static_cast<float>(m_nPageCount));
    m_editPage->setText(QStringLiteral("1"));
    // The first page has nothing before it, and a single page has nothing after it either.
    m_btnUp->setEnabled(false);
    m_btnDown->setEnabled(m_nPageCount != 1);
    RefreshPage(static_cast<int>(records.size()));
    // From here the rows own the records, and this method must not delete them.
    m_pController->FillTrails(records);
    m_condition->setText(text);
}

bool ZrAuditTrailViewDlg::LoadPage(int page)
{
    std::vector<ZrAuditTrail*> records;
    // The third argument is the number of records to skip: page 1 skips 0, page 3 skips 50 * 2 =
    // 100.
    if (!ZrUserDBTool::GetInstance().GetUserOperate(m_query, records, kPageSize * (page - 1), kPageSize)) {
        for (ZrAuditTrail* r : records)
            delete r;
        ZRLOG(ZrAuditTrailViewDlg, kAuditViewModule, WARNING) << "检查追踪第" << page << "页未能读取";
        return false;
    }
    // The page becomes current only after the read succeeded. It has to be set before RefreshPage,
    // which puts m_nCurPage into the text.
    m_nCurPage = page;
    m_btnUp->setEnabled(page != 1);
    m_btnDown->setEnabled(page != m_nPageCount);
    RefreshPage(static_cast<int>(records.size()));
    m_pController->FillTrails(records);
    return true;
}

void ZrAuditTrailViewDlg::OnClickBtnPageUp()
{
    if (m_nCurPage > 1)
        LoadPage(m_nCurPage - 1);
}

void ZrAuditTrailViewDlg::OnClickBtnPageDown()
{
    if (m_nCurPage < m_nPageCount)
        LoadPage(m_nCurPage + 1);
}

void ZrAuditTrailViewDlg::OnClickBtnPageGoto()
{
    bool ok = false;
    // The text is parsed as a whole number. Anything else, a page outside 1 to the page count, or
    // the page already shown is ignored without a message.
    const int page = m_editPage->text().toInt(&ok);
    if (!ok || page < 1 || page > m_nPageCount || page == m_nCurPage)
        return;
    LoadPage(page);
}

// The record number shown is that of the rows on this page, not the total: the last of 120
// records' pages shows 20.
void ZrAuditTrailViewDlg::RefreshPage(int shown)
{
    m_pageText->setText(QStringLiteral("第%1页（共%2页）（%3记录）").arg(m_nCurPage).arg(m_nPageCount).arg(shown));
}
