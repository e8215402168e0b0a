/*
 * Both programs share one start and stop sequence and differ only in the model and the factory
 * they hand to it. The application object comes before any window and the factory entry before the
 * frame. A termination signal goes through a pipe into the event loop and closes the frame there.
 * The proxies stop while the frame still lives, the device only once it is gone.
 */
#include "ZrAutoSamplerK8/src/CZrAutoSamplerApp.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <csignal>
#include <unistd.h>

#include "ZrAutoSamplerK8/src/CMainFrame.h"
#include "ZrAutoSamplerK8/src/ZrASModel.h"
#include "ZrDeviceFamily/ZrFamilyFactory.h"
#include "ZrDevicePlus/ZrFactoryMgr.h"
#include "ZrTool/ZrTool/ZrLog.h"

namespace {
int g_termPipe[2] = {-1, -1};

// Runs in signal context, where only async-signal-safe calls are allowed: write is one, a Qt call
// is not.
void OnTerm(int)
{
    const char byte = 1;
    (void)!write(g_termPipe[1], &byte, 1);
}

// SIGTERM and SIGINT ask the frame to close, as its close button does.
void CloseOnTerm(CMainFrame& frame)
{
    if (pipe(g_termPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_termPipe[0], QSocketNotifier::Read, &frame);
    QObject::connect(notifier, &QSocketNotifier::activated, &frame, [&frame] {
        char byte;
        (void)!read(g_termPipe[0], &byte, 1);
        frame.close();
    });
    // Installed last, so that the handler finds the pipe open and the notifier listening.
    struct sigaction action = {};
    action.sa_handler = OnTerm;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

int RunProgram(int argc, char** argv, ZrASModel& model, const char* typeId, std::function<ZrObj*()> creator)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Local AppWizard-Generated Applications"));
    QApplication::setApplicationName(model.Title());
    ZrFactoryMgr::TInfo info(typeId, std::move(creator));
    int result = 0;
    {
        CMainFrame frame(model);
        if (!frame.Create()) {
            ZRLOG(LogOrvel, "LogOrvel", ERROR) << "主框架创建失败";
            return 1;
        }
        for (ZrASProxy* proxy : model.GetSequenceProxies()) {
            QWidget* view = model.CreateSequenceView(proxy);
            frame.AddSequenceView(view);
            if (view)
                ZRLOG(LogOrvel, "LogOrvel", INFO) << "序列窗口 " << view->windowTitle().toStdString();
        }
        CloseOnTerm(frame);
        frame.showMaximized();
        ZRLOG(LogOrvel, "LogOrvel", INFO) << model.Title().toStdString() << " 已启动";
        result = app.exec();
        // Inside the scope, so the window the proxies were given still exists while they stop.
        model.StopProxies();
    }
    model.GetSet().GetModule()->StopDevice();
    return result;
}
}

int CZrAutoSamplerK8App::Run(int argc, char** argv)
{
    ZrASK8Model model;
    return RunProgram(argc, argv, model, "4CC844F7-B8AD-45CA-A864-EF5E7CCEC074", &ZrFactoryASK8::createInstance);
}

int CZrAutoSamplerK4App::Run(int argc, char** argv)
{
    ZrASK4Model model;
    return RunProgram(argc, argv, model, "1CCDF9D6-9D43-4D5C-B0C3-48CB451BFB94", &ZrFactoryASK4::createInstance);
}
