/*
 * Declares the controller that a table's own controller derives from: the base keeps the link to
 * the grid, the menu functions and the column descriptions, while overrides supply content and
 * reactions. The default hooks do little or nothing, so a table overrides just what it needs.
 * ReFreshReport ties InitReport and FillReport together, and CreateRClickMenus and
 * DoRClickMenuFunc serve the two halves of one right click. Grid and toolbar are referred to, not
 * owned; the column descriptions are owned.
 */
#pragma once
// Base of the controllers of the system's tables: columns, look, menus,
// clipboard text and the hooks the grid and its pane call.
#include <QMenu>
#include <QPoint>
#include <QString>
#include <functional>
#include <unordered_map>
#include <vector>

#include "ZrTool/platform/ZrWinTypes.h"
#include "ZrUI/Pane/ZrPaneLink.h"
#include "ZrUI/Report/CRecordItemInfo.h"
#include "ZrUI/Report/ZrReportTypes.h"

class CEditReport;
class CEditReportPane;
class CXTPToolBar;
class CXTPReportColumn;
class CXTPReportRow;
class CXTPReportRecord;
class CXTPReportRecordItem;
class CXTPReportRecordItemConstraint;

class CEditReportController {
public:
    using RowFunc = std::function<bool(CXTPReportRow*)>;
    using RowFunc2 = std::function<bool(int, CXTPReportRow*)>;
    using ColFunc = std::function<bool(CXTPReportColumn*)>;
    using ColFunc2 = std::function<bool(int, CXTPReportColumn*)>;

    CEditReportController();
    // Copies own their configured columns: the descriptions are copied.
    CEditReportController(const CEditReportController& other);
    CEditReportController& operator=(const CEditReportController& other);
    virtual ~CEditReportController();

    virtual bool InitReport();
    // ReFreshReport calls it after InitReport and before Populate, so an override adds its records
    // here and need not show them itself. The answer is not checked there.
    virtual bool FillReport() { return true; }
    virtual bool GetDataFromReport() { return true; }
    virtual CXTPReportRecord* AddOneEmptyRecord();
    virtual void ReFreshReport();
    virtual bool IsDateIndex(int itemIndex);
    virtual QString GetFieldText(const QString& text, const QString& key) { (void)key; return text; }
    virtual QString GetFieldText2(const QString& text, const QString& key) { (void)key; return text; }
    // An item index, as AutoGrouping passes it to Find; 0 groups by the column that shows item 0.
    virtual int GetReportOrderIndex() { return 0; }
    virtual bool CreateToolBar(CXTPToolBar& bar, QWidget* parent);
    // False keeps the menu from opening; point is in the grid's client coordinates.
    virtual bool CreateRClickMenus(QMenu& menu, QPoint point);
    virtual bool CreateColumnRClickMenus(QMenu& menu, CXTPReportColumn* column);
    virtual QString GetRecordConfig() { return QStringLiteral("ReportColumns.json"); }
    virtual bool DeleteItemData(CXTPReportRow* row);
    // Asked when a column is built from its description, so a changed answer shows only after the
    // columns are rebuilt.
    virtual bool IsCanEdit(const CRecordItemInfo* info);
    virtual bool GetWebJsonData() { return false; }
    virtual void Update2Data();
    virtual void OnLButtonDblClk(UINT flags, QPoint point);
    virtual void OnReportSelChanged(int row);
    virtual void OnLButtonDown(UINT flags, QPoint point);
    virtual void OnReportCheckItem(NMHDR* notify);
    virtual int OnConstraintSelecting(CXTPReportRow* row, CXTPReportRecordItem* item, CXTPReportColumn* column,
                                      CXTPReportRecordItemConstraint* constraint);
    virtual void OnItemValueChanged(NMHDR* notify, LRESULT* result);
    virtual void OnReportLButtonUp(NMHDR* notify, LRESULT* result);
    virtual void OnItemButtonClick(NMHDR* notify, LRESULT* result);
    virtual void OnReportMouseMove(NMHDR* notify, LRESULT* result);
    virtual void OnReportColumnRClick(NMHDR* notify, LRESULT* result);
    virtual void OnReportGetItemMetrics(NMHDR* notify, LRESULT* result);
    virtual void OnReportColumnWidthChanged(NMHDR* notify, LRESULT* result);
    // True when the table copied itself.
    virtual bool OnCopy() { return false; }

