/*
 * Starts a throwaway X server as a child process, optionally with openbox on it, and lets a test
 * query and drive the windows there. The constructor leaves the display name set only when each
 * requested start step succeeded, so a non-empty name is the one mark of success. Requests go
 * either through an xdotool child process or through an Xlib connection opened and closed within
 * the call. For tests that need their own QApplication on such a display, a gtest listener makes
 * one global instance before the tests and drops it after them.
 */
#include "OrvelLab/tests/support/XDisplay.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

// After gtest: Xlib's macros (None) would break its headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

XDisplay::XDisplay(bool windowManager, QSize screen)
{
    // The server takes the first free display itself and says which once it
    // listens: tests started together never share one.
    const QString size = QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height());
    m_server.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", size, "-nolisten", "tcp", "-noreset"});
    if (!m_server.waitForStarted(5000))
        return;
    QByteArray said;
    // The number can arrive in pieces, so output is gathered up to the newline; without that, "12"
    // could be taken for "1". A server that exits or stays silent for 30 seconds ends the wait.
    while (!said.contains('\n') && m_server.state() == QProcess::Running && m_server.waitForReadyRead(30000))
        said += m_server.readAllStandardOutput();
    bool number = false;
    const int n = said.trimmed().toInt(&number);
    if (!said.contains('\n') || !number)
        return;
    // Set before the window manager starts, since StartWindowManager and HasWindowManager both
    // read it. Output "57\n" gives ":57".
    m_name = QStringLiteral(":%1").arg(n);
    // Clearing the name makes Ok() false; the server itself keeps running until the destructor.
    if (windowManager && !StartWindowManager())
        m_name.clear();
}

XDisplay::~XDisplay()
{
    // The window manager goes first because it is a client of the server.
    for (QProcess* p : {&m_wm, &m_server}) {
        if (p->state() == QProcess::NotRunning)
            continue;
        p->terminate();
        if (!p->waitForFinished(5000))
            p->kill();
        // Also collects a killed process, so that no QProcess is destroyed while its child still
        // runs.
        p->waitForFinished(2000);
    }
}

bool XDisplay::StartWindowManager()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_name);
    m_wm.setProcessEnvironment(env);
    m_wm.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_wm.setStandardOutputFile(QProcess::nullDevice());
    m_wm.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!m_wm.waitForStarted(5000))
        return false;
    // A started process does not manage the screen yet. The check is repeated up to 400 times, 25
    // ms apart, so about 10 seconds, and given up early when openbox exits.
    for (int i = 0; i < 400 && m_wm.state() == QProcess::Running; ++i) {
        if (HasWindowManager())
            return true;
        QThread::msleep(25);
    }
    return false;
}

// The root window names the window manager's check window once it manages
// the screen.
bool XDisplay::HasWindowManager() const
{
    Display* d = XOpenDisplay(m_name.toLocal8Bit().constData());
    if (d == nullptr)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // A missing property still returns Success, with type None, hence the extra tests of type and
    // count.
    const bool found =
        XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False,
                           XA_WINDOW, &type, &format, &count, &after, &data) == Success
        && type == XA_WINDOW && count == 1;
    if (data != nullptr)
        XFree(data);
    XCloseDisplay(d);
    return found;
}

void XDisplay::Click(const QPoint& screenPoint, int count) const
{
    const QString x = QString::number(screenPoint.x()), y = QString::number(screenPoint.y());
    // A synced move waits for the pointer to move, which it never does when
    // it is there already.
    const QStringList at = Tool({"getmouselocation", "--shell"}).split('\n');
    // Whole lines are compared, so "X=10" is not found in "X=100".
    if (!at.contains("X=" + x) || !at.contains("Y=" + y))
        Tool({"mousemove", "--sync", x, y});
    Tool({"click", "--repeat", QString::number(count), "--delay", "80", "1"});
}

namespace {

std::unique_ptr<XDisplay> g_desktop;

class DesktopListener : public ::testing::EmptyTestEventListener {
public:
    explicit DesktopListener(QSize screen) : m_screen(screen) {}
    // Qt reads both variables when the application object is constructed, so it must be
    // constructed after this event. If the display failed, the environment stays as it was.
    void OnTestProgramStart(const ::testing::UnitTest&) override
    {
        g_desktop = std::make_unique<XDisplay>(true, m_screen);
        if (!g_desktop->Ok())
            return;
        setenv("DISPLAY", g_desktop->Name().toLocal8Bit().constData(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    // Ends the child processes here rather than during static destruction.
    void OnTestProgramEnd(const ::testing::UnitTest&) override { g_desktop.reset(); }

private:
    QSize m_screen;
};

}  // namespace

// The listener list takes ownership of the new listener. The constant result lets a static
// variable's initializer make the call.
bool XDisplay::RunTestsOnDesktop(QSize screen)
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new DesktopListener(screen));
    return true;
}

XDisplay* XDisplay::Desktop()
{
    return g_desktop && g_desktop->Ok() ? g_desktop.get() : nullptr;
}

QString XDisplay::Tool(const QStringList& args) const
{
    // A tool that cannot be started gives an empty string, just like one that prints nothing.
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_name);
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral("xdotool"), args);
    tool.waitForFinished(10000);
    return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
}

QStringList XDisplay::Windows(qint64 pid) const
{
    // With --all a window must meet each condition; xdotool otherwise accepts a match of one.
    return Tool({"search", "--all", "--onlyvisible", "--pid", QString::number(pid), "--name", ""})
        .split('\n', Qt::SkipEmptyParts);
}

QString XDisplay::WindowName(const QString& window) const
{
    return Tool({"getwindowname", window});
}

QRect XDisplay::Geometry(unsigned long window) const
{
    Display* d = XOpenDisplay(m_name.toLocal8Bit().constData());
    if (d == nullptr)
        return {};
    XWindowAttributes attributes {};
    int x = 0, y = 0;
    Window child = 0;
    QRect at;
    // The attributes give x and y relative to the parent, which is the window manager's frame once
    // the window is framed. Translating the window's own corner (0, 0) to the root gives the
    // screen position; the size excludes the frame.
    if (XGetWindowAttributes(d, window, &attributes) &&
        XTranslateCoordinates(d, window, attributes.root, 0, 0, &x, &y, &child))
        at = QRect(x, y, attributes.width, attributes.height);
    XCloseDisplay(d);
    return at;
}

bool XDisplay::AskToClose(const QString& window) const
{
    Display* d = XOpenDisplay(m_name.toLocal8Bit().constData());
    if (d == nullptr)
        return false;
    XEvent e {};
    e.xclient.type = ClientMessage;
    e.xclient.window = window.toULong();
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // True means the event was sent, not that the window closed: the program decides how to answer
    // it.
    const bool sent = XSendEvent(d, e.xclient.window, False, NoEventMask, &e) != 0;
    XFlush(d);
    XCloseDisplay(d);
    return sent;
}
