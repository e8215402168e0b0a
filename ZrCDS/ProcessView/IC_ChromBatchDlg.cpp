/*
 * Applies one action to a list of chromatograms. The grid controller holds the working list, which
 * the user can extend or shorten, and the dialog holds the chosen method, calibration and template
 * and runs its actions over the controller's list. Range, integration and calculation go
 * chromatogram by chromatogram, record only what was stored and gather the names that were refused
 * for one message at the end. The combo boxes carry object pointers as item data, which their
 * change handlers read back; signals are blocked while the boxes are filled.
 */
#include "ZrCDS/ProcessView/IC_ChromBatchDlg.h"

#include <algorithm>
#include <cstdio>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/IC_CalibrateDataMgr.h"
#include "ZrCDS/Instrument/ZrProcessMessages.h"
#include "ZrCDS/IntegralInfo/IntegralInfo.h"
#include "ZrCDS/IntegralInfo/ZrIntegralMgr.h"
#include "ZrCDS/ProcessView/IC_ChromChooseDlg.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/Report/ZrPrintPdf.h"
#include "ZrCDS/Report/ZrPrintTemplate.h"
#include "ZrCDS/Report/ZrPrintTemplateMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrDevicePlus/ui/ZrModifyReasonDlg.h"
#include "ZrUI/Dialog/ZrComboxChooseDlg.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Edit/CEditNumber.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CXTPToolBar.h"
#include "ZrUser/ZrUser/ZrUserOperateMgr.h"
#include "ZrUser/ZrUser/ZrUserRight.h"

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// A GUID that finds no template falls back to the manager's default. The result is still tested
// for null by FillReport and ReadyToPrint.
ZrPrintTemplate* TemplateOf(IC_Chromatogram* chrom)
{
    ZrPrintTemplateMgr& mgr = ZrPrintTemplateMgr::GetInstance();
    ZrPrintTemplate* t = mgr.GetPrintTemplate(chrom->GetPrintTemplateGuid());
    return t != nullptr ? t : mgr.GetDefaultTemplate();
}

// Two decimals for the grid: 3.14159 becomes "3.14". snprintf stops at the buffer's end, so a huge
// value is cut to 63 characters and does not overrun it.
QString Number(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2lf", value);
    return QString::fromLatin1(text);
}

void Record(IC_Chromatogram* chrom, const std::string& content, const std::string& reason)
{
    ZrUserOperateMgr::GetInstance()->RecordOperation(MODULE_CHROM, chrom, content, "", "", reason);
}

// The item data is a bare void*, so T must be exactly the type that was cast when the box was
// filled; nothing checks it. An index of -1, no selection, gives null.
template <class T>
T* ItemData(QComboBox* combo)
{
    const int index = combo->currentIndex();
    return index < 0 ? nullptr : static_cast<T*>(combo->itemData(index).value<void*>());
}

} // namespace

IC_ChromBatchReportController::IC_ChromBatchReportController(const std::vector<IC_Chromatogram*>& list,
                                                             std::function<void(IC_Chromatogram*)> onChrom)
    : m_chroms(list), m_onChrom(std::move(onChrom))
{
}

bool IC_ChromBatchReportController::InitReport()
{
    CEditReportController::InitReport();
    const struct {
        const char16_t* caption;
        int width;
    } columns[] = {{u"谱图名称", 80}, {u"积分方法", 80}, {u"校准方法", 80},
                   {u"打印模板", 80}, {u"最大信号", 40}, {u"最小信号", 40}};
    int index = 0;
    // The position in this table becomes the column index, so FillReport has to add its six texts
    // in the same order.
    for (const auto& c : columns) {
        CXTPReportColumn* col =
            m_pReport->AddColumn(new CXTPReportColumn(index++, QString::fromUtf16(c.caption), c.width));
        col->SetAllowDrag(false);
        col->SetEditable(false);
    }
    return true;
}

