/*
 * Steps through zoom rectangles by passing ownership between the command, which holds the one
 * shown, and the undo stack, which holds earlier ones. After Execute with A and then B, UnExecute
 * frees B and shows A again. The apply function can be given null, and must not keep the pointer,
 * since a later step may free it.
 */
#include "ZrUI/ZrChart/ZrChromScaleCommand.h"

ZrChromScaleCommand::ZrChromScaleCommand(ZrMementoMgr* stack) : m_pMementoMgr(stack) {}

ZrChromScaleCommand::ZrChromScaleCommand(const ZrChromScaleCommand& other)
    : m_ApplyFunc(other.m_ApplyFunc),
      m_pCurState(other.m_pCurState ? new ZrChromScaleMementoState(*other.m_pCurState) : nullptr),
      m_pMementoMgr(other.m_pMementoMgr)
{
}

ZrChromScaleCommand& ZrChromScaleCommand::operator=(const ZrChromScaleCommand& other)
{
    // Without this test the state would be deleted and then copied from.
    if (this == &other)
        return *this;
    delete m_pCurState;
    m_pCurState = other.m_pCurState ? new ZrChromScaleMementoState(*other.m_pCurState) : nullptr;
    m_pMementoMgr = other.m_pMementoMgr;
    m_ApplyFunc = other.m_ApplyFunc;
    return *this;
}

ZrChromScaleStack::~ZrChromScaleStack()
{
    while (!IsEmpty())
        delete PopMementoState();
}

ZrChromScaleCommand::~ZrChromScaleCommand()
{
    delete m_pCurState;
}

void ZrChromScaleCommand::Execute(double x1, double x2, double y1, double y2)
{
    // The stack takes over the state shown so far; without a stack there is no undo and it is
    // freed here.
    if (m_pMementoMgr)
        m_pMementoMgr->PushMementoState(m_pCurState);
    else
        delete m_pCurState;
    m_pCurState = new ZrChromScaleMementoState(x1, x2, y1, y2);
    if (m_ApplyFunc)
        m_ApplyFunc(m_pCurState);
}

void ZrChromScaleCommand::UnExecute()
{
    delete m_pCurState;
    m_pCurState = nullptr;
    if (m_pMementoMgr)
        m_pCurState = dynamic_cast<ZrChromScaleMementoState*>(m_pMementoMgr->PopMementoState());
    if (m_ApplyFunc)
        m_ApplyFunc(m_pCurState);
}

void ZrChromScaleCommand::Do()
{
    if (m_ApplyFunc)
        m_ApplyFunc(m_pCurState);
}
