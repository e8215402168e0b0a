#pragma once
// A private X server (Xvfb) for a test that starts the program itself, and
// what the test does on it that xdotool cannot: ask a window to close as a
// window manager would.
#include <QProcess>
#include <QString>
#include <QStringList>

class XDisplay {
public:
    XDisplay();
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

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

private:
    QProcess m_server;
    QString m_name;
};
