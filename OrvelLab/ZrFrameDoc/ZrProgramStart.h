#pragma once
// The start both programs make before their own steps: one running copy
// per user, the crash handler, the database check, the login, then the
// organisation and application names.
#include <QApplication>
#include <QString>

#include <memory>

class ZrSingleInstance;

namespace ZrProgramStart {

// False ends the program with exitCode: a second copy (told so), an
// unreachable database or a cancelled login. instance keeps the copy's
// lock while the program runs.
bool Start(std::unique_ptr<ZrSingleInstance>& instance, const char* instanceName, const char* version,
           const QString& applicationName, int& exitCode);

// The main frame made and shown maximised; null, and no frame left, when
// it could not be made.
template <class Frame>
Frame* OpenFrame()
{
    auto* frame = new Frame;
    if (!frame->OnCreate()) {
        delete frame;
        return nullptr;
    }
    frame->showMaximized();
    return frame;
}

// main(): the application, the program's start, the event loop; the
// program object, and with it its frame, ends before the answer.
template <class App>
int Run(int argc, char** argv)
{
    QApplication application(argc, argv);
    App app;
    if (!app.InitInstance())
        return app.ExitCode();
    return QApplication::exec();
}

} // namespace ZrProgramStart
