// The archive viewer program.
#include "OrvelArchive/ZrArchiveFrame/COrvelArchiveApp.h"

int main(int argc, char** argv)
{
    return COrvelArchiveApp::Run(argc, argv);
}
