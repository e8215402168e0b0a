#include "OrvelArchive/ZrArchiveFrame/COrvelArchiveApp.h"

#include <QApplication>

#include "OrvelArchive/ZrArchiveFrame/CArchiveMainFrame.h"
#include "OrvelLab/ZrFrameDoc/ZrCrashReport.h"
#include "OrvelLab/ZrFrameDoc/ZrDBStartCheck.h"
#include "OrvelLab/ZrFrameDoc/ZrSingleInstance.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrDBTool/ZrDBToolImport.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUser/ZrUser/ZrUserRight.h"
#include "ZrUserUI/ZrUserUI/ZrUserFullScreenLoginDlg.h"

COrvelArchiveApp::COrvelArchiveApp() = default;

COrvelArchiveApp::~COrvelArchiveApp()
{
    delete m_pMainWnd;
}

void COrvelArchiveApp::EnterArchiveMode()
{
    ZrUserRight::SetArchived(true);
    IC_ChromatogramMgr::bArchive = true;
    // The archive store reads section "dbimport" of "db.ini".
    ZrDBToolImport::GetInstance();
}

bool COrvelArchiveApp::InitInstance()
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

    // Only a user of the data system may look into the archive.
    if (ZrUserFullScreenLoginDlg::OpenUserLogin() != 1)
        return false;
    EnterArchiveMode();

    QCoreApplication::setOrganizationName(QStringLiteral("Local AppWizard-Generated Applications"));
    QCoreApplication::setApplicationName(QStringLiteral("OrvelArchive"));

    auto* frame = new CArchiveMainFrame;
    if (!frame->OnCreate()) {
        delete frame;
        return false;
    }
    m_pMainWnd = frame;
    frame->showMaximized();
    return true;
}

int COrvelArchiveApp::Run(int argc, char** argv)
{
    QApplication app(argc, argv);
    COrvelArchiveApp theApp;
    if (!theApp.InitInstance())
        return theApp.ExitCode();
    return QApplication::exec();
}
