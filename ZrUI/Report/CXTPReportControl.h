#pragma once
// The report grid: columns, records and the rows Populate builds from
// them, shown by a tree view over a model of the rows. Edits, checks,
// clicks and header events are told to the parent window as WM_NOTIFY.
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QTreeView>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ZrTool/platform/ZrWinTypes.h"
#include "ZrUI/Report/CXTPReportColumn.h"
#include "ZrUI/Report/CXTPReportPaintManager.h"
#include "ZrUI/Report/CXTPReportRecord.h"
#include "ZrUI/Report/CXTPReportRow.h"

class ZrReportModel;
class ZrReportItemDelegate;

class CXTPReportControl : public QTreeView {
    Q_OBJECT
public:
    explicit CXTPReportControl(QWidget* parent = nullptr);
    ~CXTPReportControl() override;

    // Makes the grid a child of parent over rect with the control id.
    virtual BOOL Create(DWORD style, const QRect& rect, QWidget* parent, UINT id);
    bool IsCreated() const { return m_bCreated; }
    HWND GetSafeHwnd() const;
    UINT GetDlgCtrlID() const { return m_nID; }

    CXTPReportColumns* GetColumns() { return &m_columns; }
    CXTPReportColumn* AddColumn(CXTPReportColumn* column);
    CXTPReportRecords* GetRecords() { return &m_records; }
    CXTPReportRecord* AddRecord(CXTPReportRecord* record);
    CXTPReportRows* GetRows() { return &m_rows; }
    CXTPReportPaintManager* GetPaintManager() { return &m_paintManager; }

    // Rebuilds the rows from the records (sorting and grouping). An editor
    // the user has open stays open on its record and column, its text,
    // cursor and selection as they were; when its record is no longer shown
    // the edit ends as at ResetContent.
    virtual void Populate();
    // Removes every record and row. An editor left open ends without its
    // text being stored; a text the user changed is said to be lost once
    // the event loop is back.
    void ResetContent(bool update = true);
    // The columns changed (added, removed, shown, hidden): reapply them.
    void UpdateColumnVisibility();
    // Fixed columns keep their widths; auto-size columns share the rest of
    // the view's width in proportion to their widths, none narrower than its
    // cells need.
    void AdjustColumnWidths();
    void RedrawControl() { viewport()->update(); }
    void AdjustScrollBars() { updateGeometries(); }

    void AllowEdit(bool allow) { m_bAllowEdit = allow; }
    bool IsAllowEdit() const { return m_bAllowEdit; }
    // Cell focus: Tab moves between cells.
    void FocusSubItems(bool b) { m_bFocusSubItems = b; }
    bool IsFocusSubItems() const { return m_bFocusSubItems; }
    void EditOnClick(bool b) { m_bEditOnClick = b; }
    bool IsEditOnClick() const { return m_bEditOnClick; }
    void SetMultipleSelection(bool b);

    CXTPReportRow* GetFocusedRow() const;
    // Moves the focus to the row (the column to the column); nothing moves
    // while the user's editor is open.
    void SetFocusedRow(CXTPReportRow* row);
    CXTPReportColumn* GetFocusedColumn() const;
    void SetFocusedColumn(CXTPReportColumn* column);
    std::vector<CXTPReportRow*> GetSelectedRows() const;
    // The row under a point of the client (viewport) area, or null.
    CXTPReportRow* HitTest(const QPoint& pt) const;
    CXTPReportColumn* HitTestColumn(const QPoint& pt) const;
    // Opens the editor of a cell; null ends any editing: the editor closes,
    // then its text is taken, or refused with a box once the event loop is
    // back (the caller may be rebuilding the grid).
    void EditItem(XTP_REPORTRECORDITEM_ARGS* args);
    // Ends an open cell editor before an action reads, stores, sends or
    // rebuilds what the grid shows: its text is taken as leaving the cell
    // takes it, or refused with its box, after which the cell's editor is
    // open again with the text for the user to mend. False when refused:
    // the action does not go on. A text refused as the focus left its
    // editor (the click that took the focus may be the action's) is not
    // said until then: it is said now and refuses too.
    bool EndEdit();
    bool IsEditing() const;
    // The record of the open editor, or of an edit being taken or refused
    // (its box up or still to be said); null otherwise.
    CXTPReportRecord* GetEditRecord() const;
    // Inside Qt's commit of an editor (Return, Tab, the focus leaving it):
    // a window opened now would run its loop inside the commit.
    bool IsCommitting() const { return m_bQtCommit; }
    // Grows with every ResetContent: records (and their items) made before are gone.
    unsigned GetResetCount() const { return m_nResets; }

    // Grouping by one column (null: none).
    void SetGroupColumn(CXTPReportColumn* column) { m_pGroupColumn = column; }
    CXTPReportColumn* GetGroupColumn() const { return m_pGroupColumn; }
    // Sorting by one column (null: record order).
    void SetSortColumn(CXTPReportColumn* column, bool ascending);
    CXTPReportColumn* GetSortColumn() const { return m_pSortColumn; }

    int GetHeaderHeight() const;
    int GetRowHeight(CXTPReportRow* row) const;
    QModelIndex IndexOf(CXTPReportRow* row, int position) const;
    CXTPReportRow* RowOf(const QModelIndex& index) const;

