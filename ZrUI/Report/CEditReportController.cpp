/*
 * Builds a table's columns, look and menus on a grid it does not own, and turns the table into
 * clipboard text. SetReport links grid and controller; a refresh then clears the grid, calls
 * InitReport, restores the sort, calls FillReport and populates. CreateOneCol and InitConfigReport
 * turn descriptions into columns and ask IsCanEdit whether they may be edited. Appending a menu
 * entry stores its function by command id in one of four maps, and the matching DoRClick method
 * looks it up after the choice. Methods that need the grid test for it first.
 */
#include "ZrUI/Report/CEditReportController.h"

#include <QHeaderView>

#include "ZrUI/Dialog/ZrPopupMenu.h"
#include "ZrUI/Pane/CPaneWnd.h"
#include "ZrUI/Report/CEditRecord.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CXTPToolBar.h"
#include "ZrUI/Tool/ZrClipBoardTool.h"
#include "ZrUI/Report/CEditReportPane.h"

namespace {
constexpr DWORD kWrapEditStyle = ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;   // 0x1044
}

CEditReportController::CEditReportController() = default;

CEditReportController::CEditReportController(const CEditReportController& other)
{
    CopyFrom(other);
}

CEditReportController& CEditReportController::operator=(const CEditReportController& other)
{
    // Without this test a self-assignment would delete the descriptions it is about to copy.
    if (this != &other) {
        FreeConfigColumns();
        CopyFrom(other);
    }
    return *this;
}

CEditReportController::~CEditReportController()
{
    FreeConfigColumns();
    // The pane and the grid may outlive this controller.
    if (CEditReportPane* pane = m_pane.Get(); pane && pane->m_pController == this)
        pane->m_pController = nullptr;
    // A copy shares m_pReport while the grid still points to the first controller, so destroying
    // the copy must not unlink that one.
    if (m_pReport && m_pReport->GetController() == this)
        m_pReport->SetController(nullptr);
}

// Copies the grid pointer without calling SetReport, so the grid goes on reporting to the
// controller it had.
void CEditReportController::CopyFrom(const CEditReportController& other)
{
    m_pReport = other.m_pReport;
    m_rowMenuFuncs = other.m_rowMenuFuncs;
    m_rowMenuFuncs2 = other.m_rowMenuFuncs2;
    m_colMenuFuncs = other.m_colMenuFuncs;
    m_colMenuFuncs2 = other.m_colMenuFuncs2;
    m_bReadOnly = other.m_bReadOnly;
    m_bChanged = other.m_bChanged;
    m_bPaintOption = other.m_bPaintOption;
    // Only the pointers are copied; both controllers then refer to the same objects, and neither
    // destructor deletes them.
    m_extraItems = other.m_extraItems;
    m_configColumns.clear();
    for (CRecordItemInfo* info : other.m_configColumns)
        m_configColumns.push_back(info ? new CRecordItemInfo(*info) : nullptr);
    m_pToolBarWnd = other.m_pToolBarWnd;
}

void CEditReportController::FreeConfigColumns()
{
    for (CRecordItemInfo* info : m_configColumns)
        delete info;
    m_configColumns.clear();
}

void CEditReportController::SetReport(CEditReport* report)
{
    m_pReport = report;
    if (report)
        report->SetController(this);
}

// Sets the look and the edit right but adds no columns. ReFreshReport looks up the sort column
// right after this call, so an override has to add the columns before it returns.
bool CEditReportController::InitReport()
{
    if (!m_pReport)
        return false;
    m_pReport->setFocusPolicy(Qt::StrongFocus);
    CXTPReportPaintManager* pm = m_pReport->GetPaintManager();
    pm->SetColumnStyle(1);
    pm->m_bShadeSortColumn = m_bPaintOption;
    pm->SetTheme(4, true);
    pm->m_strNoItems.clear();
    pm->m_bHideSelection = false;
    // m_bReadOnly is read here, so a later change reaches the grid only when InitReport runs
    // again.
    m_pReport->AllowEdit(!m_bReadOnly);
    return true;
}

CXTPReportRecord* CEditReportController::AddOneEmptyRecord()
{
    return m_pReport ? m_pReport->AddOneEmptyRecord() : nullptr;
}