bool IC_ChromBatchReportController::FillReport()
{
    for (IC_Chromatogram* c : m_chroms) {
        auto* rec = new IC_ChromBatchRecord(c);
        rec->SetReportController(this);
        // A chromatogram without a method, calibration or template still gets its row, with an
        // empty cell in that place.
        IntegralInfo* method = c->GetIntegral();
        IC_CalibrateData* cal = IC_CalibrateDataMgr::GetInstance()->GetCalibrateData(c->GetCalibrateGuid());
        ZrPrintTemplate* t = TemplateOf(c);
        // GetRange fills four values in the order max, min, maxX, minX. The time pair is fetched
        // because the call needs it, but only the signal pair is shown.
        double max = 0, min = 0, maxX = 0, minX = 0;
        c->GetRange(max, min, maxX, minX);
        for (const QString& text : {Q(c->m_name), method ? Q(method->m_name) : QString(),
                                    cal ? Q(cal->m_name) : QString(), t ? Q(t->m_name) : QString(),
                                    Number(max), Number(min)})
            rec->AddItem(new CXTPReportRecordItemText(text))->SetEditable(false);
        m_pReport->AddRecord(rec);
    }
    return true;
}

bool IC_ChromBatchReportController::CreateToolBar(CXTPToolBar& bar, QWidget* parent)
{
    bar.CreateToolBar(0, parent);
    bar.AddCustumButton(ID_ADD, QStringLiteral("增加谱图"), [this] { OnAdd(); }, !m_bReadOnly);
    bar.AddCustumButton(ID_DEL, QStringLiteral("删除谱图"), [this] { OnDelete(); }, !m_bReadOnly);
    return true;
}

// The current list goes to the chooser as its preselection, so those chromatograms appear ticked.
// Cancelling leaves the list as it was.
void IC_ChromBatchReportController::OnAdd()
{
    std::vector<IC_Chromatogram*> chosen;
    if (!IC_ChromChooseDlg::GetChroms(chosen, m_chroms) || chosen.empty())
        return;
    // Chosen chromatograms are merged by GUID: with A and B listed and B and C chosen, the list
    // becomes A, B, C. Unticking A in the chooser does not remove it, since this loop only adds;
    // removal goes through OnDelete.
    for (IC_Chromatogram* c : chosen)
        if (std::none_of(m_chroms.begin(), m_chroms.end(),
                         [c](IC_Chromatogram* x) { return x->m_guid == c->m_guid; }))
            m_chroms.push_back(c);
    ReFreshReport();
    if (m_onListChanged)
        m_onListChanged();
}

// Takes the focused chromatogram out of the working list and the grid. Only the pointer is
// dropped; the chromatogram itself is neither deleted nor changed.
void IC_ChromBatchReportController::OnDelete()
{
    auto* rec = dynamic_cast<IC_ChromBatchRecord*>(GetFocusRecord());
    if (rec == nullptr) {
        ZrMessageBox(QStringLiteral("请选择一个谱图"), MB_OK);
        return;
    }
    // The record is needed for its chromatogram, so the GUID is read before RemoveRecord takes the
    // row out.
    const std::string guid = rec->m_pChrom->m_guid;
    auto it = std::find_if(m_chroms.begin(), m_chroms.end(), [&](IC_Chromatogram* c) { return c->m_guid == guid; });
    if (it != m_chroms.end())
        m_chroms.erase(it);
    // List and grid are shortened together. The batch actions walk m_chroms, so a row removed here
    // alone would still be integrated or printed.
    m_pReport->GetRecords()->RemoveRecord(rec);
    m_pReport->Populate();
    m_pReport->RedrawControl();
    if (m_onListChanged)
        m_onListChanged();
}

