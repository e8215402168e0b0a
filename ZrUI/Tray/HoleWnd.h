#pragma once
#include <QFont>

#include "ZrUI/Pane/CPaneWnd.h"

#ifndef WM_RBUTTONDOWN
#define WM_RBUTTONDOWN 0x0204
#endif

// One vial position of a tray: a circle showing its number. A click inside
// the circle reports the number through the tray.
class HoleWnd : public CPaneWnd {
    Q_OBJECT
public:
    // The parent argument is not used; the window's parent is given at creation.
    HoleWnd(int number, QWidget* parent = nullptr);

    int CreatePaneWnd(const QRect& rect, QWidget* parent) override;
    int GetNumber() const { return m_nNumber; }
    // Centre and radius of the circle for the current size.
    QPoint GetCenter() const;
    int GetRadius() const;
    // The number's font: character cells 18 pixels high, smaller when the
    // number would otherwise touch the circle.
    QFont GetNumberFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QFont m_font;
    int m_nNumber;
};
