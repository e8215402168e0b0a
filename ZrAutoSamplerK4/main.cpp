// The ASK4 and ASK4X autosampler program.
#include "ZrAutoSamplerK8/src/CZrAutoSamplerApp.h"
#include "ZrUI/Tool/ZrQtTranslations.h"

int main(int argc, char** argv)
{
    ZrInstallQtTranslations();
    return CZrAutoSamplerK4App::Run(argc, argv);
}