// Builds the controls and wires them; the boxes and the grid get their contents in OnInitDialog.
// The controller receives its own copy of the list, so adding and deleting rows does not touch
// m_chroms of the dialog.
IC_ChromBatchDlg::IC_ChromBatchDlg(const std::vector<IC_Chromatogram*>& list, QWidget* parent)
    : ZrDialog(15235, parent), m_chroms(list), m_pFirst(list.empty() ? nullptr : list.front()),
      m_pController(new IC_ChromBatchReportController(list, nullptr))
{
    setWindowTitle(QStringLiteral("批处理"));
    resize(DluSize(520, 300));
    auto* place = new QListWidget(this);
    Place(place, 1059, QRect(4, 4, 300, 292));
    auto label = [this](const char16_t* text, const QRect& r) {
        Place(new QLabel(QString::fromUtf16(text), this), -1, r);
    };
    auto combo = [this](int id, const QRect& r) {
        auto* c = new QComboBox(this);
        Place(c, id, r);
        return c;
    };
    label(u"积分方法：", QRect(310, 6, 44, 10));
    m_cmbIntegral = combo(1116, QRect(356, 4, 90, 14));
    QPushButton* chooseIntegral = AddButton(1024, QStringLiteral("..."), QRect(448, 4, 14, 14));
    // The ids of the action buttons are looked up again in OnInitDialog to enable them by user
    // right, so an id changed here must change there as well.
    QPushButton* integral = AddButton(1002, QStringLiteral("积分"), QRect(466, 4, 50, 14));
    label(u"校准方法：", QRect(310, 26, 44, 10));
    m_cmbCalibrate = combo(1033, QRect(356, 24, 90, 14));
    QPushButton* chooseCalibrate = AddButton(1025, QStringLiteral("..."), QRect(448, 24, 14, 14));
    QPushButton* calc = AddButton(1001, QStringLiteral("计算"), QRect(466, 24, 50, 14));
    label(u"打印模板：", QRect(310, 46, 44, 10));
    m_cmbTemplate = combo(1125, QRect(356, 44, 90, 14));
    QPushButton* chooseTemplate = AddButton(1026, QStringLiteral("..."), QRect(448, 44, 14, 14));
    QPushButton* print = AddButton(1124, QStringLiteral("打印"), QRect(466, 44, 50, 14));
    QPushButton* pdf = AddButton(1126, QStringLiteral("导出pdf"), QRect(466, 62, 50, 14));
    m_merge = new QCheckBox(QStringLiteral("合并"), this);
    Place(m_merge, 1109, QRect(310, 64, 40, 10));
    m_imagesOnly = new QCheckBox(QStringLiteral("仅叠加谱图"), this);
    Place(m_imagesOnly, 5008, QRect(356, 64, 60, 10));
    label(u"每页个数：", QRect(310, 82, 44, 10));
    m_cmbPerPage = combo(5009, QRect(356, 80, 40, 14));
    label(u"设置量程：", QRect(310, 102, 60, 10));
    auto number = [this](int id, const QRect& r) {
        auto* e = new CEditNumber(this);
        Place(e, id, r);
        return e;
    };
    label(u"最大信号：", QRect(310, 118, 44, 10));
    m_maxY = number(1134, QRect(356, 116, 60, 14));
    label(u"最小信号：", QRect(310, 136, 44, 10));
    m_minY = number(1003, QRect(356, 134, 60, 14));
    label(u"最大时间：", QRect(310, 154, 44, 10));
    m_maxX = number(1135, QRect(356, 152, 60, 14));
    label(u"最小时间：", QRect(310, 172, 44, 10));
    m_minX = number(1005, QRect(356, 170, 60, 14));
    QPushButton* set = AddButton(1004, QStringLiteral("设置"), QRect(466, 170, 50, 14));

    connect(integral, &QPushButton::clicked, this, [this] { OnIntegral(); });
    connect(calc, &QPushButton::clicked, this, [this] { OnCalibrate(); });
    connect(print, &QPushButton::clicked, this, [this] { OnPrint(); });
    connect(pdf, &QPushButton::clicked, this, [this] { OnExport(); });
    connect(set, &QPushButton::clicked, this, [this] { OnSetRange(); });
    // A new selection replaces the chosen pointer, and clearing the selection sets it to null,
    // which the actions answer with a request to choose.
    connect(m_cmbIntegral, &QComboBox::currentIndexChanged, this,
            [this](int) { m_pIntegral = ItemData<IntegralInfo>(m_cmbIntegral); });
    connect(m_cmbCalibrate, &QComboBox::currentIndexChanged, this,
            [this](int) { m_pCalibrate = ItemData<IC_CalibrateData>(m_cmbCalibrate); });
    connect(m_cmbTemplate, &QComboBox::currentIndexChanged, this,
            [this](int) { m_pTemplate = ItemData<ZrPrintTemplate>(m_cmbTemplate); });
    // The callback ignores the index it is handed and reads the box again, so both ways of
    // choosing go through ItemData.
    connect(chooseIntegral, &QPushButton::clicked, this, [this] {
        ZrComboxChooseDlg::ComboxChoose(m_cmbIntegral,
                                        [this](int) { m_pIntegral = ItemData<IntegralInfo>(m_cmbIntegral); });
    });
    connect(chooseCalibrate, &QPushButton::clicked, this, [this] {
        ZrComboxChooseDlg::ComboxChoose(
            m_cmbCalibrate, [this](int) { m_pCalibrate = ItemData<IC_CalibrateData>(m_cmbCalibrate); });
    });
    connect(chooseTemplate, &QPushButton::clicked, this, [this] {
        ZrComboxChooseDlg::ComboxChoose(m_cmbTemplate,
                                        [this](int) { m_pTemplate = ItemData<ZrPrintTemplate>(m_cmbTemplate); });
    });
    // Merging and images-only exclude each other, though both may be off. Ticking this box unticks
    // the other, whose handler then runs with on = false and disables the per-page box; it does
    // not come back here, so the two handlers cannot loop.
    connect(m_merge, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            return;
        m_imagesOnly->setChecked(false);
        m_cmbPerPage->setEnabled(false);
    });
    // The per-page count matters only for images-only output, so its box follows this one.
    // Unticking the merge box from here triggers its handler, which returns at once because on is
    // false.
    connect(m_imagesOnly, &QCheckBox::toggled, this, [this](bool on) {
        m_cmbPerPage->setEnabled(on);
        if (on)
            m_merge->setChecked(false);
    });
}

