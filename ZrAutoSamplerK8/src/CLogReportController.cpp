#include "ZrAutoSamplerK8/src/CLogReportController.h"

#include <QDateTime>
#include <QHeaderView>
#include <QTableWidget>

QTableWidget* CLogReportController::CreateGrid(QWidget* parent)
{
    if (m_grid)
        return m_grid;
    m_grid = new QTableWidget(0, 2, parent);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("内容"), QStringLiteral("时间")});
    m_grid->horizontalHeader()->setSectionsMovable(false);
    m_grid->setColumnWidth(0, 80);
    m_grid->setColumnWidth(1, 80);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    return m_grid;
}

void CLogReportController::AddLine(const QString& text)
{
    if (!m_grid)
        return;
    const int row = m_grid->rowCount();
    m_grid->insertRow(row);
    m_grid->setItem(row, 0, new QTableWidgetItem(text));
    m_grid->setItem(row, 1,
                    new QTableWidgetItem(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
}
