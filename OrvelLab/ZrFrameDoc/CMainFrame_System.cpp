// The commands of the system tab and the user drop-down, and the looks.
#include "OrvelLab/ZrFrameDoc/CMainFrame.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QProcess>

#include "OrvelLab/ZrFrameDoc/CAboutDlg.h"
#include "OrvelLab/ZrFrameDoc/LabLog.h"
#include "OrvelLab/ZrFrameDoc/OrvelLabIds.h"
#include "OrvelLab/ZrFrameDoc/ZrLabDocs.h"
#include "OrvelLab/ZrFrameDoc/ZrLabTheme.h"
#include "OrvelLab/ZrFrameDoc/ZrRibbon.h"
#include "ZrCDS/Instrument/ui/IC_TreeInstrumentController.h"
#include "ZrCDS/ProcessView/ZrChromPane.h"
#include "ZrCDS/ProcessView/ZrColumnDlg.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ProjectView/ZrAuditTrailViewDlg.h"
#include "ZrCDS/ProjectView/ZrProjectNew_Dlg.h"
#include "ZrCDS/ProjectView/ZrProjectOpenDlg.h"
#include "ZrCDS/ProjectView/ZrProjectSelectDlg.h"
#include "ZrCDS/ProjectView/ZrSystemSetupDlg.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/RecourceChange/ResourceChange.h"
#include "ZrUser/ZrUser/ZrUserInfoMgr.h"
#include "ZrUser/ZrUser/ZrUserOperateMgr.h"
#include "ZrUser/ZrUser/ZrUserRight.h"
#include "ZrUserUI/ZrUserUI/ZrModifyPwdDlg.h"
#include "ZrUserUI/ZrUserUI/ZrRoleMgrDlg.h"
#include "ZrUserUI/ZrUserUI/ZrUserDlg.h"

namespace {

bool IsAdmin()
{
    // The current user is read at each call, so a change of user takes effect the next time a
    // command's state is asked for.
    return ZrUserInfoMgr::GetInstance()->GetCurrentUserCopy().IsAdmin();
}

}  // namespace

// Administration commands depend on the administrator role and project commands on the user's
// single rights. Ids not listed, such as the password change or the audit trail, are enabled for
// everyone.
bool CMainFrame::IsSystemCmdEnabled(int id) const
{
    switch (id) {
    case ID_USER_MANAGE:
    case ID_ROLE_MANAGE:
    case ID_SYSTEM_SETUP:
        return IsAdmin();
    case ID_CLEAR_LOG:
        // One run at a time, by an administrator.
        return IsAdmin() && m_pClearLog == nullptr;
    case ID_PROJECT_NEW:
        return ZrUserRight::IsCanOperate(MODULE_PROJECT, RIGHT_ADD);
    case ID_PROJECT_OPEN:
    case ID_PROJECT_VIEW:
        return ZrUserRight::IsCanOperate(MODULE_PROJECT, RIGHT_VIEW);
    case ID_PROJECT_MODIFY:
        return ZrUserRight::IsCanOperate(MODULE_PROJECT, RIGHT_MODIFY);
    default:
        return true;
    }
}

// Each case runs to the end of its dialog or call and then leaves the switch, so all commands
// share the update at the bottom.
void CMainFrame::OnSystemCmd(int id)
{
    switch (id) {
    case ID_USER_MANAGE: {
        // The braces limit the resource switch to this case. It is declared before the dialog and
        // so ends after it.
        ResourceChange change(QStringLiteral("ZrUserUI.dll"));
        ZrUserDlg dlg(this);
        dlg.DoModal();
        break;
    }
    case ID_ROLE_MANAGE:
        ZrRoleMgrDlg::OpenRoleManager();
        break;
    case ID_MODIFY_PWD:
        ZrModifyPwdDlg::ModifyPwd();
        break;
    case ID_PROJECT_NEW:
        ZrProjectNew_Dlg::MakeNewPorject();
        break;
    case ID_PROJECT_OPEN:
        SwitchProject();
        break;
    case ID_PROJECT_VIEW:
    case ID_PROJECT_MODIFY: {
        ZrProjectOpenDlg dlg(id == ID_PROJECT_VIEW ? OPEN_VIEW : OPEN_MODIFY, this);
        dlg.DoModal();
        break;
    }
    case ID_VIEW_CHROM_PANE:
        // The two panes take each other's place: showing one closes the other, here and in the
        // next case.
        ShowPane(ID_PANE_CHROM, true);
        ClosePane(ID_PANE_INSTRUMENT);
        break;
    case ID_VIEW_INSTRUMENT_PANE:
        ShowPane(ID_PANE_INSTRUMENT, true);
        ClosePane(ID_PANE_CHROM);
        break;
    case ID_AUDIT_TRAIL:
        ShowAuditTrail();
        break;
    case ID_CLEAR_LOG:
        ClearLogs();
        break;
    case ID_COLUMN_SIMULATOR: {
        ResourceChange change(QStringLiteral("ZrCDS.dll"));
        ZrColumnDlg dlg(this);
        dlg.DoModal();
        break;
    }
    case ID_ARCHIVE_VIEW:
        // Started as an independent process that is not waited for and keeps running if this
        // program ends.
        QProcess::startDetached(QString::fromStdString(ZrTool::GetApplicationPath() + "/OrvelArchive"), {});
        break;
    case ID_SYSTEM_SETUP:
        ZrSystemSetupDlg::ShowSystemSetupDlg();
        break;
    default:
        break;
    }
    // A command may have changed the user's rights, the project or the state of the log clearing,
    // so the enabled states are worked out again.
    UpdateCommandUI();
}