void CEditReportController::ReFreshReport()
{
    if (!m_pReport)
        return;
    // The user's sort outlives the rebuilt columns: by the column's item.
    CXTPReportColumn* sorted = m_pReport->GetSortColumn();
    // The item index is kept instead of the column: a sort on item 3 is found again even if its
    // column now stands at position 1. -1 stands for no sort.
    const int sortItem = sorted ? sorted->GetItemIndex() : -1;
    const bool ascending = m_pReport->header()->sortIndicatorOrder() == Qt::AscendingOrder;
    m_pReport->ResetContent();
    // Comes before Clear, so that the grid does not hold on to a sort column that has been
    // removed.
    m_pReport->SetSortColumn(nullptr, true);
    m_pReport->GetColumns()->Clear();
    // Unlike the sort, the grouping is not put back after the rebuild.
    m_pReport->SetGroupColumn(nullptr);
    InitReport();
    if (sortItem >= 0)
        m_pReport->SetSortColumn(m_pReport->GetColumns()->Find(sortItem), ascending);
    FillReport();
    m_pReport->Populate();
}

bool CEditReportController::IsDateIndex(int)
{
    return false;
}

bool CEditReportController::CreateToolBar(CXTPToolBar&, QWidget*)
{
    return true;
}

// Adds no entries itself and only answers whether a menu may open: the grid must be editable and
// the point must lie on a row. Appending entries is left to overrides.
bool CEditReportController::CreateRClickMenus(QMenu&, QPoint point)
{
    return m_pReport && m_pReport->IsAllowEdit() && m_pReport->HitTest(point) != nullptr;
}

bool CEditReportController::CreateColumnRClickMenus(QMenu&, CXTPReportColumn*)
{
    return false;
}

bool CEditReportController::DeleteItemData(CXTPReportRow*)
{
    return true;
}

// The table-wide read-only flag wins over the column's own flag; a null description answers false.
bool CEditReportController::IsCanEdit(const CRecordItemInfo* info)
{
    if (m_bReadOnly)
        return false;
    return info && info->m_bEditable;
}

void CEditReportController::Update2Data()
{
    if (!m_pReport)
        return;
    CXTPReportRecords* recs = m_pReport->GetRecords();
    for (int i = 0; i < recs->GetCount(); ++i) {
        // Records of other types, such as the plain ones CEditReport::AddOneEmptyRecord makes, are
        // skipped.
        if (auto* r = dynamic_cast<CEditRecord*>(recs->GetAt(i)))
            r->Update2Data();
    }
}

void CEditReportController::OnLButtonDblClk(UINT, QPoint) {}
void CEditReportController::OnReportSelChanged(int) {}
void CEditReportController::OnLButtonDown(UINT, QPoint) {}
void CEditReportController::OnReportCheckItem(NMHDR*) {}

int CEditReportController::OnConstraintSelecting(CXTPReportRow*, CXTPReportRecordItem*, CXTPReportColumn*,
                                                 CXTPReportRecordItemConstraint*)
{
    return 1;
}

void CEditReportController::OnItemValueChanged(NMHDR*, LRESULT*) {}
void CEditReportController::OnReportLButtonUp(NMHDR*, LRESULT*) {}
void CEditReportController::OnItemButtonClick(NMHDR*, LRESULT*) {}
void CEditReportController::OnReportMouseMove(NMHDR*, LRESULT*) {}
void CEditReportController::OnReportColumnRClick(NMHDR*, LRESULT*) {}
void CEditReportController::OnReportGetItemMetrics(NMHDR*, LRESULT*) {}
void CEditReportController::OnReportColumnWidthChanged(NMHDR*, LRESULT*) {}

