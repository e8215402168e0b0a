// The workstation program.
#include "OrvelLab/ZrFrameDoc/COrvelLabApp.h"

int main(int argc, char** argv)
{
    return COrvelLabApp::Run(argc, argv);
}
