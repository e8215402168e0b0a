/*
 * Carries three valve settings through copy, save, load and compare; these four overrides also
 * call the base method, so a new setting has to be added to each of them.
 */
#include "ZrDeviceFamily/ZrMethod_Valve6VQ7Plus.h"

#include <cmath>

#include "ZrDevicePlus/SubDevice/ZrModuleRange.h"
#include "ZrTool/ZrTool/CKeyNode.h"

void ZrMethod_Valve6VQ7Plus::CopyFrom(ZrObj* source)
{
    ZrMethod::CopyFrom(source);
    auto* o = dynamic_cast<ZrMethod_Valve6VQ7Plus*>(source);
    // For a source of another type the base part is already copied by now, and only these three
    // fields stay as they were.
    if (!o || o == this)
        return;
    m_bManual = o->m_bManual;
    m_bWash = o->m_bWash;
    m_perPumpFlow = o->m_perPumpFlow;
}

void ZrMethod_Valve6VQ7Plus::ToTree(CKeyNode* tree)
{
    ZrMethod::ToTree(tree);
    tree->AddValue("bManual", m_bManual, false);
    tree->AddValue("bWash", m_bWash, false);
    tree->AddValue("perPumpFlow", m_perPumpFlow, false);
}

bool ZrMethod_Valve6VQ7Plus::FromTree(CKeyNode* tree)
{
    ZrMethod::FromTree(tree);
    tree->GetValue("bManual", m_bManual);
    tree->GetValue("bWash", m_bWash);
    tree->GetValue("perPumpFlow", m_perPumpFlow);
    return true;
}

bool ZrMethod_Valve6VQ7Plus::IsEqual(ZrMethod* other)
{
    auto* o = dynamic_cast<ZrMethod_Valve6VQ7Plus*>(other);
    return o && m_bManual == o->m_bManual && m_bWash == o->m_bWash &&
           std::fabs(m_perPumpFlow - o->m_perPumpFlow) < 1e-8 && ZrMethod::IsEqual(other);
}

std::string ZrMethod_Valve6VQ7Plus::CheckRange()
{
    // With m_bManual at 0 the flow is not checked, so whatever it holds gives an empty string.
    return m_bManual == 1 ? ZrModuleRanges::kPerPumpFlow.Check("蠕动泵流速", m_perPumpFlow) : std::string();
}
