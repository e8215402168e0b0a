#include "OrvelLab/tests/support/XDisplay.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <X11/Xlib.h>

XDisplay::XDisplay()
{
    for (int n = 91 + static_cast<int>(QCoreApplication::applicationPid() % 400); n < 999; n += 7) {
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
        if (QFile::exists(socket) || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            continue;
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral(":%1").arg(n), "-screen", "0", "1280x1024x24",
                                                "-nolisten", "tcp", "-noreset"});
        if (!m_server.waitForStarted(5000))
            return;
        for (int i = 0; i < 200 && m_server.state() == QProcess::Running && !QFile::exists(socket); ++i)
            QThread::msleep(25);
        if (m_server.state() == QProcess::Running && QFile::exists(socket)) {
            m_name = QStringLiteral(":%1").arg(n);
            return;
        }
        m_server.waitForFinished(1000);
    }
}

XDisplay::~XDisplay()
{
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
        m_server.waitForFinished(2000);
    }
}

QString XDisplay::Tool(const QStringList& args) const
{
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
    return Tool({"search", "--all", "--onlyvisible", "--pid", QString::number(pid), "--name", ""})
        .split('\n', Qt::SkipEmptyParts);
}

QString XDisplay::WindowName(const QString& window) const
{
    return Tool({"getwindowname", window});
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
    const bool sent = XSendEvent(d, e.xclient.window, False, NoEventMask, &e) != 0;
    XFlush(d);
    XCloseDisplay(d);
    return sent;
}