// The pane is a member and is destroyed after this body has run, so it must let go of the
// controller before the controller is deleted; otherwise it would be left holding a dangling
// pointer.
IC_ChromBatchDlg::~IC_ChromBatchDlg()
{
    m_pane.SetController(nullptr);
    delete m_pController;
}

BOOL IC_ChromBatchDlg::OnInitDialog()
{
    QWidget* place = GetDlgItem(1059);
    // Adding or deleting a chromatogram refills the calibration box through this hook, which the
    // controller calls after its list has changed.
    m_pController->m_onListChanged = [this] { FillCalibrates(); };
    m_pane.SetController(m_pController);
    m_pane.CreatePaneWnd(place->geometry(), this);
    place->hide();

    // The calibration and the template of the first chromatogram are set before the boxes are
    // filled, because the loops below compare against them to find the row to select. With an
    // empty list both stay null and no row matches.
    if (m_pFirst != nullptr) {
        m_pCalibrate = IC_CalibrateDataMgr::GetInstance()->GetCalibrateData(m_pFirst->GetCalibrateGuid());
        m_pTemplate = TemplateOf(m_pFirst);
    }
    {
        // Adding the first item to an empty box makes it current. Unblocked, that would run the
        // change handler and overwrite m_pTemplate with the first template while the loop is still
        // comparing against it.
        const QSignalBlocker quiet(m_cmbTemplate);
        int selected = -1;
        for (ZrPrintTemplate* t : ZrPrintTemplateMgr::GetInstance().GetPrintTemplates()) {
            m_cmbTemplate->addItem(Q(t->m_name), QVariant::fromValue(static_cast<void*>(t)));
            if (t == m_pTemplate)
                selected = m_cmbTemplate->count() - 1;
        }
        m_cmbTemplate->setCurrentIndex(selected);
    }
    {
        const QSignalBlocker quiet(m_cmbIntegral);
        const std::string firstGuid =
            m_pFirst && m_pFirst->GetIntegral() ? m_pFirst->GetIntegral()->m_guid : std::string();
        int selected = -1;
        for (IntegralInfo* method : ZrIntegralMgr::GetInstance()->GetIntegrals()) {
            m_cmbIntegral->addItem(Q(method->m_name), QVariant::fromValue(static_cast<void*>(method)));
            // Matched by GUID, not by address as the templates are, since the method compared with
            // is the one the chromatogram returns.
            if (method->m_guid == firstGuid)
                selected = m_cmbIntegral->count() - 1;
        }
        m_cmbIntegral->setCurrentIndex(selected);
    }
    FillCalibrates();
    {
        // Offers 1 to 8. The items must stay plain digits because printing converts the current
        // text with toInt. The box starts disabled, in step with the images-only box, which starts
        // unticked.
        const QSignalBlocker quiet(m_cmbPerPage);
        for (int i = 1; i <= 8; ++i)
            m_cmbPerPage->addItem(QString::number(i));
        m_cmbPerPage->setCurrentIndex(0);
        m_cmbPerPage->setEnabled(false);
    }
    m_maxY->SetDLen(2);
    m_minY->SetDLen(2);
    // Without a first chromatogram the four range boxes start at 0.
    double max = 0, min = 0, maxX = 0, minX = 0;
    if (m_pFirst != nullptr)
        m_pFirst->GetRange(max, min, maxX, minX);
    m_maxY->SetDValue(max);
    m_minY->SetDValue(min);
    m_maxX->SetDValue(maxX);
    m_minX->SetDValue(minX);

    // Setting a range and integrating need the right to modify, calculating needs the right to
    // execute, and printing and export use the print module's own right. The action methods are
    // public and test the same rights again, so a call that bypasses the buttons is held to them
    // too.
    const bool modify = ZrUserRight::IsCanOperate(MODULE_CHROM, RIGHT_MODIFY);
    GetDlgItem(1002)->setEnabled(modify);
    GetDlgItem(1004)->setEnabled(modify);
    GetDlgItem(1001)->setEnabled(ZrUserRight::IsCanOperate(MODULE_CHROM, RIGHT_EXECUTE));
    const bool print = ZrUserRight::IsCanOperate(MODULE_PRINT, RIGHT_EXECUTE);
    GetDlgItem(1124)->setEnabled(print);
    GetDlgItem(1126)->setEnabled(print);
    return TRUE;
}

