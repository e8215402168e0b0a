// The workstation program.
#include "OrvelLab/ZrFrameDoc/COrvelLabApp.h"
#include "ZrUI/Tool/ZrQtTranslations.h"

int main(int argc, char** argv)
{
    // Comes before Run, whose result becomes the exit status.
    ZrInstallQtTranslations();
    return COrvelLabApp::Run(argc, argv);
}
