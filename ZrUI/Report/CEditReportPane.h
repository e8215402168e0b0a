#pragma once
// Pane that hosts one grid of a controller, with an optional tool bar.
#include <QDateTime>

#include "ZrUI/Pane/CPaneWnd.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CXTPToolBar.h"

class CEditReportController;

class CEditReportPane : public CPaneWnd {
    Q_OBJECT
public:
    CEditReportPane();
    ~CEditReportPane() override;

    // The controller let go (by another or none) is detached from the grid
    // and the tool bar, as it is when the pane goes.
    void SetController(CEditReportController* controller);
    CEditReportController* GetController() const { return m_pController; }
    int CreatePaneWnd(const QRect& rect, QWidget* parent) override;
    void Resize(int cx, int cy);
    // Shows the month calendar under the cell; 1 with the chosen date.
    int Show_MFCDatePicker(CXTPReportControl* grid, const QRect& cell, QDateTime& value);

    CEditReport& GetReport() { return m_report; }
    CXTPToolBar& GetToolBar() { return m_toolBar; }

    CEditReport m_report;
    CEditReportController* m_pController = nullptr;
    CXTPToolBar m_toolBar;

protected:
    void OnCopy() override;
    void resizeEvent(QResizeEvent* e) override;
    LRESULT OnNotify(WPARAM id, LPARAM nm);
    void OnReportButtonClick(NMHDR* nm, LRESULT* result);
    void OnReportColumnRClick(NMHDR* nm, LRESULT* result);

private:
    void Detach();
};
