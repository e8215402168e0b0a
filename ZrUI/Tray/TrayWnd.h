#pragma once
#include <functional>
#include <vector>

#include "ZrUI/Pane/CPaneWnd.h"

class HoleWnd;

// One sample tray: rows x columns holes numbered from start number + 1.
class TrayWnd : public CPaneWnd {
    Q_OBJECT
public:
    TrayWnd();
    ~TrayWnd() override;

    using CPaneWnd::CreatePaneWnd;
    virtual int CreatePaneWnd(const QRect& rect, QWidget* parent, int trayIndex);
    void SetCallBack(std::function<void(int, int)> callback) { m_ClickFunc = std::move(callback); }

    void InitHoles();
    void ResetHoles();
    // Places the holes by the layout: 2 and 3 go to Resize and Resize3.
    void Resize2();
    void Resize();
    void Resize3();
    // Reports a hole's number as a click on it would.
    void DoClick(int number);

    const std::vector<HoleWnd*>& GetHoles() const { return m_holes; }
    int GetTrayIndex() const { return m_nTrayIndex; }

    int m_nColumns = 15;
    int m_nRows = 4;
    int m_nLayout = 1;
    int m_nStartNumber = 0;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // A click on the background between the holes does nothing (and does
    // not reach the pane, where a right click closes the picker).
    void mousePressEvent(QMouseEvent* event) override;

private:
    void DeleteHoles();

    std::vector<HoleWnd*> m_holes;
    std::function<void(int, int)> m_ClickFunc;
    int m_nTrayIndex = 0;
};
