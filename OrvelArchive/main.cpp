// The archive viewer program.
#include "OrvelArchive/ZrArchiveFrame/COrvelArchiveApp.h"
#include "ZrUI/Tool/ZrQtTranslations.h"

// Installs Qt's translations before the viewer runs, whose result becomes the exit status.
int main(int argc, char** argv)
{
    ZrInstallQtTranslations();
    return COrvelArchiveApp::Run(argc, argv);
}
