/*
 * Edits the concentrations of several compounds in one grid, with a row per compound and a column
 * per level. FillReport copies the values into the cells, where they can be typed or pasted from a
 * spreadsheet. The compounds themselves change only when GetConc copies the cells back, which OnOK
 * does before closing. Rows and compounds are matched by position, so their order must stay the
 * same between filling and reading back.
 */
#include "ZrCDS/Calibration/ui/IC_CalibrateEditConcDlg.h"

#include <QApplication>
#include <QClipboard>
#include <QListWidget>
#include <QPushButton>
#include <QMimeData>
#include <QRegularExpression>
#include <QResizeEvent>
#include <utility>
#include <vector>

#include "ZrCDS/Calibration/ZrCompoundInfo.h"
#include "ZrCDS/Calibration/ui/CalibrateUiTool.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Report/CEditReport.h"

using calibui::Q;

namespace {

// The template's size and its grid, in dialog units.
constexpr QSize kConcDlgTemplate(500, 220);
// Ends at y = 187, above the button at y = 198.
constexpr QRect kConcDlgGrid(7, 7, 486, 180);

}  // namespace

ZrCalibrateEditConcController::~ZrCalibrateEditConcController() = default;

bool ZrCalibrateEditConcController::InitReport()
{
    CEditReportController::InitReport();
    // Column 0 holds the compound's name, so level n sits in column n. Paste and GetConc both
    // count on this.
    CXTPReportColumn* name = m_pReport->AddColumn(new CXTPReportColumn(0, QString(), 80));
    name->SetAllowDrag(false);
    name->SetEditable(false);
    // The number of columns is fixed, while FillReport gives each row only as many level cells as
    // its compound has levels.
    for (int level = 1; level <= kShownLevels; ++level)
        m_pReport->AddColumn(new CXTPReportColumn(level, QStringLiteral("等级%1").arg(level), 80));
    return true;
}

bool ZrCalibrateEditConcController::FillReport()
{
    const QString format = calibui::ColumnFormat(5);
    for (ZrCompoundInfo* c : m_compounds) {
        auto* rec = new CXTPReportRecord;
        auto* name = new CXTPReportRecordItemText(Q(c->m_name));
        name->SetEditable(false);
        rec->AddItem(name);
        const int levels = c->GetQuantitativeInfo().CarlibrateCount;
        for (int j = 1; j <= levels; ++j) {
            // Levels without a stored value start at 0: with 5 levels and 3 entries in Concents,
            // cells 4 and 5 show 0. Levels count from 1 and Concents from 0, hence j - 1.
            const double v = j <= static_cast<int>(c->Concents.size()) ? c->Concents[j - 1] : 0.0;
            rec->AddItem(calibui::ConcItem(v, format));
        }
        m_pReport->AddRecord(rec);
    }
    return true;
}

bool ZrCalibrateEditConcController::CreateRClickMenus(QMenu& menu, QPoint point)
{
    // Offers the menu only over a spot that the grid's hit test recognises.
    if (!m_pReport || !m_pReport->HitTest(point))
        return false;
    AppendMenuItem(menu, QStringLiteral("从excel粘贴"), [this](CXTPReportRow*) { return PasteFromClipboard(); });
    return true;
}

bool ZrCalibrateEditConcController::PasteFromClipboard()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return false;
    Paste(data->text());
    return true;
}

