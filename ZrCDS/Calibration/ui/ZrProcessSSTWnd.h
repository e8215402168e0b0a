/*
 * Declares three grid controllers, the row types they fill their grids with, and the page that
 * owns and connects them. The controllers do not refer to one another: they report through
 * std::function members, which the page sets to pass a result on. Chromatograms and results are
 * held as raw pointers and are not owned here.
 */
#pragma once
// The system-suitability page of the processing view: the compounds of the
// processed chromatogram's test, the chromatograms of the selected
// compound with their values, and mean, SD and RSD.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZrUI/Pane/CSubDlgBase.h"
#include "ZrUI/Report/CEditRecord.h"
#include "ZrUI/Report/CEditReportController.h"
#include "ZrUI/Report/CEditReportPane.h"

class IC_Chromatogram;
class ZrSST;
class ZrSSTResult;

class ZrSSTCompoundController : public CEditReportController {
public:
    explicit ZrSSTCompoundController(IC_Chromatogram* chrom) : m_pChrom(chrom) {}
    bool InitReport() override;
    bool FillReport() override;
    bool CreateRClickMenus(QMenu& menu, QPoint point) override;
    void OnReportSelChanged(int row) override;
    void OnReportCheckItem(NMHDR* notify) override;

    void UpdateSST(IC_Chromatogram* chrom);
    ZrSST* GetSST();
    // Ignores the row: the callback copies the whole page's text.
    bool RClickCopy(CXTPReportRow* row);

    IC_Chromatogram* m_pChrom;
    std::function<void()> m_onCopy;
    // Called in this order with the focused compound's result, or with null; the page leads the
    // first to the chromatogram list and the second to the statistics.
    std::function<void(ZrSSTResult*)> m_onSelected1;
    std::function<void(ZrSSTResult*)> m_onSelected2;
};

class ZrCompoundRecord : public CEditRecord {
public:
    explicit ZrCompoundRecord(ZrSSTResult* result) : m_pResult(result) {}
    // Borrowed from the test, and written to when the user switches the compound on or off.
    ZrSSTResult* m_pResult;
};

class ZrSSTChromSelReportController : public CEditReportController {
public:
    static constexpr int ID_ADD = 111;
    static constexpr int ID_DELETE = 112;

    explicit ZrSSTChromSelReportController(IC_Chromatogram* chrom);
    bool InitReport() override;
    bool FillReport() override;
    bool CreateToolBar(CXTPToolBar& bar, QWidget* parent) override;
    void OnReportCheckItem(NMHDR* notify) override;

    // Virtual because the two grids react differently: the list is refilled, the statistics are
    // rewritten in place.
    virtual void SetResult(ZrSSTResult* result);
    ZrSST* GetSST();
    // What "添加谱图" does with the chromatograms the user chose.
    void AddChroms(const std::vector<IC_Chromatogram*>& chosen);
    // Acts on the focused row, not on the ticked ones.
    void OnDelete();

    IC_Chromatogram* m_pChrom;
    ZrSSTResult* m_pResult = nullptr;
    // Called after a tick has changed the result, even if no test was found to recalculate it.
    std::function<void(ZrSSTResult*)> m_onResultChanged;
};

class ZrSSTChromSelRecord : public CEditRecord {
public:
    explicit ZrSSTChromSelRecord(IC_Chromatogram* chrom) : m_pChrom(chrom) {}
    IC_Chromatogram* m_pChrom;
};

class ZrSSTResultController : public ZrSSTChromSelReportController {
public:
    using ZrSSTChromSelReportController::ZrSSTChromSelReportController;
    bool InitReport() override;
    bool FillReport() override;
    // Adds no buttons, so chromatograms are added and removed only from the list above.
    bool CreateToolBar(CXTPToolBar&, QWidget*) override { return true; }
    void SetResult(ZrSSTResult* result) override;
};

// The three row types carry no data; their figures are written by row position.
class ZrSSTAverageRecord : public CEditRecord {};
class ZrSSTSdRecord : public CEditRecord {};
class ZrSSTRsdRecord : public CEditRecord {};

class ZrProcessSSTWnd : public CSubDlgBase {
    Q_OBJECT
public:
    ZrProcessSSTWnd(IC_Chromatogram* chrom, QWidget* parent);
    ~ZrProcessSSTWnd() override;

    void UpdateSST(IC_Chromatogram* chrom);
    void GetSelChromGuids(std::vector<std::string>& out);
    void OnCopy() override;
    // The text the copy command puts on the clipboard; empty without a test.
    QString GetCopyText();

    // The three controllers are null until OnInitDialog has run.
    ZrSSTCompoundController* GetCompoundController() const { return m_pCompounds.get(); }
    ZrSSTChromSelReportController* GetChromController() const { return m_pChroms.get(); }
    ZrSSTResultController* GetResultController() const { return m_pResults.get(); }
    CEditReportPane& GetCompoundPane() { return m_compoundPane; }
    CEditReportPane& GetChromPane() { return m_chromPane; }
    CEditReportPane& GetResultPane() { return m_resultPane; }

    // Relative standard deviation in per cent; "—" when the mean is 0.
    static QString RsdText(double sd, double mean, const QString& format);

protected:
    BOOL OnInitDialog() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    IC_Chromatogram* m_pChrom;
    // Each pane stands before its controller, and the destructor's detaching relies on that order
    // being known. The panes hold only plain pointers obtained from the unique_ptrs.
    CEditReportPane m_compoundPane;
    std::unique_ptr<ZrSSTCompoundController> m_pCompounds;
    CEditReportPane m_chromPane;
    std::unique_ptr<ZrSSTChromSelReportController> m_pChroms;
    CEditReportPane m_resultPane;
    std::unique_ptr<ZrSSTResultController> m_pResults;
};
