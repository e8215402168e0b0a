/*
 * Builds the export grid, in which free-text columns of the user stand among the built-in ones.
 * InitReport lays out the columns and takes the checked compounds; FillReport then makes the rows
 * from them and the checked chromatograms. A user column is just a grid position, with its texts
 * kept in other lists under the same position, so inserting, deleting or moving one renumbers all
 * lists together and rebuilds the grid. Columns and cells count positions alike, which keeps each
 * text under its column.
 */
#include "ZrCDS/ProcessView/ZrSummaryExportReportController.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "ZrCDS/Calibration/ZrCompoundInfo.h"
#include "ZrCDS/ProcessView/ZrChromSummaryExportDlg.h"
#include "ZrCDS/ProcessView/ZrChromSummaryReportController.h"
#include "ZrCDS/ProcessView/ZrSummaryColumns.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/ZrPeakResult.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Report/CEditReport.h"

namespace {

constexpr int kMaxText = 50;

template <class T>
auto FindAt(std::vector<std::pair<int, T>>& texts, int position)
{
    return std::find_if(texts.begin(), texts.end(), [position](const auto& e) { return e.first == position; });
}

// The value texts of the visible entries for one compound in one
// chromatogram; "ND" throughout without a result.
std::vector<QString> ValueTexts(IC_Chromatogram* chrom, ZrCompoundInfo* compound,
                                const std::vector<CRecordItemInfo>& items, const std::string& headers)
{
    std::unique_ptr<ZrPeakResult> result = summarycols::PeakResult(chrom, compound->m_name);
    std::vector<QString> out;
    for (size_t k = 0; k < items.size(); ++k) {
        // Has to skip the same entries as InitReport and the caption loop in FillReport, or values
        // slide under the wrong columns. An entry beyond the end of headers counts as hidden; with
        // headers 101, entries 0 and 2 are given.
        if (k >= headers.size() || headers[k] != '1')
            continue;
        out.push_back(result ? QString::fromStdWString(result->GetValueText(items[k].m_strColName.toStdWString()))
                             : QStringLiteral("ND"));
    }
    return out;
}

}  // namespace

// The type itself marks a user column: CreateColumnRClickMenus tests for it before it offers
// rename, delete and move.
ZrSummaryExportColumn::ZrSummaryExportColumn(int position, const QString& caption)
    : CXTPReportColumn(position, caption, 40, true, -1, true, true)
{
}

ZrSummaryExportReportController::ZrSummaryExportReportController(ZrChromSummaryExportDlg* dlg)
    : m_pDlg(dlg)
{
    if (ZrChromSummaryReportController* summary = dlg->GetSummaryController()) {
        m_items = summary->GetColItemInfo(true);
        m_headers = summary->GetHeaders();
    }
    // Asks for a column name, preset with name; false after a cancel leaves name and the grid
    // alone. The inner dlg hides the constructor's parameter.
    m_askName = [](QString& name) {
        ZrColumnNameDlg dlg(name);
        if (dlg.DoModal() != IDOK)
            return false;
        name = dlg.m_strName;
        return true;
    };
}

bool ZrSummaryExportReportController::Merged() const
{
    return m_pDlg->GetCheckSummary();
}

int ZrSummaryExportReportController::VisibleCount() const
{
    return int(std::count(m_headers.begin(), m_headers.end(), '1'));
}

// Visits the position of every entry in all five lists by reference. Renumbering has to go through
// here, since a list left out would keep its texts at the old position.
template <class F>
void ZrSummaryExportReportController::ForEachPosition(F f)
{
    for (auto& e : m_userColumns)
        f(e.first);
    for (auto& e : m_subHeaderTexts)
        f(e.first);
    for (auto& e : m_chromTexts)
        f(e.first);
    for (auto& e : m_compoundTexts)
        f(e.first);
    for (auto& e : m_chromCompoundTexts)
        f(e.first);
}

// Places the user columns whose turn has come at count and advances count past them. m_userColumns
// must be in ascending order, because the loop stops at the first column further right. Entries
// below count are already placed.
void ZrSummaryExportReportController::AddUserColumns(int& count, bool last)
{
    for (auto& column : m_userColumns) {
        if (column.first < count)
            continue;
        if (column.first > count) {
            if (!last)
                return;
            // Beyond the built-in columns: it closes up behind them.
            const int old = column.first, now = count;
            // With count at 8 and a column stored at 12, each list's entry at 12 is renumbered to
            // 8, so FillReport finds the texts where the column now stands.
            ForEachPosition([old, now](int& p) {
                if (p == old)
                    p = now;
            });
        }
        auto* col = new ZrSummaryExportColumn(count, column.second);
        m_pReport->AddColumn(col);
        col->SetEditable(true);
        col->SetAllowDrag(false);
        ++count;
    }
}

