#pragma once
// The process-wide listeners of a main frame: a failed database statement,
// a falsified chromatogram and a notice about a chromatogram, reported on
// whichever thread met them, each become one message box of the frame. The reporting thread only
// queues the text to the frame's thread and never waits for it.
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class IC_EventListenerDBException;
class IC_EventListenerFalsify;
class IC_EventListenerChromNotice;
class QWidget;

class ZrFrameNotices {
public:
    static const QString kDBExceptionText;

    // Filed with the dispatcher until destruction.
    explicit ZrFrameNotices(QWidget* frame);
    ~ZrFrameNotices();
    ZrFrameNotices(const ZrFrameNotices&) = delete;
    ZrFrameNotices& operator=(const ZrFrameNotices&) = delete;

    // The text of the latest failed statement; frame's thread only.
    const QString& GetLastDBError() const { return m_strLastDBError; }

private:
    // On the frame's thread.
    void OnDBException(const QString& error);
    void OnNotice(const QString& text);

    QPointer<QWidget> m_pFrame;
    // Owns the queued calls: they are dropped with it.
    std::unique_ptr<QObject> m_pReceiver;
    std::unique_ptr<IC_EventListenerDBException> m_pDBListener;
    std::unique_ptr<IC_EventListenerFalsify> m_pFalsifyListener;
    std::unique_ptr<IC_EventListenerChromNotice> m_pNoticeListener;
    QString m_strLastDBError;
};
