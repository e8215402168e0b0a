#pragma once
// "选择谱图": assigns chromatograms of the current project's sequences to
// the calibration levels of one compound.
#include <map>
#include <string>
#include <vector>

#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUI/Report/CEditRecord.h"
#include "ZrUI/Report/CEditReportController.h"
#include "ZrUI/Report/CEditReportPane.h"

class IC_Chromatogram;
class QPushButton;
class ZrCompoundInfo;

using LevelChroms = std::map<int, std::vector<std::string>>;

class ZrCalibrateChromController : public CEditReportController {
public:
    ZrCalibrateChromController(const std::string& seqGuid, int levelCount, const LevelChroms& levels);
    ~ZrCalibrateChromController() override;

    bool InitReport() override;
    bool FillReport() override;
    bool CreateRClickMenus(QMenu&, QPoint) override { return false; }
    void OnLButtonDblClk(UINT flags, QPoint point) override;
    void OnItemValueChanged(NMHDR* notify, LRESULT* result) override;

    // One sequence row with a row per chromatogram under it.
    void AddSequence(const std::string& guid, const QString& name, const std::vector<IC_Chromatogram*>& chroms);
    // Builds the level map from the level cells; false (with the message)
    // when a level is missing or a blank is above level 1.
    bool Validate();

    LevelChroms m_levels;
    int m_nLevelCount;
    std::string m_seqGuid;
};

class ZrCalibrateSeqRecord : public CEditRecord {
public:
    ZrCalibrateSeqRecord(const std::string& guid, const QString& name) : m_seqGuid(guid), m_name(name) {}
    std::string m_seqGuid;
    QString m_name;
};

class ZrCalibrateChromRecord : public CEditRecord {
public:
    ZrCalibrateChromRecord(IC_Chromatogram* chrom, const std::string& seqGuid) : m_pChrom(chrom), m_seqGuid(seqGuid) {}
    IC_Chromatogram* m_pChrom;
    std::string m_seqGuid;
};

class IC_CalibrateChooseChromDlg : public ZrDialog {
    Q_OBJECT
public:
    IC_CalibrateChooseChromDlg(const std::string& seqGuid, int levelCount, ZrCompoundInfo* compound);
    ~IC_CalibrateChooseChromDlg() override;

    // The chosen levels; false when the user changed no cell.
    bool GetLevelChroms(LevelChroms& out);
    ZrCalibrateChromController* GetController() const { return m_pController; }
    CEditReportPane& GetPane() { return m_pane; }

protected:
    BOOL OnInitDialog() override;
    void resizeEvent(QResizeEvent* e) override;
    void OnOK() override;

private:
    // The grid takes what the window has beyond its template's size.
    void Layout();

    CEditReportPane m_pane;
    ZrCalibrateChromController* m_pController = nullptr;
    QPushButton* m_btnOk = nullptr;
    // How far 确定 lies below its place in the template.
    int m_okShift = 0;
    int m_nLevelCount;
    ZrCompoundInfo* m_pCompound;
    std::string m_seqGuid;
};
