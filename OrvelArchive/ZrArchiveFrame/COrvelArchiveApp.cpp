/*
 * Starts the archive viewer and owns its main frame. InitInstance runs the steps in order: check
 * that an archive database is configured, run the common program start, switch the process to
 * archive mode, open the frame. A failing step returns false and leaves the later ones undone.
 */
#include "OrvelArchive/ZrArchiveFrame/COrvelArchiveApp.h"

#include "OrvelArchive/ZrArchiveFrame/CArchiveMainFrame.h"
#include "OrvelLab/ZrFrameDoc/ZrDBStartCheck.h"
#include "OrvelLab/ZrFrameDoc/ZrProgramStart.h"
#include "OrvelLab/ZrFrameDoc/ZrSingleInstance.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrDBTool/ZrDBToolImport.h"
#include "ZrTool/ZrTool/ZrIniFile.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUser/ZrUser/ZrUserRight.h"

COrvelArchiveApp::COrvelArchiveApp() = default;

COrvelArchiveApp::~COrvelArchiveApp()
{
    // The frame goes before m_pInstance, which is a member and is released only after this body.
    delete m_pMainWnd;
}

void COrvelArchiveApp::EnterArchiveMode()
{
    ZrUserRight::SetArchived(true);
    IC_ChromatogramMgr::bArchive = true;
    // The archive store reads section "dbimport" of "db.ini".
    ZrDBToolImport::GetInstance();
}

bool COrvelArchiveApp::HasArchiveDatabase()
{
    const std::string ini = ZrTool::GetApplicationPath() + "/db.ini";
    ZrIniFile file;
    // A missing file, an absent section and an empty one are treated alike.
    if (file.Load(ini) && !file.GetSection("dbimport").empty())
        return true;
    ZrMessageBox(QStringLiteral("没有设置归档数据库：%1 中没有 [dbimport] 节（归档数据库的 host、port、dbname、name、pwd）。")
                     .arg(QString::fromStdString(ini)));
    return false;
}

bool COrvelArchiveApp::InitInstance()
{
    // Without an archive database there would be nothing to show.
    if (!HasArchiveDatabase()) {
        m_nExitCode = ZrDBStartCheck::kExitNoDatabase;
        return false;
    }
    // Only a user of the data system may look into the archive.
    if (!ZrProgramStart::Start(m_pInstance, kInstanceName, kVersion, QStringLiteral("OrvelArchive"), m_nExitCode))
        return false;
    // Must precede the frame, whose panes and rights checks depend on these process-wide settings.
    EnterArchiveMode();

    m_pMainWnd = ZrProgramStart::OpenFrame<CArchiveMainFrame>();
    return m_pMainWnd != nullptr;
}

int COrvelArchiveApp::Run(int argc, char** argv)
{
    return ZrProgramStart::Run<COrvelArchiveApp>(argc, argv);
}
