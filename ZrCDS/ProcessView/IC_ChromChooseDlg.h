#pragma once
// "选择谱图": the current project's sequences with their chromatograms as a
// tree of check boxes; answers the checked chromatograms.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUI/Report/CEditRecord.h"
#include "ZrUI/Report/CEditReportController.h"
#include "ZrUI/Report/CEditReportPane.h"

class IC_Chromatogram;
class IC_Seq;
class IC_Task;
class QCheckBox;
class QPushButton;
class ZrAllChromRecord2;

// A sequence with its chromatograms.
using ZrSeqChroms = std::pair<IC_Seq*, std::vector<IC_Chromatogram*>>;

class ZrAllChromReportController2 : public CEditReportController {
public:
    explicit ZrAllChromReportController2(const std::vector<IC_Chromatogram*>& preselected);

    // The current project's sequences (highest row id first), each with its
    // finished, visible chromatograms (newest first), as the choosers list
    // them; false without a current project.
    static bool GetProjectChroms(std::vector<ZrSeqChroms>& out);
    // Fills a sequence row: its name, then empty cells up to `cells`; none
    // editable.
    static void FillSeqRow(CEditRecord* row, const QString& name, int cells);

    bool InitReport() override;
    bool FillReport() override;
    void OnLButtonDblClk(UINT flags, QPoint point) override;
    // Appends the checked chromatograms, sequence by sequence, with their
    // details loaded.
    void GetChooseChroms(std::vector<IC_Chromatogram*>& out);
    std::vector<ZrAllChromRecord2*> CheckedRecords() const;

    std::function<void()> m_onDblClk;

private:
    std::vector<std::string> m_preselected;   // chromatogram GUIDs
};

class ZrSeqRecord2 : public CEditRecord {
public:
    explicit ZrSeqRecord2(const std::string& guid) : m_seqGuid(guid) {}
    std::string m_seqGuid;
};

class ZrAllChromRecord2 : public CEditRecord {
public:
    explicit ZrAllChromRecord2(IC_Chromatogram* chrom) : m_pChrom(chrom) {}
    IC_Chromatogram* m_pChrom;
};

class IC_ChromChooseDlg : public ZrDialog {
    Q_OBJECT
public:
    explicit IC_ChromChooseDlg(const std::vector<IC_Chromatogram*>& preselected);
    ~IC_ChromChooseDlg() override;

    // Shows the dialog; on OK appends the checked chromatograms to chosen
    // and answers true; on cancel answers false and leaves chosen alone.
    static bool GetChroms(std::vector<IC_Chromatogram*>& chosen,
                          const std::vector<IC_Chromatogram*>& preselected);
    void GetChooseChroms(std::vector<IC_Chromatogram*>& out);
    ZrAllChromReportController2* GetController() const { return m_pController; }
    CEditReportPane& GetPane() { return m_pane; }

protected:
    BOOL OnInitDialog() override;
    void resizeEvent(QResizeEvent* e) override;
    void OnOK() override;

private:
    // The grid takes what the window has beyond its template's size.
    void Layout();

    CEditReportPane m_pane;
    ZrAllChromReportController2* m_pController = nullptr;
    QCheckBox* m_overlay = nullptr;
    QPushButton* m_btnOk = nullptr;
    // How far the overlay box and 确定 lie below their place in the template.
    int m_belowShift = 0;
};

// The choice dialog for an overlay: at most 50 chromatograms, and the
// "多谱图叠加" box that flips the caller's flag at once.
class IC_ChromProcessChooseDlg : public IC_ChromChooseDlg {
    Q_OBJECT
public:
    IC_ChromProcessChooseDlg(const std::vector<IC_Chromatogram*>& preselected, bool& overlay);

    static bool GetChroms(std::vector<IC_Chromatogram*>& chosen,
                          const std::vector<IC_Chromatogram*>& preselected, bool& overlay);
    void OnClickMulti();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    bool& m_bOverlay;
};

// The chromatograms of one task; a double click answers one.
class ZrTaskChromRecord : public CEditRecord {
public:
    explicit ZrTaskChromRecord(IC_Chromatogram* chrom) : m_pChrom(chrom) {}
    IC_Chromatogram* m_pChrom;
};

class ZrTaskChromReportController : public CEditReportController {
public:
    explicit ZrTaskChromReportController(IC_Task* task) : m_pTask(task) {}
    bool InitReport() override;
    bool FillReport() override;
    void OnLButtonDblClk(UINT flags, QPoint point) override;

    std::function<void(IC_Chromatogram*)> m_onChrom;

private:
    IC_Task* m_pTask;
};

// "选择打开的谱图": the caller reads GetChosen() after IDOK.
class IC_TaskChooseChromDlg : public ZrDialog {
    Q_OBJECT
public:
    explicit IC_TaskChooseChromDlg(IC_Task* task, QWidget* parent = nullptr);
    ~IC_TaskChooseChromDlg() override;

    void OpenChrom(IC_Chromatogram* chrom);
    IC_Chromatogram* GetChosen() const { return m_pChosen; }
    ZrTaskChromReportController* GetController() const { return m_pController; }
    CEditReportPane& GetPane() { return m_pane; }

protected:
    BOOL OnInitDialog() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    IC_Task* m_pTask;
    IC_Chromatogram* m_pChosen = nullptr;
    CEditReportPane m_pane;
    ZrTaskChromReportController* m_pController = nullptr;
};