    // Hooks of the grid.
    virtual CXTPReportRow* CreateRow();
    virtual void GetItemMetrics(XTP_REPORTRECORDITEM_DRAWARGS* drawArgs,
                                XTP_REPORTRECORDITEM_METRICS* metrics);
    // Nonzero lets the choice be taken.
    virtual BOOL OnConstraintSelecting(CXTPReportRow* row, CXTPReportRecordItem* item,
                                       CXTPReportColumn* column,
                                       CXTPReportRecordItemConstraint* constraint);

    // Sends a notification to the parent window; answers its result.
    LRESULT SendNotifyMessage(int code, NMHDR* nm);
    LRESULT SendItemNotify(int code, CXTPReportRow* row, CXTPReportRecordItem* item,
                           CXTPReportColumn* column, const QPoint& pt = QPoint());

    // Used by the editors: an edit of a cell is committed / its text changing.
    void CommitEdit(CXTPReportRow* row, CXTPReportColumn* column, const QString& text);
    void ToggleCheck(CXTPReportRow* row, CXTPReportColumn* column, bool checked);
    void InplaceButtonDown(CXTPReportRow* row, CXTPReportColumn* column);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool viewportEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    // Qt's commit of an editor (Return, Tab, the focus leaving it, another
    // cell chosen). A text it refuses is said once the editor is closed.
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

    // Tab on a focused row; answers whether it was taken.
    bool HandleTab(bool backwards);
    // The space bar on a focused row: flips the focused cell's box, else the
    // row's first box; false when the row has none that takes a tick.
    bool ToggleFocusedCheck();

    CXTPReportColumns m_columns;
    CXTPReportRecords m_records;
    CXTPReportRows m_rows;
    CXTPReportPaintManager m_paintManager;

private:
    friend class ZrReportModel;
    // Rows of the shown records; a record's row of the last rebuild (in
    // kept) is used again.
    void BuildRows(CXTPReportRecords* records, CXTPReportRow* parent, std::vector<CXTPReportRow*>& out,
                   std::unordered_map<const CXTPReportRecord*, CXTPReportRow*>& kept);
    // Whether the record (made as serial) is among the shown records.
    bool Shows(CXTPReportRecords* records, const CXTPReportRecord* record, unsigned long long serial);
    // Where an index the view holds goes after a rebuild that kept its
    // row; invalid when the row went.
    QModelIndex MovedIndex(const QModelIndex& index) const;
    // Lets go of the open editor without applying its text: the model's
    // reset that follows closes it (its record may be gone already). A text
    // the user changed is said to be lost once the event loop is back.
    // True when the editor had the focus.
    bool DropEdit();
    void Flatten(CXTPReportRow* row);
    void OnHeaderClicked(int section);
    void OnHeaderMenu(const QPoint& pos);
    void OnSectionResized(int section, int oldSize, int newSize);
    // The view's width less the fixed columns; weight: the auto-size columns' widths.
    int AutoSizeRoom(long* weight) const;

    // Closes the open editor, then applies its text (typed) to its cell;
    // false when the cell refuses it, with the words in refusal.
    bool TakeEdit(QString& refusal, QString& typed, QPersistentModelIndex& cell);
    // The text applied to the cell; false when refused, with the words.
    bool ApplyEdit(CXTPReportRow* row, CXTPReportColumn* column, const QString& text, QString& refusal);
    // Ends one hold (m_nHolding); the last frees the editors let go meanwhile.
    void ReleaseHeldEditors();
    // A text refused as its editor ended, and where it was typed.
    struct Refusal {
        QString refusal, typed;
        CXTPReportRecord* record;
        unsigned long long serial;
        int column;
    };
    // Says m_refused's box, then opens its cell's editor again with the
    // text, unless its record went meanwhile.
    void SayRefusal();
    // SayRefusal once the event loop is back and no mouse button is held.
    void SayRefusalLater();

    friend class ZrReportItemDelegate;
    QPointer<QWidget> m_activeEditor;   // the open in-place editor
    QPersistentModelIndex m_editCell;   // its cell
    // Its record (made as m_nEditSerial) and the text it opened with.
    CXTPReportRecord* m_pEditRecord = nullptr;
    unsigned long long m_nEditSerial = 0;
    QString m_strEditStart;
    // The rows of the last rebuild: indexes of other rows are gone.
    std::unordered_set<const CXTPReportRow*> m_liveRows;
    // Commits and refusal boxes under way: an editor let go meanwhile waits
    // in m_heldEditors to be freed after them.
    int m_nHolding = 0;
    std::vector<QPointer<QWidget>> m_heldEditors;
    bool m_bQtCommit = false;   // inside Qt's commit of an editor
    QString m_strRefusal;       // what Qt's commit refused, said at the editor's close
    // A refusal not said yet: the focus left its editor (said later, or at
    // once by EndEdit).
    std::optional<Refusal> m_refused;
    std::vector<std::unique_ptr<CXTPReportRow>> m_rowStore;
    std::vector<CXTPReportRow*> m_topRows;
    ZrReportModel* m_model;
    ZrReportItemDelegate* m_delegate;
    CXTPReportColumn* m_pGroupColumn = nullptr;
    CXTPReportColumn* m_pSortColumn = nullptr;
    bool m_bSortAscending = true;
    bool m_bAllowEdit = false;
    bool m_bFocusSubItems = false;
    bool m_bEditOnClick = true;
    bool m_bCreated = false;
    bool m_bPopulating = false;
    bool m_bSizing = false;   // the widths pass resizes sections
    bool m_bWidthsPending = false;   // asked for while not shown
    unsigned m_nRebuilds = 0;   // counts Populate and ResetContent: rows made before are gone
    unsigned m_nResets = 0;
    UINT m_nID = 0;
};