// Runs at start and after every change of the chromatogram list. Blocked signals keep clear() and
// the first addItem away from the change handler, so m_pCalibrate survives the refill and its row
// can be selected again by GUID.
void IC_ChromBatchDlg::FillCalibrates()
{
    const QSignalBlocker quiet(m_cmbCalibrate);
    m_cmbCalibrate->clear();
    std::vector<IC_CalibrateData*> cals;
    IC_CalibrateDataMgr::GetInstance()->GetChromDatas(cals);
    // The largest CreateTime comes first; entries with equal times keep the order in which the
    // manager delivered them.
    std::stable_sort(cals.begin(), cals.end(),
                     [](IC_CalibrateData* a, IC_CalibrateData* b) { return a->CreateTime > b->CreateTime; });
    int selected = -1;
    for (IC_CalibrateData* cal : cals) {
        m_cmbCalibrate->addItem(Q(cal->m_name), QVariant::fromValue(static_cast<void*>(cal)));
        if (m_pCalibrate != nullptr && cal->m_guid == m_pCalibrate->m_guid)
            selected = m_cmbCalibrate->count() - 1;
    }
    m_cmbCalibrate->setCurrentIndex(selected);
}

void IC_ChromBatchDlg::OnSetRange()
{
    if (!ZrUserRight::IsCanOperate(MODULE_CHROM, RIGHT_MODIFY))
        return;
    // The range as typed: GetDValue keeps each text in its range but adds
    // 0.0000001 to what it reads, and the range is stored as it is given.
    auto typed = [](CEditNumber* edit) {
        edit->GetDValue();
        return edit->text().toDouble();
    };
    const double max = typed(m_maxY);
    const double min = typed(m_minY);
    const double maxX = typed(m_maxX);
    const double minX = typed(m_minX);
    // This text is only for the operation record and rounds to two decimals: for a typed 12.3456
    // the record says 12.35, while SetRange is given 12.3456.
    char range[128];
    std::snprintf(range, sizeof range, "信号(%.2f,%.2f),时间(%.2f,%.2f)", max, min, maxX, minX);
    std::vector<std::string> refused;
    for (IC_Chromatogram* c : m_pController->GetChroms()) {
        // A refusal skips the record and goes on with the next chromatogram, so a batch can
        // succeed in part. The record comes after SetRange for that reason: it must not claim a
        // range that was not stored.
        if (!c->SetRange(max, min, maxX, minX)) {
            refused.push_back(c->m_name);
            continue;
        }
        Record(c, "批处理设置量程：谱图‘" + c->m_name + "’" + range, "");
    }
    m_pController->ReFreshReport();
    TellRefused(QStringLiteral("以下谱图量程保存失败："), refused);
}

