#include <QApplication>

#include "ZrDeviceDebugTool/ui/CZrDeviceDebugToolApp.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    CZrDeviceDebugToolApp theApp;
    theApp.InitInstance();
    return 0;
}
