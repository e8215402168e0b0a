/*
 * Gives Qt the organization and application names before the main dialog exists, then blocks in
 * that dialog until it closes.
 */
#include "ZrDeviceDebugTool/ui/CZrDeviceDebugToolApp.h"

#include <QCoreApplication>

#include "ZrDeviceDebugTool/ui/CZrDeviceDebugToolDlg.h"

bool CZrDeviceDebugToolApp::InitInstance()
{
    QCoreApplication::setOrganizationName(QStringLiteral("应用程序向导生成的本地应用程序"));
    QCoreApplication::setApplicationName(QStringLiteral("ZrDeviceDebugTool"));
    CZrDeviceDebugToolDlg dlg;
    dlg.DoModal();
    return false;
}