// User columns due at this position go in first, and the built-in one takes the next free place:
// with a user column at 1, the second built-in column lands at 2.
void ZrSummaryExportReportController::AddBuiltInColumn(int& count, const QString& caption, int width)
{
    AddUserColumns(count, false);
    auto* col = new CXTPReportColumn(count, caption, width, true, -1, true, true);
    m_pReport->AddColumn(col);
    col->SetEditable(false);
    col->SetAllowDrag(false);
    ++count;
}

bool ZrSummaryExportReportController::InitReport()
{
    CEditReportController::InitReport();
    if (m_pReport == nullptr)
        return false;
    // FillReport uses this same list, so rows and columns agree on the compounds even if the ticks
    // change in between.
    m_compounds = m_pDlg->GetCompoundController() != nullptr
                      ? m_pDlg->GetCompoundController()->GetCheckedCompounds()
                      : std::vector<ZrCompoundInfo*>();
    const int n = VisibleCount();
    int count = 0;
    AddBuiltInColumn(count, QStringLiteral("序号"), 20);
    AddBuiltInColumn(count, QStringLiteral("谱图名称"), 40);
    if (Merged()) {
        // Two lead columns plus one block per compound: 3 compounds with 4 visible entries make 2
        // + 3 * 4 = 14 built-in columns.
        for (ZrCompoundInfo* compound : m_compounds)
            for (int i = 0; i < n; ++i)
                AddBuiltInColumn(count, QString::fromStdString(compound->m_name), 40);
    } else {
        for (size_t k = 0; k < m_items.size(); ++k)
            if (k < m_headers.size() && m_headers[k] == '1')
                AddBuiltInColumn(count, m_items[k].m_strCaption, 40);
    }
    AddUserColumns(count, true);
    m_pReport->UpdateColumnVisibility();
    return true;
}

// Finds where the text of one user cell is kept, by layout and row type. Merged: chromatogram rows
// use m_chromTexts, the caption row m_subHeaderTexts. Otherwise: chromatogram rows use
// m_chromCompoundTexts by chromatogram and compound, compound rows m_compoundTexts. When found is
// false the reference is to a shared dummy, which must not be written.
QString& ZrSummaryExportReportController::UserTextRef(CXTPReportRecord* row, int p, bool& found)
{
    static QString none;
    found = false;
    auto* chromRow = dynamic_cast<CChromSummaryRecord*>(row);
    if (Merged()) {
        if (chromRow != nullptr) {
            auto it = FindAt(m_chromTexts, p);
            if (it == m_chromTexts.end())
                return none;
            found = true;
            // operator[] makes an empty text for a chromatogram seen for the first time, so its
            // row still gets a cell.
            return it->second[chromRow->m_pChrom];
        }
        auto it = FindAt(m_subHeaderTexts, p);
        if (it == m_subHeaderTexts.end())
            return none;
        found = true;
        return it->second;
    }
    if (chromRow != nullptr) {
        auto it = FindAt(m_chromCompoundTexts, p);
        if (it == m_chromCompoundTexts.end())
            return none;
        found = true;
        return it->second[chromRow->m_pChrom][chromRow->m_pCompound];
    }
    auto* compoundRow = dynamic_cast<CCompoundSummaryRecord*>(row);
    auto it = FindAt(m_compoundTexts, p);
    if (compoundRow == nullptr || it == m_compoundTexts.end())
        return none;
    found = true;
    return it->second[compoundRow->m_pCompound];
}

bool ZrSummaryExportReportController::UserText(CXTPReportRecord* row, int p, QString& text)
{
    bool found = false;
    QString& stored = UserTextRef(row, p, found);
    if (found)
        text = stored;
    return found;
}

// Appends the free-text cells that stand at p and directly after it, up to the first position
// without an entry. p has to equal the number of cells already in row, or the texts land under
// other columns.
void ZrSummaryExportReportController::AddUserCells(CXTPReportRecord* row, int& p)
{
    QString text;
    while (UserText(row, p, text)) {
        auto* cell = new CRecordItemWithString(text);
        cell->SetMaxLen(kMaxText);
        row->AddItem(cell);
        ++p;
    }
}

void ZrSummaryExportReportController::AddCell(CXTPReportRecord* row, int& p, CXTPReportRecordItem* item)
{
    AddUserCells(row, p);
    item->SetEditable(false);
    row->AddItem(item);
    ++p;
}

