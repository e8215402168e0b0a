/*
 * Runs a calendar popup in a nested event loop and turns the way it closes into a result code. The
 * day signals, the keys and the hide event all end in EndLoop, which keeps the first result.
 */
#include "ZrUI/Report/CMonthCalCtrlEx.h"

#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>

namespace {
QPointer<CMonthCalCtrlEx> g_current;
}

CMonthCalCtrlEx::CMonthCalCtrlEx(QWidget* parent) : QCalendarWidget(parent)
{
    setWindowFlags(Qt::Popup);
    setObjectName(QStringLiteral("SysMonthCal32"));
    connect(this, &QCalendarWidget::clicked, this, [this](QDate) { EndLoop(1); });
    connect(this, &QCalendarWidget::activated, this, [this](QDate) { EndLoop(1); });
}

CMonthCalCtrlEx* CMonthCalCtrlEx::Current()
{
    return g_current.data();
}

int CMonthCalCtrlEx::RunModalLoop()
{
    QEventLoop loop;
    m_loop = &loop;
    m_result = 0;
    g_current = this;
    // A popup that is already hidden would send no further hide event to stop the loop, so the
    // loop is not started.
    if (isVisible())
        loop.exec();
    g_current = nullptr;
    m_loop = nullptr;
    return m_result == 0 ? 1 : m_result;
}

void CMonthCalCtrlEx::EndLoop(int result)
{
    // The first cause wins: after Escape has set 2, the hide event's 1 changes nothing.
    if (m_result == 0)
        m_result = result;
    if (m_loop)
        m_loop->quit();
}

void CMonthCalCtrlEx::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Escape:
        EndLoop(2);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        EndLoop(1);
        return;
    default:
        QCalendarWidget::keyPressEvent(e);
    }
}

bool CMonthCalCtrlEx::event(QEvent* e)
{
    // A popup closes on a click outside it: that ends with OK.
    if (e->type() == QEvent::Hide)
        EndLoop(1);
    return QCalendarWidget::event(e);
}
