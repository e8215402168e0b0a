#pragma once
// "批处理打印": prints, or exports as PDF, a list of chromatograms with one
// template chosen from a drop-down list, its settings shown read-only.
#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUI/Report/CEditRecord.h"
#include "ZrUI/Report/CEditReportController.h"
#include "ZrUI/Report/CEditReportPane.h"
#include "ZrUI/Tab/CTabCtrlPane.h"

#include <functional>
#include <vector>

class IC_Chromatogram;
class QCheckBox;
class QComboBox;
class ZrPrintTemplate;
class ZrPrintTemplateTabController;

class ZrSelChromPrintRecord : public CEditRecord {
public:
    explicit ZrSelChromPrintRecord(IC_Chromatogram* chrom) : m_pChrom(chrom) {}
    IC_Chromatogram* m_pChrom;
};

class ZrSelChromPrintReportController : public CEditReportController {
public:
    static constexpr int ID_ADD = 111;
    static constexpr int ID_DEL = 112;
    // Chooses chromatograms to add, given the list shown; false when
    // cancelled. Installed by the program that has the chromatogram
    // chooser; without it "增加谱图" is disabled.
    using Chooser = std::function<bool(const std::vector<IC_Chromatogram*>& shown,
                                       std::vector<IC_Chromatogram*>& chosen)>;
    static Chooser& ChooseChroms();

    explicit ZrSelChromPrintReportController(const std::vector<IC_Chromatogram*>& list)
        : m_chroms(list)
    {
    }
    bool InitReport() override;
    bool FillReport() override;
    bool CreateToolBar(CXTPToolBar& bar, QWidget* parent) override;
    void OnAdd();
    void OnDelete();
    std::vector<IC_Chromatogram*>& GetChroms() { return m_chroms; }

private:
    std::vector<IC_Chromatogram*> m_chroms;
};

class ZrPrintBatchDlg : public ZrDialog {
    Q_OBJECT
public:
    explicit ZrPrintBatchDlg(const std::vector<IC_Chromatogram*>& list, QWidget* parent = nullptr);
    ~ZrPrintBatchDlg() override;

    void OnSelChange(int index);
    void OnPrint();
    void OnExport();
    ZrPrintTemplate* GetChosenTemplate() const { return m_chosen; }
    ZrSelChromPrintReportController* GetList() const { return m_list; }
    ZrPrintTemplateTabController* GetTabs() const { return m_tabs; }
    QComboBox* GetCombo() const { return m_combo; }
    CEditReportPane& GetListPane() { return m_listPane; }

protected:
    BOOL OnInitDialog() override;

private:
    // The template and a chromatogram are there; else a message.
    bool Ready();

    QComboBox* m_combo;
    QCheckBox* m_merge;
    CEditReportPane m_listPane;
    CTabCtrlPane m_tabPane;
    ZrSelChromPrintReportController* m_list;
    ZrPrintTemplateTabController* m_tabs = nullptr;
    ZrPrintTemplate* m_chosen = nullptr;
};
