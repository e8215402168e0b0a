// The ASK8 autosampler program.
#include "ZrAutoSamplerK8/src/CZrAutoSamplerApp.h"
#include "ZrUI/Tool/ZrQtTranslations.h"

int main(int argc, char** argv)
{
    ZrInstallQtTranslations();
    // The value Run returns becomes the exit code of the process.
    return CZrAutoSamplerK8App::Run(argc, argv);
}
