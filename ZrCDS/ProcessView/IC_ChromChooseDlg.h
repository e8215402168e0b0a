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
    void OnOK() override;

private:
    CEditReportPane m_pane;
    ZrAllChromReportController2* m_pController = nullptr;
};
