#include "OrvelLab/ZrFrameDoc/ZrProgramStart.h"

#include <QCoreApplication>
#include <QString>

#include "OrvelLab/ZrFrameDoc/ZrCrashReport.h"
#include "OrvelLab/ZrFrameDoc/ZrDBStartCheck.h"
#include "OrvelLab/ZrFrameDoc/ZrSingleInstance.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUserUI/ZrUserUI/ZrUserFullScreenLoginDlg.h"

namespace ZrProgramStart {

bool Start(std::unique_ptr<ZrSingleInstance>& instance, const char* instanceName, const char* version,
           const QString& applicationName, int& exitCode)
{
    exitCode = 0;
    instance = std::make_unique<ZrSingleInstance>(instanceName);
    if (!instance->IsFirst()) {
        ZrMessageBox(QStringLiteral("该程序已经运行"));
        instance.reset();
        return false;
    }
    ZrCrashReport::Install(ZrCrashReport::DefaultFolder(), version);

    // An unreachable server or a refused login ends the program with one
    // message, before the login would wait on it.
    if (!ZrDBStartCheck::Connect()) {
        exitCode = ZrDBStartCheck::kExitNoDatabase;
        return false;
    }

    // Only a user of the data system gets further.
    if (ZrUserFullScreenLoginDlg::OpenUserLogin() != 1)
        return false;

    QCoreApplication::setOrganizationName(QStringLiteral("Local AppWizard-Generated Applications"));
    QCoreApplication::setApplicationName(applicationName);
    return true;
}

} // namespace ZrProgramStart
