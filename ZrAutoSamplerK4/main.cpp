// The ASK4 and ASK4X autosampler program.
#include "ZrAutoSamplerK8/src/CZrAutoSamplerApp.h"

int main(int argc, char** argv)
{
    return CZrAutoSamplerK4App::Run(argc, argv);
}
