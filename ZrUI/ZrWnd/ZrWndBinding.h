#pragma once
// Binds a QWidget to a window handle of the platform layer: messages posted
// or sent to the handle run on the widget's thread, in order, through the
// handlers registered per message number.
#include <QObject>
#include <QPointer>
#include <functional>
#include <unordered_map>

#include "ZrTool/platform/ZrWinTypes.h"
#include "ZrTool/platform/ZrWindow.h"

class QWidget;

class ZrWndBinding : public QObject, public ZrWindowReceiver {
    Q_OBJECT
public:
    using Handler = std::function<LRESULT(WPARAM, LPARAM)>;
    using DefaultHandler = std::function<LRESULT(UINT, WPARAM, LPARAM)>;

    // Creates the handle on the calling thread; the binding is a child of
    // the widget and ends with it.
    explicit ZrWndBinding(QWidget* widget);
    ~ZrWndBinding() override;

    // The widget's binding; made on first use when create is set.
    static ZrWndBinding* Of(QWidget* widget, bool create = true);
    // The widget's handle (binding made on first use); null for null.
    static HWND HwndOf(QWidget* widget);
    // Handle of the nearest bound ancestor of the widget (not itself).
    static HWND ParentHwnd(QWidget* widget);
    // The widget bound to a live handle of the calling thread, or null.
    static QWidget* WidgetOf(HWND hwnd);

    HWND GetHwnd() const { return m_hwnd; }
    QWidget* GetWidget() const { return m_widget; }

    // One handler per message number; a later one replaces the earlier.
    void SetHandler(UINT msg, Handler handler);
    void RemoveHandler(UINT msg);
    // Runs for messages without their own handler.
    void SetDefaultHandler(DefaultHandler handler);

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void MessagesPending() override;

private:
    QWidget* m_widget;
    HWND m_hwnd = nullptr;
    QObject* m_pump;   // lives on the owner thread, receives the wake-up events
    std::unordered_map<UINT, Handler> m_handlers;
    DefaultHandler m_default;
};