// One message for the whole batch, with each name on its own line, spares the user a box per
// chromatogram.
void IC_ChromBatchDlg::TellRefused(const QString& text, const std::vector<std::string>& names)
{
    if (names.empty())
        return;
    QString list;
    for (const std::string& n : names)
        list += QStringLiteral("\n") + Q(n);
    ZrMessageBox(this, text + list, QString(), MB_OK | MB_ICONERROR);
}

void IC_ChromBatchDlg::OnIntegral()
{
    if (!ZrUserRight::IsCanOperate(MODULE_CHROM, RIGHT_MODIFY))
        return;
    if (m_pIntegral == nullptr) {
        ZrMessageBox(this, QStringLiteral("请选择一个积分方法。"), QString(), MB_OK);
        return;
    }
    // Asked once, before anything is changed, and written into the record of every chromatogram
    // stored. Cancelling here leaves the whole batch untouched.
    std::string reason;
    if (!ZrModifyReasonDlg::GetModifyReason(reason))
        return;
    std::vector<std::string> refused;
    for (IC_Chromatogram* c : m_pController->GetChroms()) {
        // The order matters: the chromatogram's own method takes its values from the chosen one,
        // PeakIntegral then works with them, and SaveIntegral comes last so that the new result is
        // what gets stored.
        c->GetIntegral()->SetValue(*m_pIntegral);
        c->PeakIntegral(true, true);
        // The record says what is stored: a refused one gets none.
        if (!c->SaveIntegral()) {
            refused.push_back(c->m_name);
            continue;
        }
        Record(c, "批处理积分：方法‘" + m_pIntegral->m_name + "’ 谱图‘" + c->m_name + "’", reason);
    }
    const HWND frame = ZrProjectMgr::GetInstance().GetMainWnd();
    // PostMessage only queues, so this method does not wait for the main window. The window may
    // handle both messages while one of the message boxes below is open.
    PostMessage(frame, WM_INTEGRAL_DONE, 0, 0);
    PostMessage(frame, WM_INTEGRAL_PANE_FLUSH, 0, 0);
    m_pController->ReFreshReport();
    // Refused names are shown first. The closing message follows in either case and says that the
    // run has ended, not that each chromatogram was stored.
    TellRefused(QStringLiteral("以下谱图积分结果保存失败："), refused);
    ZrMessageBox(this, QStringLiteral("积分完毕"), QString(), MB_OK);
}