void ZrCalibrateEditConcController::Paste(const QString& text)
{
    if (text.isEmpty())
        return;
    // Takes line ends with or without a carriage return. The text "1, tab, 2, line break, 3" gives
    // 1 and 2 to levels 1 and 2 of the first row, and 3 to level 1 of the second.
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r?\n")));
    // A final line break ends the last line; it does not start another.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    // Every field is judged as a typed one first: one refused, none is taken.
    std::vector<std::pair<CXTPReportRecordItemNumber*, QString>> taken;
    CXTPReportRecords* rows = m_pReport->GetRecords();
    // Filling starts at the first row, whichever row was clicked; lines beyond the last row are
    // dropped.
    for (int r = 0; r < lines.size() && r < rows->GetCount(); ++r) {
        CXTPReportRecord* row = rows->GetAt(r);
        const QStringList fields = lines[r].split(QLatin1Char('\t'));
        for (int c = 0; c < fields.size(); ++c) {
            // Field 0 belongs to level 1, so c + 1 steps over the name. Where no number cell
            // follows, the rest of the line is ignored.
            auto* cell = dynamic_cast<CXTPReportRecordItemNumber*>(row->GetItem(c + 1));
            if (!cell)
                break;
            // Blanks around a number are dropped before the check. A field left empty skips the
            // check, as it stands for 0.
            const QString field = fields[c].trimmed();
            const QString refusal =
                field.isEmpty() ? QString() : cell->RefuseEditText(m_pReport->GetColumns()->Find(c + 1), field);
            if (!refusal.isEmpty()) {
                ZrMessageBox(m_pReport, refusal);
                return;
            }
            taken.emplace_back(cell, field);
        }
    }
    // Reached only if no field was refused, so the grid never ends up half pasted.
    for (const auto& [cell, field] : taken) {
        if (field.isEmpty())
            cell->SetValue(0.0);   // an empty field gives 0
        else
            cell->OnEditChanged(nullptr, field);
    }
    m_pReport->RedrawControl();
}

void ZrCalibrateEditConcController::GetConc()
{
    CXTPReportRecords* rows = m_pReport ? m_pReport->GetRecords() : nullptr;
    // Row i belongs to compound i, the order in which FillReport added them. The loop stops at the
    // shorter of the two.
    for (int i = 0; rows && i < rows->GetCount() && i < static_cast<int>(m_compounds.size()); ++i) {
        ZrCompoundInfo* c = m_compounds[i];
        const int levels = c->GetQuantitativeInfo().CarlibrateCount;
        // Bounded by both the level count and the size of Concents, so writing stays inside the
        // vector and never resizes it.
        for (int j = 1; j <= levels && j <= static_cast<int>(c->Concents.size()); ++j) {
            if (auto* cell = dynamic_cast<CXTPReportRecordItemNumber*>(rows->GetAt(i)->GetItem(j)))
                c->Concents[j - 1] = cell->GetValue();
        }
    }
}

IC_CalibrateEditConcDlg::IC_CalibrateEditConcDlg() : ZrDialog(5017)
{
    setWindowTitle(QStringLiteral("编辑浓度"));
    resize(DluSize(kConcDlgTemplate.width(), kConcDlgTemplate.height()));
    auto* place = new QListWidget(this);
    Place(place, 1059, kConcDlgGrid);
    place->hide();
    m_btnOk = AddButton(1, QStringLiteral("确定"), QRect(443, 198, 50, 14), true);
    connect(m_btnOk, &QPushButton::clicked, this, [this] { OnOK(); });
}

IC_CalibrateEditConcDlg::~IC_CalibrateEditConcDlg()
{
    delete m_pController;
}

BOOL IC_CalibrateEditConcDlg::OnInitDialog()
{
    // The rows are built from the compounds given here, so the dialog's list must be set before it
    // opens.
    m_pController = new ZrCalibrateEditConcController(m_compounds);
    m_pane.SetController(m_pController);
    m_pane.CreatePaneWnd(GetDlgItem(1059)->geometry(), this);
    Layout();
    return TRUE;
}

void IC_CalibrateEditConcDlg::resizeEvent(QResizeEvent* e)
{
    ZrDialog::resizeEvent(e);
    Layout();
}

void IC_CalibrateEditConcDlg::Layout()
{
    // Maximized or resized, the grid grows or shrinks with the window and
    // 确定 stays under it.
    GrowWithWindow(&m_pane, kConcDlgGrid, kConcDlgTemplate, {m_btnOk}, m_okShift);
}

void IC_CalibrateEditConcDlg::GetConc(std::vector<ZrCompoundInfo*>& compounds)
{
    if (m_pController) {
        // The caller's list replaces the controller's, so it must name the compounds in the order
        // of the rows.
        m_pController->m_compounds = compounds;
        m_pController->GetConc();
    }
    // Empties the caller's list in any case, even without a controller. Only the pointers are
    // dropped; the new concentrations are in the compounds.
    compounds.clear();
}

void IC_CalibrateEditConcDlg::OnOK()
{
    // Must come before closing. It also leaves m_compounds empty, so the list has to be set again
    // before another use.
    GetConc(m_compounds);
    EndDialog(IDOK);
}
