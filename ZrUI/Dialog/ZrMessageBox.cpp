/*
 * Answers message boxes with Win32-style flags and ids on top of QMessageBox. A call first goes to
 * the installed hook, on whatever thread it comes from; without one, a call off the GUI thread is
 * logged and answered at once, and any other builds a box from the button and icon bits of its
 * type and turns the pressed button into an id. The hook is shared between threads and guarded by
 * g_hookLock.
 */
#include "ZrUI/Dialog/ZrMessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <mutex>

#include "ZrTool/ZrTool/ZrLog.h"

struct ZrMessageBoxTag;

namespace {
std::mutex g_hookLock;
ZrMessageBoxHook g_hook;

QMessageBox::Icon IconOf(UINT type)
{
    // The icon bits form one number, not separate flags: MB_ICONWARNING (0x30) holds the bits of
    // both MB_ICONERROR (0x10) and MB_ICONQUESTION (0x20), so the whole masked value is compared.
    switch (type & MB_ICONMASK) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}
} // namespace

ZrMessageBoxHook ZrSetMessageBoxHook(ZrMessageBoxHook hook)
{
    std::lock_guard<std::mutex> g(g_hookLock);
    ZrMessageBoxHook prev = std::move(g_hook);
    g_hook = std::move(hook);
    return prev;
}

int ZrMessageBox(QWidget* parent, const QString& text, const QString& caption, UINT type)
{
    ZrMessageBoxHook hook;
    {
        std::lock_guard<std::mutex> g(g_hookLock);
        // Copied so that the hook runs without the lock; a hook that installs another one would
        // otherwise deadlock on g_hookLock.
        hook = g_hook;
    }
    if (hook)
        return hook(text, caption, type);
    if (!qApp || QThread::currentThread() != qApp->thread()) {
        // Boxes are only shown on the GUI thread; a worker must post instead.
        ZRLOG(ZrMessageBoxTag, "ZrUI", ERROR) << "message box off the GUI thread not shown: "
                                              << text.toStdString();
        // A Yes/No question gets IDCANCEL here too, so callers should test for IDYES rather than
        // for IDNO.
        return (type & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;
    }

    QMessageBox box(parent);
    // Over a pop-up of ours kept on top (the vial tray), not hidden by it.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && (w->windowFlags() & Qt::WindowStaysOnTopHint)) {
            box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
            break;
        }
    box.setIcon(IconOf(type));
    box.setText(text);
    box.setWindowTitle(caption.isEmpty() ? QApplication::applicationName() : caption);
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case MB_YESNOCANCEL:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case MB_YESNO:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    default:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: return (type & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;
    }
}

int ZrMessageBox(const QString& text, UINT type)
{
    return ZrMessageBox(nullptr, text, QString(), type);
}
