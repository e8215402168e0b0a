#pragma once
// The output table of the summary export: what the PDF report will hold,
// merged (one row per chromatogram, all compounds side by side) or separate
// (one block of rows per compound), with free-text columns the user adds,
// names, moves and deletes, and whose cells he fills. Free texts are kept
// by column position and row key, so every rebuild of the table keeps them.
#include <QString>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUI/Report/CEditRecord.h"
#include "ZrUI/Report/CEditReportController.h"
#include "ZrUI/Report/CXTPReportColumn.h"

class IC_Chromatogram;
class QLineEdit;
class ZrChromSummaryExportDlg;
class ZrCompoundInfo;

// A free-text column of the output table.
class ZrSummaryExportColumn : public CXTPReportColumn {
public:
    ZrSummaryExportColumn(int position, const QString& caption);
};

class CCompoundSummaryRecord : public CEditRecord {
public:
    explicit CCompoundSummaryRecord(ZrCompoundInfo* compound) : m_pCompound(compound) {}
    ZrCompoundInfo* m_pCompound;   // not owned
};

class CChromSummaryRecord : public CEditRecord {
public:
    CChromSummaryRecord(IC_Chromatogram* chrom, ZrCompoundInfo* compound)
        : m_pChrom(chrom), m_pCompound(compound) {}
    IC_Chromatogram* m_pChrom;       // not owned
    ZrCompoundInfo* m_pCompound;     // not owned; null in the merged layout
};

class ZrSummaryExportReportController : public CEditReportController {
public:
    // Commands of the column menu.
    enum { ID_ADD = 200, ID_INSERT, ID_RENAME, ID_DELETE, ID_RIGHT, ID_LEFT };

    explicit ZrSummaryExportReportController(ZrChromSummaryExportDlg* dlg);

    bool InitReport() override;
    bool FillReport() override;
    bool CreateColumnRClickMenus(QMenu& menu, CXTPReportColumn* column) override;
    void OnItemValueChanged(NMHDR* notify, LRESULT* result) override;

    // The merge box changed: every free-text column and text goes.
    void ClearUserColumns();
    // The column actions; name is what the name dialog answered.
    void AddColumn(const QString& name);
    void InsertColumn(int position, const QString& name);
    void RenameColumn(CXTPReportColumn* column, const QString& name);
    void DeleteColumn(int position);
    void MoveColumn(int position, int step);

    const std::vector<ZrCompoundInfo*>& GetCompounds() const { return m_compounds; }
    // Asks a column name: the name dialog unless replaced; false when
    // cancelled.
    std::function<bool(QString& name)> m_askName;

private:
    template <class T>
    using Texts = std::vector<std::pair<int, T>>;

    int VisibleCount() const;
    void AddUserColumns(int& count, bool last);
    void AddBuiltInColumn(int& count, const QString& caption, int width);
    void AppendTextEntries(int position);
    // Applies f to the position of every free-text column and text entry.
    template <class F>
    void ForEachPosition(F f);
    // The free-text cell at position p of a row, or false when the row's
    // text vector has no column there.
    bool UserText(CXTPReportRecord* row, int p, QString& text);
    QString& UserTextRef(CXTPReportRecord* row, int p, bool& found);
    void AddCell(CXTPReportRecord* row, int& p, CXTPReportRecordItem* item);
    void AddUserCells(CXTPReportRecord* row, int& p);
    bool Merged() const;

    std::vector<ZrCompoundInfo*> m_compounds;   // not owned
    ZrChromSummaryExportDlg* m_pDlg;             // not owned
    std::vector<CRecordItemInfo> m_items;
    std::string m_headers;
    Texts<QString> m_userColumns;                // ascending positions
    Texts<QString> m_subHeaderTexts;
    Texts<std::map<IC_Chromatogram*, QString>> m_chromTexts;
    Texts<std::map<ZrCompoundInfo*, QString>> m_compoundTexts;
    Texts<std::map<IC_Chromatogram*, std::map<ZrCompoundInfo*, QString>>> m_chromCompoundTexts;
};

// "列名": asks the name of a free-text column (at most 50 characters).
class ZrColumnNameDlg : public ZrDialog {
    Q_OBJECT
public:
    explicit ZrColumnNameDlg(QString name);
    QString m_strName;

    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    QLineEdit* m_pEdit;
};
