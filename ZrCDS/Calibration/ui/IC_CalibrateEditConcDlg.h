#pragma once
// "编辑浓度": the level concentrations of every compound, one row per
// compound and one column per level, typed in or pasted from a spreadsheet.
#include <QString>
#include <vector>

#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUI/Report/CEditReportController.h"
#include "ZrUI/Report/CEditReportPane.h"

class QPushButton;
class ZrCompoundInfo;

class ZrCalibrateEditConcController : public CEditReportController {
public:
    static constexpr int kShownLevels = 10;

    explicit ZrCalibrateEditConcController(const std::vector<ZrCompoundInfo*>& compounds)
        : m_compounds(compounds) {}
    ~ZrCalibrateEditConcController() override;

    bool InitReport() override;
    bool FillReport() override;
    bool CreateRClickMenus(QMenu& menu, QPoint point) override;

    // Pastes clipboard text; false when the clipboard holds no text.
    bool PasteFromClipboard();
    // Fills the cells from rows of tab-separated numbers, from the first
    // row on; lines end with "\n" or "\r\n", a last line without one counts.
    void Paste(const QString& text);
    // Writes the cells into the compounds.
    void GetConc();

    std::vector<ZrCompoundInfo*> m_compounds;
};

class IC_CalibrateEditConcDlg : public ZrDialog {
    Q_OBJECT
public:
    IC_CalibrateEditConcDlg();
    ~IC_CalibrateEditConcDlg() override;

    // Writes the grid into the compounds and empties the list.
    void GetConc(std::vector<ZrCompoundInfo*>& compounds);
    ZrCalibrateEditConcController* GetController() const { return m_pController; }

    std::vector<ZrCompoundInfo*> m_compounds;

protected:
    BOOL OnInitDialog() override;
    void resizeEvent(QResizeEvent* e) override;
    void OnOK() override;

private:
    // The grid takes what the window has beyond its template's size.
    void Layout();

    CEditReportPane m_pane;
    ZrCalibrateEditConcController* m_pController = nullptr;
    QPushButton* m_btnOk = nullptr;
    // How far 确定 lies below its place in the template.
    int m_okShift = 0;
};
