/*
 * Creates the QApplication before theApp, runs InitInstance, and returns 0 once that finishes.
 */
#include <QApplication>

#include "ZrDeviceDebugTool/ui/CZrDeviceDebugToolApp.h"
#include "ZrUI/Tool/ZrQtTranslations.h"

int main(int argc, char** argv)
{
    ZrInstallQtTranslations();
    QApplication app(argc, argv);
    CZrDeviceDebugToolApp theApp;
    theApp.InitInstance();
    return 0;
}
