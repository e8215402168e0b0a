#include "OrvelArchive/ZrArchiveFrame/COrvelArchiveApp.h"

#include "OrvelArchive/ZrArchiveFrame/CArchiveMainFrame.h"
#include "OrvelLab/ZrFrameDoc/ZrProgramStart.h"
#include "OrvelLab/ZrFrameDoc/ZrSingleInstance.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrDBTool/ZrDBToolImport.h"
#include "ZrUser/ZrUser/ZrUserRight.h"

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
    // Only a user of the data system may look into the archive.
    if (!ZrProgramStart::Start(m_pInstance, kInstanceName, kVersion, QStringLiteral("OrvelArchive"), m_nExitCode))
        return false;
    EnterArchiveMode();

    m_pMainWnd = ZrProgramStart::OpenFrame<CArchiveMainFrame>();
    return m_pMainWnd != nullptr;
}

int COrvelArchiveApp::Run(int argc, char** argv)
{
    return ZrProgramStart::Run<COrvelArchiveApp>(argc, argv);
}
