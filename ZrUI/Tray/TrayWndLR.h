#pragma once
#include <functional>

#include "ZrUI/Pane/CPaneWnd.h"
#include "ZrUI/Tray/TrayWnd.h"

// A pane that reports hole clicks; a right click on it goes to its parent.
class TrayWndAS : public CPaneWnd {
    Q_OBJECT
public:
    TrayWndAS();
    int CreatePaneWnd(const QRect& rect, QWidget* parent) override;
    void SetCallBack(std::function<void(int, int)> callback) { m_ClickFunc = std::move(callback); }

protected:
    void mousePressEvent(QMouseEvent* event) override;

    std::function<void(int, int)> m_ClickFunc;
};

// Two trays side by side; a pick is reported and closes the picker.
class TrayWndLR : public TrayWndAS {
    Q_OBJECT
public:
    TrayWndLR();
    TrayWndLR(int columns, int rows);
    TrayWndLR(int leftColumns, int leftRows, int rightColumns, int rightRows);

    int CreatePaneWnd(const QRect& rect, QWidget* parent) override;
    void Flush(int leftColumns, int leftRows, int rightColumns, int rightRows, int layout);
    void ClickHole(int tray, int number);

    TrayWnd& GetLeftTray() { return m_leftTray; }
    TrayWnd& GetRightTray() { return m_rightTray; }

    int m_nLeftColumns;
    int m_nLeftRows;
    int m_nRightColumns;
    int m_nRightRows;
    int m_nLayout = 1;
    int m_nLeftStartNumber = 0;
    int m_nRightStartNumber = 0;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TrayWnd m_leftTray;
    TrayWnd m_rightTray;
};