bool ZrSummaryExportReportController::FillReport()
{
    if (m_pReport == nullptr)
        return false;
    const std::vector<IC_Chromatogram*> chroms = m_pDlg->GetChromController() != nullptr
                                                     ? m_pDlg->GetChromController()->GetCheckedChroms()
                                                     : std::vector<IC_Chromatogram*>();
    auto text = [](const QString& t) { return new CXTPReportRecordItemText(t); };
    // p starts at 0 in each row. The closing AddUserCells covers user columns behind the last
    // built-in cell, which no further AddCell would reach.
    auto addRow = [&](CXTPReportRecord* row, const std::vector<QString>& cells) {
        int p = 0;
        for (const QString& cell : cells)
            AddCell(row, p, text(cell));
        AddUserCells(row, p);
        m_pReport->AddRecord(row);
    };
    std::vector<QString> captions;
    for (size_t k = 0; k < m_items.size(); ++k)
        if (k < m_headers.size() && m_headers[k] == '1')
            captions.push_back(m_items[k].m_strCaption);
    if (Merged()) {
        std::vector<QString> cells{QString(), QString()};
        for (size_t c = 0; c < m_compounds.size(); ++c)
            cells.insert(cells.end(), captions.begin(), captions.end());
        addRow(new CXTPReportRecord, cells);
        int number = 1;
        for (IC_Chromatogram* chrom : chroms) {
            auto* row = new CChromSummaryRecord(chrom, nullptr);
            row->SetReportController(this);
            cells = {QString::number(number++), QString::fromStdString(chrom->m_name)};
            for (ZrCompoundInfo* compound : m_compounds) {
                const std::vector<QString> values = ValueTexts(chrom, compound, m_items, m_headers);
                cells.insert(cells.end(), values.begin(), values.end());
            }
            addRow(row, cells);
        }
        return true;
    }
    // One heading row per compound, then one row per chromatogram, numbered from 1 again: 2
    // compounds and 3 chromatograms give 2 * (1 + 3) = 8 rows.
    for (ZrCompoundInfo* compound : m_compounds) {
        auto* head = new CCompoundSummaryRecord(compound);
        head->SetReportController(this);
        std::vector<QString> cells{QString(), QString()};
        cells.insert(cells.end(), captions.size(), QString::fromStdString(compound->m_name));
        addRow(head, cells);
        int number = 1;
        for (IC_Chromatogram* chrom : chroms) {
            auto* row = new CChromSummaryRecord(chrom, compound);
            row->SetReportController(this);
            cells = {QString::number(number++), QString::fromStdString(chrom->m_name)};
            const std::vector<QString> values = ValueTexts(chrom, compound, m_items, m_headers);
            cells.insert(cells.end(), values.begin(), values.end());
            addRow(row, cells);
        }
    }
    return true;
}

void ZrSummaryExportReportController::OnItemValueChanged(NMHDR* notify, LRESULT*)
{
    auto* nm = reinterpret_cast<XTP_NM_REPORTRECORDITEM*>(notify);
    if (nm == nullptr || nm->pItem == nullptr || nm->pItem->GetRecord() == nullptr)
        return;
    bool found = false;
    // The item's index in its row serves as the user column's position. Built-in cells have no
    // entry there, so found stays false and nothing is stored.
    QString& stored = UserTextRef(nm->pItem->GetRecord(), nm->pItem->GetIndex(), found);
    if (found)
        stored = nm->pItem->GetCaption(nm->pColumn);
}

bool ZrSummaryExportReportController::CreateColumnRClickMenus(QMenu& menu, CXTPReportColumn* column)
{
    if (column == nullptr)
        return false;
    const int p = column->GetIndex();
    AppendColumnMenuItem(menu, QStringLiteral("添加列"), ID_ADD, [this](CXTPReportColumn*) {
        QString name;
        if (m_askName(name))
            AddColumn(name);
        return true;
    });
    AppendColumnMenuItem(menu, QStringLiteral("插入列"), ID_INSERT, [this, p](CXTPReportColumn*) {
        QString name;
        if (m_askName(name))
            InsertColumn(p, name);
        return true;
    });
    if (dynamic_cast<ZrSummaryExportColumn*>(column) == nullptr)
        return true;
    AppendColumnMenuItem(menu, QStringLiteral("修改列"), ID_RENAME, [this](CXTPReportColumn* c) {
        QString name = c->GetCaption();
        if (m_askName(name))
            RenameColumn(c, name);
        return true;
    });
    AppendColumnMenuItem(menu, QStringLiteral("删除列"), ID_DELETE, [this, p](CXTPReportColumn*) {
        DeleteColumn(p);
        return true;
    });
    const int last = m_pReport->GetColumns()->GetCount() - 1;
    if (p != last)
        AppendColumnMenuItem(menu, QStringLiteral("右移列"), ID_RIGHT, [this, p](CXTPReportColumn*) {
            MoveColumn(p, 1);
            return true;
        });
    if (p != 0)
        AppendColumnMenuItem(menu, QStringLiteral("左移列"), ID_LEFT, [this, p](CXTPReportColumn*) {
            MoveColumn(p, -1);
            return true;
        });
    return true;
}

