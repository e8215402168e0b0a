/*
 * Runs a dialog with a chromatogram list on the left and a template's settings on the right, and
 * hands both to ZrPrintPdf for printing or PDF export. The list controller works on its own copy
 * of the chromatogram pointers, so adding and deleting rows leaves the caller's vector alone. The
 * constructor places the controls and two placeholder widgets; OnInitDialog then creates the tabs,
 * puts the real panes in those places and fills the template box. The template picked there is
 * used for every row, whatever template a chromatogram itself names.
 */
#include "ZrCDS/Report/ui/ZrPrintBatchDlg.h"

#include "ZrCDS/Report/ZrPrintPdf.h"
#include "ZrCDS/Report/ZrPrintTemplate.h"
#include "ZrCDS/Report/ZrPrintTemplateMgr.h"
#include "ZrCDS/Report/ui/ZrPrintTemplateTabController.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CXTPToolBar.h"
#include "ZrUser/ZrUser/ZrUserRight.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

namespace {

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

void AddColumn(CEditReport* grid, int index, const QString& caption, int width)
{
    CXTPReportColumn* col = grid->AddColumn(new CXTPReportColumn(index, caption, width));
    col->SetAllowDrag(false);
    col->SetEditable(false);
}

}  // namespace

// The function starts out empty and is shared by all dialogs. CreateToolBar tests it while
// building the bar, so it must be installed before that for the add button to be enabled.
ZrSelChromPrintReportController::Chooser& ZrSelChromPrintReportController::ChooseChroms()
{
    static Chooser chooser;
    return chooser;
}

bool ZrSelChromPrintReportController::InitReport()
{
    CEditReportController::InitReport();
    AddColumn(m_pReport, 0, QStringLiteral("谱图名称"), 80);
    AddColumn(m_pReport, 1, QStringLiteral("打印模板"), 80);
    return true;
}

bool ZrSelChromPrintReportController::FillReport()
{
    for (IC_Chromatogram* c : m_chroms) {
        // A GUID that matches no listed template yields the built-in one, so the row then shows
        // "default".
        ZrPrintTemplate* t = ZrPrintTemplateMgr::GetInstance().GetPrintTemplate(c->GetPrintTemplateGuid());
        auto* rec = new ZrSelChromPrintRecord(c);
        rec->SetReportController(this);
        rec->AddItem(new CXTPReportRecordItemText(Q(c->m_name)))->SetEditable(false);
        rec->AddItem(new CXTPReportRecordItemText(t != nullptr ? Q(t->m_name) : QStringLiteral("无")))
            ->SetEditable(false);
        m_pReport->AddRecord(rec);
    }
    return true;
}

bool ZrSelChromPrintReportController::CreateToolBar(CXTPToolBar& bar, QWidget* parent)
{
    bar.CreateToolBar(0, parent);
    auto* add = new CXTPToolBar_CustumButton;
    bar.AddButton(add, ID_ADD, QStringLiteral("增加谱图"), true);
    add->SetClickCallBack([this] { OnAdd(); });
    add->SetEnabled(!m_bReadOnly && static_cast<bool>(ChooseChroms()));
    auto* del = new CXTPToolBar_CustumButton;
    bar.AddButton(del, ID_DEL, QStringLiteral("删除谱图"), true);
    del->SetClickCallBack([this] { OnDelete(); });
    del->SetEnabled(!m_bReadOnly);
    return true;
}

void ZrSelChromPrintReportController::OnAdd()
{
    std::vector<IC_Chromatogram*> chosen;
    if (!ChooseChroms() || !ChooseChroms()(m_chroms, chosen))
        return;
    // Checking against the growing list also drops repeats within the choice itself: with A and B
    // shown and B, C, C chosen, the list ends as A, B, C.
    for (IC_Chromatogram* c : chosen)
        if (c != nullptr && std::find(m_chroms.begin(), m_chroms.end(), c) == m_chroms.end())
            m_chroms.push_back(c);
    ReFreshReport();
}

void ZrSelChromPrintReportController::OnDelete()
{
    auto* rec = dynamic_cast<ZrSelChromPrintRecord*>(GetFocusRecord());
    if (rec == nullptr) {
        ZrMessageBox(nullptr, QStringLiteral("请选择一个谱图"), QString(), MB_OK);
        return;
    }
    // The lookup reads the chromatogram pointer from the record, so it runs before the row is
    // removed. Only the pointer leaves the list; the chromatogram itself is not deleted.
    auto it = std::find(m_chroms.begin(), m_chroms.end(), rec->m_pChrom);
    if (it != m_chroms.end())
        m_chroms.erase(it);
    m_pReport->GetRecords()->RemoveRecord(rec);
    m_pReport->Populate();
}

