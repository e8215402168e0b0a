/*
 * Runs the ordered start-up behind the main window: the start step, which may end the program with
 * an exit code, then the database pool, then the frame, so the frame opens after the pool was
 * tried.
 */
#include "OrvelLab/ZrFrameDoc/COrvelLabApp.h"

#include "OrvelLab/ZrFrameDoc/CMainFrame.h"
#include "OrvelLab/ZrFrameDoc/LabLog.h"
#include "OrvelLab/ZrFrameDoc/ZrProgramStart.h"
#include "OrvelLab/ZrFrameDoc/ZrSingleInstance.h"
#include "ZrDBTool/db/ZrDBPool_MySql.h"

COrvelLabApp::COrvelLabApp() = default;

COrvelLabApp::~COrvelLabApp()
{
    // The lock in m_pInstance is a member and outlives this body, so the frame goes first.
    delete m_pMainWnd;
}

bool COrvelLabApp::InitInstance()
{
    if (!ZrProgramStart::Start(m_pInstance, kInstanceName, kVersion, QStringLiteral("OrvelLab"), m_nExitCode))
        return false;
    // However many connections open, start-up goes on; statements open
    // more on demand.
    if (!ZrDBPool_MySql::GetInstance().InitConnect())
        LABLOG(WARNING) << "the database pool opened no connection at start";

    m_pMainWnd = ZrProgramStart::OpenFrame<CMainFrame>();
    return m_pMainWnd != nullptr;
}

int COrvelLabApp::Run(int argc, char** argv)
{
    return ZrProgramStart::Run<COrvelLabApp>(argc, argv);
}