void IC_ChromBatchDlg::OnCalibrate()
{
    if (!ZrUserRight::IsCanOperate(MODULE_CHROM, RIGHT_EXECUTE))
        return;
    if (m_pCalibrate == nullptr) {
        ZrMessageBox(this, QStringLiteral("请选择一个校准方法。"), QString(), MB_OK);
        return;
    }
    std::string reason;
    if (!ZrModifyReasonDlg::GetModifyReason(reason))
        return;
    // One chromatogram at a time, so that each record follows its own store.
    std::vector<std::string> refused;
    for (IC_Chromatogram* c : m_pController->GetChroms()) {
        // With A, B and C in the list and B refused, A and C are calculated and recorded, and only
        // B is named in the message afterwards.
        if (!m_pCalibrate->CalcUnstd({c}, true)) {
            refused.push_back(c->m_name);
            continue;
        }
        Record(c, "批处理定量计算：方法‘" + m_pCalibrate->m_name + "’ 谱图‘" + c->m_name + "’", reason);
    }
    PostMessage(ZrProjectMgr::GetInstance().GetMainWnd(), WM_CALIBRATE_DONE, 0, 0);
    m_pController->ReFreshReport();
    TellRefused(QStringLiteral("以下谱图定量结果保存失败："), refused);
    ZrMessageBox(this, QStringLiteral("计算完毕"), QString(), MB_OK);
}

// The template is tested first, so a user who lacks both a template and chromatograms gets one
// message at a time. The list tested is the controller's, including rows added or deleted since
// the dialog opened.
bool IC_ChromBatchDlg::ReadyToPrint()
{
    if (m_pTemplate == nullptr) {
        ZrMessageBox(this, QStringLiteral("请选择一个打印模板。"), QString(), MB_OK);
        return false;
    }
    if (m_pController->GetChroms().empty()) {
        ZrMessageBox(this, QStringLiteral("至少添加一个谱图"), QString(), MB_OK);
        return false;
    }
    return true;
}

void IC_ChromBatchDlg::OnExport()
{
    // The right is tested first, and the short circuit keeps ReadyToPrint from showing its
    // messages to a user who may not print at all.
    if (!ZrUserRight::IsCanOperate(MODULE_PRINT, RIGHT_EXECUTE) || !ReadyToPrint())
        return;
    std::vector<IC_Chromatogram*>& list = m_pController->GetChroms();
    // Images-only output takes the per-page count, so "4" in the box becomes 4, and has no use for
    // the merge box; the other branch takes the merge choice and no count.
    const bool done = m_imagesOnly->isChecked()
                          ? ZrPrintPdf::DoPrintPdfChromImages(m_pTemplate, list, m_cmbPerPage->currentText().toInt())
                          : ZrPrintPdf::DoPrintPdfChroms(m_pTemplate, list, m_merge->isChecked());
    // On false nothing is reported here; the grid is refreshed in both cases.
    if (done)
        ZrMessageBox(this, QStringLiteral("导出成功"), QString(), MB_OK);
    m_pController->ReFreshReport();
}

// Follows the same path as OnExport, except that the merge box plays no part: DoPrintChroms
// receives only the template and the list.
void IC_ChromBatchDlg::OnPrint()
{
    if (!ZrUserRight::IsCanOperate(MODULE_PRINT, RIGHT_EXECUTE) || !ReadyToPrint())
        return;
    std::vector<IC_Chromatogram*>& list = m_pController->GetChroms();
    const bool done = m_imagesOnly->isChecked()
                          ? ZrPrintPdf::DoPrintChromImages(m_pTemplate, list, m_cmbPerPage->currentText().toInt())
                          : ZrPrintPdf::DoPrintChroms(m_pTemplate, list);
    if (done)
        ZrMessageBox(this, QStringLiteral("打印任务发送成功"), QString(), MB_OK);
    m_pController->ReFreshReport();
}
