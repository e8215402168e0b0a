// The sample views and method editors of the two programs.
#include "ZrAutoSamplerK8/src/ZrASModel.h"

QWidget* ZrASK8Model::CreateSequenceView(ZrASProxy*)
{
    return nullptr;
}

void ZrASK8Model::EditMethods(QWidget*)
{
}

QWidget* ZrASK4Model::CreateSequenceView(ZrASProxy*)
{
    return nullptr;
}

void ZrASK4Model::EditMethods(QWidget*)
{
}
