// The ASK8 autosampler program.
#include "ZrAutoSamplerK8/src/CZrAutoSamplerApp.h"

int main(int argc, char** argv)
{
    return CZrAutoSamplerK8App::Run(argc, argv);
}