CXTPReportColumn* CEditReportController::CreateOneCol(int itemIndex, const CRecordItemInfo& info)
{
    if (!m_pReport)
        return nullptr;
    auto* col = new CXTPReportColumn(itemIndex, info.m_strCaption, static_cast<int>(info.m_nWidth),
                                     info.m_bAutoSize, info.m_nIconId, info.m_bSortable, info.m_bVisible);
    m_pReport->AddColumn(col);
    // Typing is off and values are limited to the column's entries, so the user picks from the
    // button's list. No entries are added here.
    if (info.m_strKind == QStringLiteral("Combo")) {
        col->GetEditOptions()->m_bAllowEdit = false;
        col->GetEditOptions()->m_bConstraintEdit = true;
        col->GetEditOptions()->AddComboButton(true);
    }
    col->SetEditable(IsCanEdit(&info));
    if (info.m_bWordWrap) {
        col->SetAlignment(col->GetAlignment() | DT_WORDBREAK);
        col->GetEditOptions()->m_dwEditStyle = kWrapEditStyle;
        col->GetEditOptions()->m_bSelectTextOnEdit = true;
    } else {
        // Clears only the word-break bit, so the alignment's other bits stay.
        col->SetAlignment(col->GetAlignment() & ~DT_WORDBREAK);
    }
    m_pReport->UpdateColumnVisibility();
    return col;
}

bool CEditReportController::InitConfigReport(int firstItemIndex)
{
    if (!m_pReport)
        return false;
    bool anyWrap = false;
    int itemIndex = firstItemIndex;
    for (CRecordItemInfo* info : m_configColumns) {
        if (!info)
            continue;
        // The index moves on only for real entries: with firstItemIndex 2 and the list A, null, B,
        // A gets 2 and B gets 3.
        auto* col = new CXTPReportColumn(itemIndex++, info->m_strCaption, static_cast<int>(info->m_nWidth),
                                         true, -1, true, true);
        m_pReport->AddColumn(col);
        col->SetEditable(IsCanEdit(info));
        if (info->m_bWordWrap)
            col->SetAlignment(col->GetAlignment() | DT_WORDBREAK);
        else
            col->SetAlignment(col->GetAlignment() & ~DT_WORDBREAK);
        anyWrap = anyWrap || info->m_bWordWrap;
        // Unlike in CreateOneCol, the multi-line edit is set for each column here, wrapped or not.
        col->GetEditOptions()->m_dwEditStyle = kWrapEditStyle;
        col->GetEditOptions()->m_bSelectTextOnEdit = true;
        // A hidden group column still uses up an item index, so the columns after it keep their
        // numbers.
        if (info->m_strKind == QStringLiteral("Group"))
            col->SetVisible(false);
    }
    // One wrapped column is enough to let row heights vary for the whole table.
    m_pReport->GetPaintManager()->m_bFixedRowHeight = !anyWrap;
    m_pReport->UpdateColumnVisibility();
    m_pReport->AdjustScrollBars();
    return true;
}

// Leaves the choice list empty; the caller has to add the entries that GetCmbCurSel and
// GetCmbCurSelData search.
CXTPReportColumn* CEditReportController::CreateComboColumn(int itemIndex, const QString& caption, int width)
{
    if (!m_pReport)
        return nullptr;
    auto* col = new CXTPReportColumn(itemIndex, caption, width, true, -1, true, true);
    m_pReport->AddColumn(col);
    col->GetEditOptions()->m_bAllowEdit = false;
    col->GetEditOptions()->m_bConstraintEdit = true;
    col->GetEditOptions()->AddComboButton(true);
    return col;
}

bool CEditReportController::DeleteItem(CXTPReportRow* row)
{
    DeleteItemData(row);
    return true;
}

// Switches the toolbar and the records present now. Neither m_bReadOnly nor the columns change,
// and records added later do not get the setting.
void CEditReportController::AllowEdit(bool allow)
{
    auto* bar = qobject_cast<CXTPToolBar*>(m_pToolBarWnd);
    // A CXTPToolBar is left alone until it has been created; any other widget is switched at once.
    if (m_pToolBarWnd && (!bar || bar->IsCreated()))
        m_pToolBarWnd->setEnabled(allow);
    if (!m_pReport)
        return;
    CXTPReportRecords* recs = m_pReport->GetRecords();
    for (int i = 0; i < recs->GetCount(); ++i)
        recs->GetAt(i)->SetEditable(allow);
}

CXTPReportColumn* CEditReportController::GetColumn(int position)
{
    return m_pReport ? m_pReport->GetColumns()->GetAt(position) : nullptr;
}