ZrPrintBatchDlg::ZrPrintBatchDlg(const std::vector<IC_Chromatogram*>& list, QWidget* parent)
    : ZrDialog(15218, parent), m_list(new ZrSelChromPrintReportController(list))
{
    setWindowTitle(QStringLiteral("批处理打印"));
    resize(DluSize(520, 300));
    // This widget and tabPlace below only mark a place: OnInitDialog takes their geometry for the
    // panes and then hides them.
    auto* listPlace = new QListWidget(this);
    Place(listPlace, 1059, QRect(4, 4, 200, 292));
    QPushButton* print = AddButton(1124, QStringLiteral("打印"), QRect(212, 4, 50, 14));
    Place(new QLabel(QStringLiteral("打印模板："), this), -1, QRect(270, 6, 40, 10));
    m_combo = new QComboBox(this);
    Place(m_combo, 1125, QRect(312, 4, 110, 14));
    QPushButton* pdf = AddButton(1126, QStringLiteral("导出pdf"), QRect(428, 4, 50, 14));
    m_merge = new QCheckBox(QStringLiteral("合并"), this);
    Place(m_merge, 1109, QRect(482, 6, 36, 10));
    auto* tabPlace = new QListWidget(this);
    Place(tabPlace, 1111, QRect(212, 24, 304, 272));
    connect(print, &QPushButton::clicked, this, [this] { OnPrint(); });
    connect(pdf, &QPushButton::clicked, this, [this] { OnExport(); });
    connect(m_combo, &QComboBox::currentIndexChanged, this, [this](int i) { OnSelChange(i); });
}

ZrPrintBatchDlg::~ZrPrintBatchDlg()
{
    // The panes are members and outlive this body, so they let go of the controllers before these
    // are deleted. m_tabs is still null if OnInitDialog never ran, which delete accepts.
    m_tabPane.SetController(nullptr);
    m_listPane.SetController(nullptr);
    delete m_tabs;
    delete m_list;
}

BOOL ZrPrintBatchDlg::OnInitDialog()
{
    auto& templates = ZrPrintTemplateMgr::GetInstance().GetPrintTemplates();
    // The first template is merely displayed; m_chosen stays null, so Ready refuses to print until
    // the user picks one.
    m_tabs = new ZrPrintTemplateTabController(templates.empty() ? nullptr : templates.front(),
                                              OPEN_VIEW);
    QWidget* tabPlace = GetDlgItem(1111);
    m_tabPane.SetController(m_tabs);
    m_tabPane.CreatePaneWnd(tabPlace->geometry(), this);
    m_tabs->SetCurSel(0);
    tabPlace->hide();
    QWidget* listPlace = GetDlgItem(1059);
    m_listPane.SetController(m_list);
    m_listPane.CreatePaneWnd(listPlace->geometry(), this);
    listPlace->hide();
    {
        // Adding to an empty combo box makes its first item current. Signals stay blocked until
        // the index is back at -1, or OnSelChange would take the first template as the user's
        // choice.
        const QSignalBlocker quiet(m_combo);
        // The items carry bare pointers to the manager's templates, so those must not be deleted
        // while the dialog is open.
        for (ZrPrintTemplate* t : templates)
            m_combo->addItem(Q(t->m_name), QVariant::fromValue(static_cast<void*>(t)));
        m_combo->setCurrentIndex(-1);
    }
    // Printing and exporting reports need the print right.
    const bool canPrint = ZrUserRight::IsCanOperate(MODULE_PRINT, RIGHT_EXECUTE);
    GetDlgItem(1124)->setEnabled(canPrint);
    GetDlgItem(1126)->setEnabled(canPrint);
    return TRUE;
}

void ZrPrintBatchDlg::OnSelChange(int index)
{
    if (index < 0)
        return;
    auto* t = static_cast<ZrPrintTemplate*>(m_combo->itemData(index).value<void*>());
    if (t == nullptr)
        return;
    m_chosen = t;
    if (m_tabs != nullptr)
        m_tabs->UpdateObject(t);
}

bool ZrPrintBatchDlg::Ready()
{
    if (m_chosen == nullptr) {
        ZrMessageBox(this, QStringLiteral("请选择一个打印模板。"), QString(), MB_OK);
        return false;
    }
    if (m_list->GetChroms().empty()) {
        ZrMessageBox(this, QStringLiteral("至少添加一个谱图"), QString(), MB_OK);
        return false;
    }
    return true;
}

void ZrPrintBatchDlg::OnPrint()
{
    if (Ready() && ZrPrintPdf::DoPrintChroms(m_chosen, m_list->GetChroms()))
        ZrMessageBox(this, QStringLiteral("打印任务发送成功"), QString(), MB_OK);
}

void ZrPrintBatchDlg::OnExport()
{
    // A false result needs no message here: DoPrintPdfChroms has already told the user the reason,
    // or the user cancelled the save dialog.
    if (Ready() && ZrPrintPdf::DoPrintPdfChroms(m_chosen, m_list->GetChroms(), m_merge->isChecked()))
        ZrMessageBox(this, QStringLiteral("导出成功"), QString(), MB_OK);
}
