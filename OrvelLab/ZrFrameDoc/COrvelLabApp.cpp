#include "OrvelLab/ZrFrameDoc/COrvelLabApp.h"

#include <QApplication>

#include "OrvelLab/ZrFrameDoc/CMainFrame.h"
#include "OrvelLab/ZrFrameDoc/LabLog.h"
#include "OrvelLab/ZrFrameDoc/ZrCrashReport.h"
#include "OrvelLab/ZrFrameDoc/ZrDBStartCheck.h"
#include "OrvelLab/ZrFrameDoc/ZrSingleInstance.h"
#include "ZrDBTool/db/ZrDBPool_MySql.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUserUI/ZrUserUI/ZrUserFullScreenLoginDlg.h"

COrvelLabApp::COrvelLabApp() = default;

COrvelLabApp::~COrvelLabApp()
{
    delete m_pMainWnd;
}

bool COrvelLabApp::InitInstance()
{
    m_nExitCode = 0;
    m_pInstance = std::make_unique<ZrSingleInstance>(kInstanceName);
    if (!m_pInstance->IsFirst()) {
        ZrMessageBox(QStringLiteral("该程序已经运行"));
        m_pInstance.reset();
        return false;
    }
    ZrCrashReport::Install(ZrCrashReport::DefaultFolder(), kVersion);

    // An unreachable server or a refused login ends the program with one
    // message, before the login would wait on it.
    if (!ZrDBStartCheck::Connect()) {
        m_nExitCode = ZrDBStartCheck::kExitNoDatabase;
        return false;
    }

    if (ZrUserFullScreenLoginDlg::OpenUserLogin() != 1)
        return false;

    QCoreApplication::setOrganizationName(QStringLiteral("Local AppWizard-Generated Applications"));
    QCoreApplication::setApplicationName(QStringLiteral("OrvelLab"));
    // However many connections open, start-up goes on; statements open
    // more on demand.
    if (!ZrDBPool_MySql::GetInstance().InitConnect())
        LABLOG(WARNING) << "the database pool opened no connection at start";

    auto* frame = new CMainFrame;
    if (!frame->OnCreate()) {
        delete frame;
        return false;
    }
    m_pMainWnd = frame;
    frame->showMaximized();
    return true;
}

int COrvelLabApp::Run(int argc, char** argv)
{
    QApplication app(argc, argv);
    COrvelLabApp theApp;
    if (!theApp.InitInstance())
        return theApp.ExitCode();
    return QApplication::exec();
}