// Finds the entry by the cell's caption text; position is the column's place in the list, not its
// item index. Answers -1 without a match.
int CEditReportController::GetCmbCurSel(CXTPReportRecordItem* item, int position)
{
    CXTPReportColumn* col = GetColumn(position);
    if (!col || !item)
        return -1;
    CXTPReportRecordItemConstraint* c = col->GetEditOptions()->FindConstraint(item->GetCaption(nullptr));
    return c ? c->GetIndex() : -1;
}

// 0 means no match but can also be an entry's real data; GetCmbCurSel, with its -1, tells the two
// apart.
int CEditReportController::GetCmbCurSelData(CXTPReportRecordItem* item, int position)
{
    CXTPReportColumn* col = GetColumn(position);
    if (!col || !item)
        return 0;
    CXTPReportRecordItemConstraint* c = col->GetEditOptions()->FindConstraint(item->GetCaption(nullptr));
    return c ? static_cast<int>(c->GetData()) : 0;
}

void CEditReportController::SetFocusRecord(CXTPReportRecord* record)
{
    if (!m_pReport || !record)
        return;
    // A record that has no row leaves the focus where it was.
    if (CXTPReportRow* row = m_pReport->GetRows()->Find(record))
        m_pReport->SetFocusedRow(row);
}

CXTPReportRecord* CEditReportController::GetFocusRecord()
{
    CXTPReportRow* row = m_pReport ? m_pReport->GetFocusedRow() : nullptr;
    return row ? row->GetRecord() : nullptr;
}

void CEditReportController::SetNoGridLine()
{
    if (!m_pReport)
        return;
    // The first argument picks the line direction, so both calls are needed to remove vertical and
    // horizontal lines.
    m_pReport->GetPaintManager()->SetGridStyle(true, xtpReportGridNoLines);
    m_pReport->GetPaintManager()->SetGridStyle(false, xtpReportGridNoLines);
}

// Adds up the header and the rows, not the records, so it depends on the last Populate. A header
// of 24 and three rows of 20 give 84.
int CEditReportController::GetHeight()
{
    if (!m_pReport)
        return 0;
    int h = m_pReport->GetHeaderHeight();
    CXTPReportRows* rows = m_pReport->GetRows();
    for (int i = 0; i < rows->GetCount(); ++i)
        h += m_pReport->GetRowHeight(rows->GetAt(i));
    return h;
}

namespace {
// An empty menu gives 1, so 0 is not handed out. Ids given by hand can clash: in a menu of two
// entries where one has id 3, the next automatic id is also 3.
UINT NextId(const QMenu& menu)
{
    return static_cast<UINT>(ZrMenu::GetItemCount(menu) + 1);
}
} // namespace

bool CEditReportController::AppendMenuItem(QMenu& menu, const QString& text, RowFunc func)
{
    return AppendMenuItem(menu, text, NextId(menu), std::move(func));
}

bool CEditReportController::AppendMenuItem(QMenu& menu, const QString& text, UINT id, RowFunc func)
{
    ZrMenu::Append(menu, id, text);
    // Entries stay in the map between menus; appending again under the same id replaces the
    // function, so a rebuilt menu runs its new ones.
    m_rowMenuFuncs[id] = std::move(func);
    return true;
}

bool CEditReportController::AppendMenuItemCheck(QMenu& menu, const QString& text, bool mark, RowFunc func)
{
    const UINT id = NextId(menu);
    ZrMenu::Append(menu, id, text);
    ZrMenu::CheckItem(menu, id, mark);
    m_rowMenuFuncs[id] = std::move(func);
    return true;
}

bool CEditReportController::AppendMenuItem2(QMenu& menu, const QString& text, bool mark, RowFunc2 func)
{
    const UINT id = NextId(menu);
    ZrMenu::Append(menu, id, text);
    ZrMenu::CheckItem(menu, id, mark);
    // Kept in a map of its own, so only DoRClickMenuFunc2 finds it.
    m_rowMenuFuncs2[id] = std::move(func);
    return true;
}

bool CEditReportController::AppendColumnMenuItem(QMenu& menu, const QString& text, ColFunc func)
{
    return AppendColumnMenuItem(menu, text, NextId(menu), std::move(func));
}

