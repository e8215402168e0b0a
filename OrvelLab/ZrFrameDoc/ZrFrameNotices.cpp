/*
 * Turns events raised on any thread into message boxes on the frame's thread. Each listener's
 * callback checks the event's type, copies its text and queues a call on a receiver object living
 * on the frame's thread; that call opens the box later. The constructor files the listeners as its
 * last step and the destructor takes them out before any member goes.
 */
#include "OrvelLab/ZrFrameDoc/ZrFrameNotices.h"

#include <QWidget>

#include "ZrCDS/ZrChromatogram/IC_ChromEvents.h"
#include "ZrDBTool/db/ZrEvent_DBException.h"
#include "ZrTool/ZrTool/ZrEventDispatcher.h"
#include "ZrUI/Dialog/ZrMessageBox.h"

const QString ZrFrameNotices::kDBExceptionText = QStringLiteral("严重错误，数据库异常，请联系技术人员\r\n");

ZrFrameNotices::ZrFrameNotices(QWidget* frame) : m_pFrame(frame), m_pReceiver(std::make_unique<QObject>())
{
    // The receiver lives on the frame's thread, so the queued calls run there.
    m_pReceiver->moveToThread(frame->thread());
    QObject* receiver = m_pReceiver.get();
    m_pDBListener = std::make_unique<IC_EventListenerDBException>();
    m_pDBListener->m_callback = [this, receiver](ZrEvent* event) {
        if (auto* e = dynamic_cast<ZrEvent_DBException*>(event)) {
            // The queued lambda runs after this callback has returned, so it carries its own copy
            // of the text and not the event pointer.
            const QString error = QString::fromStdString(e->m_error);
            // Queued even when the event is raised on the frame's own thread, so the box does not
            // open inside the dispatcher's callback.
            QMetaObject::invokeMethod(receiver, [this, error] { OnDBException(error); }, Qt::QueuedConnection);
        }
    };
    m_pFalsifyListener = std::make_unique<IC_EventListenerFalsify>();
    m_pFalsifyListener->m_callback = [this, receiver](ZrEvent* event) {
        if (auto* e = dynamic_cast<ZrEvent_Falsify*>(event)) {
            const QString text = QString::fromStdString(e->m_text);
            QMetaObject::invokeMethod(receiver, [this, text] { OnNotice(text); }, Qt::QueuedConnection);
        }
    };
    m_pNoticeListener = std::make_unique<IC_EventListenerChromNotice>();
    m_pNoticeListener->m_callback = [this, receiver](ZrEvent* event) {
        if (auto* e = dynamic_cast<ZrEvent_ChromNotice*>(event)) {
            const QString text = QString::fromStdString(e->m_text);
            QMetaObject::invokeMethod(receiver, [this, text] { OnNotice(text); }, Qt::QueuedConnection);
        }
    };
    // Filed only once all three callbacks are set, since another thread may raise an event as soon
    // as a listener is known.
    ZrEventDispatcher::GetInstance().AddEventListener(m_pDBListener.get());
    ZrEventDispatcher::GetInstance().AddEventListener(m_pFalsifyListener.get());
    ZrEventDispatcher::GetInstance().AddEventListener(m_pNoticeListener.get());
}

ZrFrameNotices::~ZrFrameNotices()
{
    // Waits for a callback running on another thread; what it queued is
    // dropped with the receiver.
    ZrEventDispatcher::GetInstance().EraseEventListener(m_pDBListener.get());
    ZrEventDispatcher::GetInstance().EraseEventListener(m_pFalsifyListener.get());
    ZrEventDispatcher::GetInstance().EraseEventListener(m_pNoticeListener.get());
}

void ZrFrameNotices::OnDBException(const QString& error)
{
    m_strLastDBError = error;
    // m_pFrame reads as null once the frame is destroyed, so the box is not given a dangling
    // parent.
    ZrMessageBox(m_pFrame.data(), kDBExceptionText + m_strLastDBError);
}

void ZrFrameNotices::OnNotice(const QString& text)
{
    ZrMessageBox(m_pFrame.data(), text);
}
