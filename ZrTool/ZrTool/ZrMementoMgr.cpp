/*
 * Last-in, first-out stack of snapshot pointers, where popping an empty stack gives null instead
 * of undefined behaviour.
 */
#include "ZrTool/ZrTool/ZrMementoMgr.h"

void ZrMementoMgr::PushMementoState(ZrMementoState* state)
{
    m_states.push_back(state);
}

ZrMementoState* ZrMementoMgr::PopMementoState()
{
    if (m_states.empty())
        return nullptr;
    ZrMementoState* top = m_states.back();
    m_states.pop_back();
    return top;
}