// Only the lists of the current layout get entries, the ones UserTextRef reads there. An entry
// must exist even while empty, because its presence is what makes AddUserCells put out a cell.
void ZrSummaryExportReportController::AppendTextEntries(int position)
{
    if (Merged()) {
        m_subHeaderTexts.emplace_back(position, QString());
        m_chromTexts.emplace_back(position, std::map<IC_Chromatogram*, QString>());
    } else {
        m_compoundTexts.emplace_back(position, std::map<ZrCompoundInfo*, QString>());
        m_chromCompoundTexts.emplace_back(position,
                                          std::map<IC_Chromatogram*, std::map<ZrCompoundInfo*, QString>>());
    }
}

// All five lists go together; a text entry left behind would still add cells without a column.
void ZrSummaryExportReportController::ClearUserColumns()
{
    m_userColumns.clear();
    m_subHeaderTexts.clear();
    m_chromTexts.clear();
    m_compoundTexts.clear();
    m_chromCompoundTexts.clear();
}

void ZrSummaryExportReportController::AddColumn(const QString& name)
{
    // The column count is the first free position, so the new column goes to the far right and
    // m_userColumns stays sorted.
    const int position = m_pReport != nullptr ? m_pReport->GetColumns()->GetCount() : 0;
    m_userColumns.emplace_back(position, name.left(kMaxText));
    AppendTextEntries(position);
    ReFreshReport();
}

void ZrSummaryExportReportController::InsertColumn(int position, const QString& name)
{
    // Makes room before the new entries are added; afterwards they would be shifted as well.
    // Inserting at 2 turns user columns at 2 and 5 into 3 and 6. Built-in columns are not stored
    // and step aside in the next build.
    ForEachPosition([position](int& p) {
        if (p >= position)
            ++p;
    });
    AppendTextEntries(position);
    m_userColumns.emplace_back(position, name.left(kMaxText));
    // The new column was appended last, but AddUserColumns needs ascending positions.
    std::stable_sort(m_userColumns.begin(), m_userColumns.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    ReFreshReport();
}

void ZrSummaryExportReportController::RenameColumn(CXTPReportColumn* column, const QString& name)
{
    auto it = FindAt(m_userColumns, column->GetIndex());
    if (it == m_userColumns.end())
        return;
    it->second = name.left(kMaxText);
    column->SetCaption(it->second);
    ReFreshReport();
}

void ZrSummaryExportReportController::DeleteColumn(int position)
{
    auto drop = [position](auto& texts) {
        texts.erase(std::remove_if(texts.begin(), texts.end(), [position](const auto& e) { return e.first == position; }),
                    texts.end());
    };
    drop(m_userColumns);
    drop(m_subHeaderTexts);
    drop(m_chromTexts);
    drop(m_compoundTexts);
    drop(m_chromCompoundTexts);
    // Closes the gap once the entries are gone: deleting 2 moves a column at 5 to 4. Done earlier,
    // a column at 3 would become 2 and be dropped as well.
    ForEachPosition([position](int& p) {
        if (p > position)
            --p;
    });
    ReFreshReport();
}

void ZrSummaryExportReportController::MoveColumn(int position, int step)
{
    const int target = position + step;
    const int columns = m_pReport != nullptr ? m_pReport->GetColumns()->GetCount() : 0;
    if (target < 0 || target >= columns || FindAt(m_userColumns, position) == m_userColumns.end())
        return;
    // The free-text column and its texts change places with whatever free-text
    // column stands at the target; a built-in column takes the other side by
    // itself at the next build.
    ForEachPosition([position, target](int& p) {
        // Both cases are handled in one pass, so a swapped position is not swapped back: 3 and 4
        // become 4 and 3.
        if (p == position)
            p = target;
        else if (p == target)
            p = position;
    });
    std::stable_sort(m_userColumns.begin(), m_userColumns.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    ReFreshReport();
}

ZrColumnNameDlg::ZrColumnNameDlg(QString name) : ZrDialog(118), m_strName(std::move(name))
{
    setWindowTitle(QStringLiteral("列名"));
    resize(DluSize(155, 71));
    Place(new QLabel(QStringLiteral("列名："), this), -1, QRect(14, 17, 30, 8));
    m_pEdit = new QLineEdit(this);
    Place(m_pEdit, 1092, QRect(46, 14, 95, 14));
    connect(AddButton(IDOK, QStringLiteral("确定"), QRect(91, 45, 50, 14), true), &QPushButton::clicked, this,
            [this] { OnOK(); });
}

BOOL ZrColumnNameDlg::OnInitDialog()
{
    // The limit goes first, so that a longer preset name is cut to 50 characters too.
    m_pEdit->setMaxLength(kMaxText);
    m_pEdit->setText(m_strName);
    return TRUE;
}

void ZrColumnNameDlg::OnOK()
{
    m_strName = m_pEdit->text();
    EndDialog(IDOK);
}
