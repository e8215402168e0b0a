/*
 * Routes Ctrl+C to the nearest window that can translate it. One application-wide event filter
 * sees key presses first, climbs from the receiving widget through its parents and asks each
 * ZrAccelTarget on the way, which may then use SendCommandOf to turn the key into WM_COMMAND.
 */
#include "ZrUI/Pane/ZrAccelTable.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "ZrTool/platform/ZrWindow.h"
#include "ZrUI/ZrWnd/ZrWndMessages.h"

namespace {

class ZrAccelFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* obj, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress || !obj->isWidgetType())
            return false;
        auto* key = static_cast<QKeyEvent*>(e);
        if (ZrAccelTable::CommandOf(key) == 0)
            return false;
        // An owned dialog still has a parentWidget, so the climb goes past it to its owner when
        // nothing nearer took the key.
        for (QWidget* w = static_cast<QWidget*>(obj); w; w = w->parentWidget()) {
            if (auto* t = dynamic_cast<ZrAccelTarget*>(w)) {
                if (t->TranslateAccelerator(key))
                    return true;
            }
            if (w->isWindow() && !w->parentWidget())
                break;
        }
        return false;
    }
};

} // namespace

UINT ZrAccelTable::CommandOf(const QKeyEvent* key)
{
    // The keypad modifier is masked out, while Ctrl+Shift+C still differs from Ctrl+C and gives 0.
    const auto mods = key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    if (key->key() == Qt::Key_C && mods == Qt::ControlModifier)
        return ID_EDIT_COPY;
    return 0;
}

bool ZrAccelTable::SendCommandOf(HWND window, const QKeyEvent* key)
{
    const UINT cmd = CommandOf(key);
    if (!cmd)
        return false;
    SendMessage(window, WM_COMMAND, cmd, 0);
    return true;
}

void ZrAccelTable::Install()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // Dialogs call this on each initialisation; the lookup by name keeps a single filter, owned by
    // the application.
    if (app->findChild<QObject*>(QStringLiteral("ZrAccelFilter"), Qt::FindDirectChildrenOnly))
        return;
    auto* filter = new ZrAccelFilter(app);
    filter->setObjectName(QStringLiteral("ZrAccelFilter"));
    app->installEventFilter(filter);
}