void CMainFrame::ShowAuditTrail()
{
    // Created on first use and then kept, so later calls show the same window again. The resource
    // switch is needed only while the window is being created.
    if (m_pAuditTrailView == nullptr) {
        ResourceChange change(QStringLiteral("ZrCDS.dll"));
        m_pAuditTrailView = new ZrAuditTrailViewDlg;
        m_pAuditTrailView->CreateWnd(this);
    }
    m_pAuditTrailView->show();
    // If the window is already open behind others, show() alone would not bring it forward.
    m_pAuditTrailView->raise();
}

void CMainFrame::SwitchProject()
{
    // Everything that can refuse or cancel comes before the first change: the two state checks,
    // the choice of project and the closing of windows. Leaving at any of these steps keeps the
    // current project.
    ZrProjectMgr& projects = ZrProjectMgr::GetInstance();
    ZrProject* current = projects.GetCurProject();
    if (current != nullptr && current->IsRunning()) {
        ZrMessageBox(this, QStringLiteral("当前项目正在分析样品，不能切换到其他项目"));
        return;
    }
    if (current != nullptr && current->IsSeqPausing()) {
        ZrMessageBox(this, QStringLiteral("当前项目有序列处于分析样品暂停状态，不能切换到其他项目"));
        return;
    }
    ZrProject* chosen = ZrProjectSelectDlg::GetProject();
    // Null means that nothing was chosen. Choosing the current project again ends here too, so its
    // windows are not closed for nothing.
    if (chosen == nullptr || chosen == current)
        return;
    // Every window but the instruments' run-time windows closes, each
    // changed one kept or discarded first; cancelled, nothing switches.
    if (!m_pDocs->CloseDocsOnProjectChange())
        return;
    // Cleared after the windows have closed, so no closing document still relies on the detail
    // data, and before the new project becomes current.
    IC_ChromatogramMgr::GetInstance()->ClearDetailData();
    projects.SetCurProject(chosen);
    if (m_pChromPane)
        m_pChromPane->SetCurProject(chosen);
    // RefreshSeqs() receives no project, so the new one has to be current before it is called.
    m_pTreeController->RefreshSeqs();
}

void CMainFrame::ClearLogs()
{
    // Only an administrator clears the logs; the script runs with the
    // program's own rights while the window stays usable.
    if (!IsAdmin() || m_pClearLog != nullptr)
        return;
    const QString folder = QString::fromStdString(ZrTool::GetApplicationPath());
    auto* process = new QProcess(this);
    process->setWorkingDirectory(folder);
    process->setProgram(folder + QStringLiteral("/DelLog.sh"));
    // The script's output goes straight to this program's own output streams, so nothing has to be
    // read from the process.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // Connected before the start so that the handler is in place when the script ends. It logs the
    // result, and a crash counts as a failure whatever the exit code.
    connect(process, &QProcess::finished, this, [this, process](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0)
            LABLOG(ERROR) << "DelLog.sh ended with " << code << (status == QProcess::NormalExit ? "" : " (crashed)");
        else
            LABLOG(INFO) << "logs cleared";
        // Deletion is deferred because this runs inside a signal of the same process object.
        // Clearing the pointer is what enables the command again.
        process->deleteLater();
        m_pClearLog = nullptr;
        UpdateCommandUI();
    });
    process->start();
    // Waits for the script to start, not for it to end. A process that fails to start does not
    // emit finished, so this branch cleans up by itself.
    if (!process->waitForStarted()) {
        // The error code and text are read before the object is deleted. m_pClearLog has not been
        // set yet, so the command can be tried again.
        const int code = static_cast<int>(process->error());
        LABLOG(ERROR) << "DelLog.sh not started: " << process->errorString().toStdString();
        delete process;
        ZrMessageBox(this, QStringLiteral("ShellExecuteEx error,error code:%1").arg(code));
        return;
    }
    // Set once the script is running; from here until the finished handler resets it, a second run
    // is refused. The operation is recorded at the start, whatever the script's later result.
    m_pClearLog = process;
    ZrUserOperateMgr::GetInstance()->RecordOperation(MODULE_USER, "DelLog.sh", "", "清空日志", "", "", "");
    UpdateCommandUI();
}

void CMainFrame::OnThemeCmd(int id)
{
    if (ZrLabTheme::Apply(id) && m_pRibbon) {
        // Read after Apply(), so the underline of the selected tab takes the new look's highlight
        // colour, given as text such as #3366cc. Setting the style sheet replaces the ribbon's
        // previous one, so repeated changes do not pile up.
        const QString accent = QApplication::palette().color(QPalette::Highlight).name();
        m_pRibbon->setStyleSheet(QStringLiteral("QTabBar::tab:selected { border-bottom: 3px solid %1; }").arg(accent));
    }
    // Stored as an offset, so ID_THEME_FIRST itself is saved as 0 and the id two above it as 2.
    // Code that reads it has to add ID_THEME_FIRST back before calling Apply().
    ZrTool::SetIniInt("Theme", "ID", id - ID_THEME_FIRST, ProcessSetInfoPath());
}

void CMainFrame::OnAppAbout()
{
    CAboutDlg dlg(this);
    dlg.DoModal();
}
