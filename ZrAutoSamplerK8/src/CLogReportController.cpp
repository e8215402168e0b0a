/*
 * Builds the log table once and appends time-stamped rows to it. The parent widget owns the table
 * and the controller keeps a plain pointer, so lines added before CreateGrid are dropped.
 */
#include "ZrAutoSamplerK8/src/CLogReportController.h"

#include <QDateTime>
#include <QHeaderView>
#include <QTableWidget>
#include <algorithm>

QTableWidget* CLogReportController::CreateGrid(QWidget* parent)
{
    // A later call returns the first table and ignores its parent argument.
    if (m_grid)
        return m_grid;
    m_grid = new QTableWidget(0, 2, parent);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("内容"), QStringLiteral("时间")});
    QHeaderView* header = m_grid->horizontalHeader();
    header->setSectionsMovable(false);
    // The time as wide as its text, the line's text takes the rest.
    header->setMinimumSectionSize(80);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::Fixed);
    // Measured on a text shaped like the time stamps, plus 12 pixels of margin.
    m_grid->setColumnWidth(1, std::max(80, m_grid->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + 12));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    return m_grid;
}

void CLogReportController::AddLine(const QString& text)
{
    if (!m_grid)
        return;
    // The old row count is the new last row's index.
    const int row = m_grid->rowCount();
    m_grid->insertRow(row);
    m_grid->setItem(row, 0, new QTableWidgetItem(text));
    m_grid->setItem(row, 1,
                    new QTableWidgetItem(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
}
