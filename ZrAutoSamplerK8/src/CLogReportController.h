#pragma once
// The frame's log pane: one row per line with its local time, never removed.
#include <QString>

class QTableWidget;
class QWidget;

class CLogReportController {
public:
    // The grid of the pane, made once on the parent.
    QTableWidget* CreateGrid(QWidget* parent);
    QTableWidget* GetGrid() const { return m_grid; }
    // A row "内容" (text) and "时间" ("%Y-%m-%d %H:%M:%S").
    void AddLine(const QString& text);

private:
    QTableWidget* m_grid = nullptr;
};
