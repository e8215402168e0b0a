#include "ZrUI/ZrWnd/ZrWndBinding.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QWidget>
#include <deque>
#include <mutex>

#include "ZrTool/ZrTool/ZrLog.h"

namespace {

const QEvent::Type kPumpEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// One per thread that owns bound widgets; never deleted before its events.
// Other threads hand it the windows with new messages under m_lock and wake
// it with an empty event that Qt itself makes (clone), so nothing our code
// wrote on another thread is read outside that lock: Qt's own queue locks
// are invisible to the race checker.
class ZrWndPump : public QObject {
public:
    void Wake(HWND h)  // any thread
    {
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_pending.push_back(h);
        }
        const QEvent wake(kPumpEvent);
        QCoreApplication::postEvent(this, wake.clone());
    }

    bool event(QEvent* e) override
    {
        if (e->type() != kPumpEvent)
            return QObject::event(e);
        HWND h = nullptr;
        {
            std::lock_guard<std::mutex> g(m_lock);
            if (m_pending.empty())
                return true;
            h = m_pending.front();
            m_pending.pop_front();
        }
        ZrDispatchMessages(h);
        return true;
    }

private:
    std::mutex m_lock;
    std::deque<HWND> m_pending;  // one entry per wake, in posting order
};

QObject* PumpOfThisThread()
{
    thread_local QPointer<ZrWndPump> pump;
    if (!pump) {
        pump = new ZrWndPump;
        QCoreApplication* app = QCoreApplication::instance();
        if (app && app->thread() == QThread::currentThread())
            pump->setParent(app);
    }
    return pump.data();
}

// Handle -> binding of the live bindings (read on their owner thread).
std::mutex g_mapLock;
std::unordered_map<HWND, ZrWndBinding*> g_bindings;

} // namespace

ZrWndBinding::ZrWndBinding(QWidget* widget)
    : QObject(widget), m_widget(widget), m_pump(PumpOfThisThread())
{
    setObjectName(QStringLiteral("ZrWndBinding"));
    m_hwnd = ZrCreateWindowHandle(this);
    std::lock_guard<std::mutex> g(g_mapLock);
    g_bindings[m_hwnd] = this;
}

ZrWndBinding::~ZrWndBinding()
{
    {
        std::lock_guard<std::mutex> g(g_mapLock);
        g_bindings.erase(m_hwnd);
    }
    ZrDestroyWindowHandle(m_hwnd);
}

ZrWndBinding* ZrWndBinding::Of(QWidget* widget, bool create)
{
    if (!widget)
        return nullptr;
    auto* b = widget->findChild<ZrWndBinding*>(QStringLiteral("ZrWndBinding"),
                                               Qt::FindDirectChildrenOnly);
    if (!b && create) {
        // A handle belongs to the thread that makes it: one made here would
        // deliver nowhere and die with this thread.
        if (QThread::currentThread() != widget->thread()) {
            ZRLOG(ZrWndBinding, "ZrWndBinding", ERROR)
                << "no window handle made for a widget of another thread: "
                << widget->metaObject()->className();
            return nullptr;
        }
        b = new ZrWndBinding(widget);
    }
    return b;
}

HWND ZrWndBinding::HwndOf(QWidget* widget)
{
    ZrWndBinding* b = Of(widget, true);
    return b ? b->GetHwnd() : nullptr;
}

HWND ZrWndBinding::ParentHwnd(QWidget* widget)
{
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (ZrWndBinding* b = Of(w, false))
            return b->GetHwnd();
    }
    return nullptr;
}

QWidget* ZrWndBinding::WidgetOf(HWND hwnd)
{
    std::lock_guard<std::mutex> g(g_mapLock);
    auto it = g_bindings.find(hwnd);
    return it == g_bindings.end() ? nullptr : it->second->m_widget;
}

void ZrWndBinding::SetHandler(UINT msg, Handler handler)
{
    m_handlers[msg] = std::move(handler);
}

void ZrWndBinding::RemoveHandler(UINT msg)
{
    m_handlers.erase(msg);
}

void ZrWndBinding::SetDefaultHandler(DefaultHandler handler)
{
    m_default = std::move(handler);
}

LRESULT ZrWndBinding::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto it = m_handlers.find(msg);
    if (it != m_handlers.end() && it->second) {
        Handler h = it->second;   // a handler may replace itself
        return h(wParam, lParam);
    }
    if (m_default)
        return m_default(msg, wParam, lParam);
    return 0;
}

void ZrWndBinding::MessagesPending()
{
    // Any thread: wake the owner thread, which dispatches in order.
    static_cast<ZrWndPump*>(m_pump)->Wake(m_hwnd);
}