bool CEditReportController::AppendColumnMenuItem(QMenu& menu, const QString& text, UINT id, ColFunc func)
{
    ZrMenu::Append(menu, id, text);
    // Column ids have their own map, so id 1 of a row menu and id 1 of a column menu do not
    // collide.
    m_colMenuFuncs[id] = std::move(func);
    return true;
}

bool CEditReportController::AppendColumnMenuItemCheck(QMenu& menu, const QString& text, bool mark, ColFunc func)
{
    const UINT id = NextId(menu);
    ZrMenu::Append(menu, id, text);
    ZrMenu::CheckItem(menu, id, mark);
    m_colMenuFuncs[id] = std::move(func);
    return true;
}

bool CEditReportController::AppendColumnMenuItem2(QMenu& menu, const QString& text, bool mark, ColFunc2 func)
{
    return AppendColumnMenuItem2(menu, text, mark, NextId(menu), std::move(func));
}

bool CEditReportController::AppendColumnMenuItem2(QMenu& menu, const QString& text, bool mark, UINT id,
                                                  ColFunc2 func)
{
    ZrMenu::Append(menu, id, text);
    ZrMenu::CheckItem(menu, id, mark);
    m_colMenuFuncs2[id] = std::move(func);
    return true;
}

// Answers whether the id is known, not what the function answered; an id with an empty function
// also gives true. The row may be null and is passed on as it is.
bool CEditReportController::DoRClickMenuFunc(int command, CXTPReportRow* row)
{
    auto it = m_rowMenuFuncs.find(static_cast<UINT>(command));
    if (it == m_rowMenuFuncs.end())
        return false;
    if (it->second) {
        // Runs a copy, because the function may append under its own id or assign the controller,
        // which would destroy the stored one while it runs.
        RowFunc f = it->second;
        f(row);
    }
    return true;
}

bool CEditReportController::DoRClickMenuFunc2(int command, int number, CXTPReportRow* row)
{
    auto it = m_rowMenuFuncs2.find(static_cast<UINT>(command));
    if (it == m_rowMenuFuncs2.end())
        return false;
    if (it->second) {
        RowFunc2 f = it->second;
        f(number, row);
    }
    return true;
}

bool CEditReportController::DoRClickColMenuFunc(int command, CXTPReportColumn* column)
{
    auto it = m_colMenuFuncs.find(static_cast<UINT>(command));
    if (it == m_colMenuFuncs.end())
        return false;
    if (it->second) {
        ColFunc f = it->second;
        f(column);
    }
    return true;
}

bool CEditReportController::DoRClickColMenuFunc2(int command, int number, CXTPReportColumn* column)
{
    auto it = m_colMenuFuncs2.find(static_cast<UINT>(command));
    if (it == m_colMenuFuncs2.end())
        return false;
    if (it->second) {
        ColFunc2 f = it->second;
        f(number, column);
    }
    return true;
}

// Takes visible columns only: with A, a hidden B and C, the header is A, tab, C. Without a grid
// the text is empty.
QString CEditReportController::Get2ClipStr()
{
    if (!m_pReport)
        return QString();
    CXTPReportColumns* cols = m_pReport->GetColumns();
    QStringList header;
    for (int i = 0; i < cols->GetCount(); ++i) {
        if (cols->GetAt(i)->IsVisible())
            header << cols->GetAt(i)->GetCaption();
    }
    // The header line is written even when there are no records, and each line, the last too, ends
    // in CR LF.
    QString out = header.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
    CXTPReportRecords* recs = m_pReport->GetRecords();
    for (int r = 0; r < recs->GetCount(); ++r) {
        CXTPReportRecord* rec = recs->GetAt(r);
        QStringList line;
        for (int i = 0; i < rec->GetItemCount(); ++i) {
            CXTPReportColumn* col = cols->GetAt(i);
            if (col && col->IsVisible())
                line << rec->GetItem(i)->GetCaption(nullptr);
        }
        out += line.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
    }
    return out;
}

void CEditReportController::ToClipboard()
{
    ZrClipBoardTool tool(nullptr);
    tool.SetClipBoardData_String(Get2ClipStr());
}

// Copying is left to the override of OnCopy, as the base one copies nothing; the row is not used.
bool CEditReportController::RClickCopy(CXTPReportRow*)
{
    OnCopy();
    return true;
}