    // Call it before anything that needs the grid; InitReport answers false until then. The
    // controller does not take ownership.
    void SetReport(CEditReport* report);
    CEditReport* GetEditReport() const { return m_pReport; }
    CXTPReportColumn* CreateComboColumn(int itemIndex, const QString& caption, int width);
    void AllowEdit(bool allow);
    CXTPReportColumn* GetColumn(int position);
    int GetCmbCurSel(CXTPReportRecordItem* item, int position);
    int GetCmbCurSelData(CXTPReportRecordItem* item, int position);
    void SetFocusRecord(CXTPReportRecord* record);
    CXTPReportRecord* GetFocusRecord();
    void SetNoGridLine();
    int GetHeight();

    // Menus: entries get the menu's entry count + 1 unless an id is given.
    bool AppendMenuItem(QMenu& menu, const QString& text, RowFunc func);
    // The id must differ from those of the menu's other entries, since the function is stored
    // under it.
    bool AppendMenuItem(QMenu& menu, const QString& text, UINT id, RowFunc func);
    bool AppendMenuItemCheck(QMenu& menu, const QString& text, bool mark, RowFunc func);
    bool AppendMenuItem2(QMenu& menu, const QString& text, bool mark, RowFunc2 func);
    bool AppendColumnMenuItem(QMenu& menu, const QString& text, ColFunc func);
    bool AppendColumnMenuItem(QMenu& menu, const QString& text, UINT id, ColFunc func);
    bool AppendColumnMenuItemCheck(QMenu& menu, const QString& text, bool mark, ColFunc func);
    bool AppendColumnMenuItem2(QMenu& menu, const QString& text, bool mark, ColFunc2 func);
    bool AppendColumnMenuItem2(QMenu& menu, const QString& text, bool mark, UINT id, ColFunc2 func);
    // Takes the command of a menu filled through AppendMenuItem or AppendMenuItemCheck; ids from
    // AppendMenuItem2 are in another map.
    bool DoRClickMenuFunc(int command, CXTPReportRow* row);
    bool DoRClickMenuFunc2(int command, int number, CXTPReportRow* row);
    bool DoRClickColMenuFunc(int command, CXTPReportColumn* column);
    bool DoRClickColMenuFunc2(int command, int number, CXTPReportColumn* column);

    // The whole table as tab-separated lines with a header line.
    QString Get2ClipStr();
    void ToClipboard();
    bool RClickCopy(CXTPReportRow* row);

    CEditReport* m_pReport = nullptr;
    ZrPaneLink<CEditReportPane> m_pane;
    // Keyed by menu command id and kept between menus; the four maps are looked up separately.
    std::unordered_map<UINT, RowFunc> m_rowMenuFuncs;
    std::unordered_map<UINT, RowFunc2> m_rowMenuFuncs2;
    std::unordered_map<UINT, ColFunc> m_colMenuFuncs;
    std::unordered_map<UINT, ColFunc2> m_colMenuFuncs2;
    // Overrules the columns' own edit flags in IsCanEdit and turns off editing of the grid in
    // InitReport.
    bool m_bReadOnly = false;
    bool m_bChanged = false;
    bool m_bPaintOption = true;
    std::vector<void*> m_extraItems;
    // Owned: put in objects made with new, each one once, since FreeConfigColumns deletes every
    // entry. Null entries are allowed and InitConfigReport skips them.
    std::vector<CRecordItemInfo*> m_configColumns;
    QWidget* m_pToolBarWnd = nullptr;

protected:
    CXTPReportColumn* CreateOneCol(int itemIndex, const CRecordItemInfo& info);
    void ClearColumn() {}
    bool DeleteItem(CXTPReportRow* row);
    virtual bool InitConfigReport(int firstItemIndex);

private:
    // Clears m_configColumns without deleting, so old descriptions must be freed first, as
    // operator= does; in the copy constructor the list is still empty.
    void CopyFrom(const CEditReportController& other);
    void FreeConfigColumns();
};
