#pragma once
// A private X server (Xvfb) for a test that starts the program itself, and
// what the test does on it that xdotool cannot: ask a window to close as a
// window manager would. With a window manager (openbox) it is a user's
// desktop: windows are framed, placed and focused by it.
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

class XDisplay {
public:
    explicit XDisplay(bool windowManager = false, QSize screen = QSize(1280, 1024));
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // The server runs, and the window manager when one was asked for.
    bool Ok() const { return !m_name.isEmpty(); }
    // ":<n>"
    const QString& Name() const { return m_name; }

    // Visible windows of the process, by xdotool.
    QStringList Windows(qint64 pid) const;
    QString WindowName(const QString& window) const;
    // xdotool with these arguments on this display; its output.
    QString Tool(const QStringList& args) const;
    // Sends WM_DELETE_WINDOW to the window.
    bool AskToClose(const QString& window) const;
    // Where the window lies on the screen as the server has it (the window
    // manager moves and sizes windows on its own); empty when unknown.
    QRect Geometry(unsigned long window) const;
    // Moves the pointer to a point of the screen and clicks there (count
    // clicks in a row: 2 is a double click).
    void Click(const QPoint& screenPoint, int count = 1) const;

    // Makes the test program's own QApplication open on a private display
    // with a window manager, made when the tests start (not when they are
    // only listed) and ended after them. Called from a static initializer of
    // the test file, before the application object exists.
    static bool RunTestsOnDesktop(QSize screen);
    // That display, null when none runs.
    static XDisplay* Desktop();

private:
    bool StartWindowManager();
    bool HasWindowManager() const;

    QProcess m_server;
    QProcess m_wm;
    QString m_name;
};
