#pragma once
#include <functional>

#include "ZrTool/ZrTool/ZrMementoMgr.h"

// The rectangle, in axis units, that one zoom step showed.
class ZrChromScaleMementoState : public ZrMementoState {
public:
    ZrChromScaleMementoState(double x1, double x2, double y1, double y2)
        : m_x1(x1), m_x2(x2), m_y1(y1), m_y2(y2) {}
    ZrChromScaleMementoState(const ZrChromScaleMementoState&) = default;
    ZrChromScaleMementoState(ZrChromScaleMementoState&&) = default;
    ~ZrChromScaleMementoState() override = default;

    double m_x1;
    double m_x2;
    double m_y1;
    double m_y2;
};

// The undo stack of a chart's zoom steps for its owner: frees the states
// still on it when it goes (the stack the command works on never does).
class ZrChromScaleStack : public ZrMementoMgr {
public:
    ZrChromScaleStack() = default;
    ZrChromScaleStack(const ZrChromScaleStack&) = delete;
    ZrChromScaleStack& operator=(const ZrChromScaleStack&) = delete;
    ~ZrChromScaleStack() override;
};

// Zoom steps with undo: each new zoom pushes the one shown onto the stack;
// undo shows the previous one again (null: the full range).
class ZrChromScaleCommand {
public:
    explicit ZrChromScaleCommand(ZrMementoMgr* stack);
    // A copy shares the undo stack and owns its own copy of the current state.
    ZrChromScaleCommand(const ZrChromScaleCommand& other);
    ZrChromScaleCommand& operator=(const ZrChromScaleCommand& other);
    // Deletes the current state; the states on the stack are its owner's.
    ~ZrChromScaleCommand();

    void Execute(double x1, double x2, double y1, double y2);
    void UnExecute();
    void Do();

    ZrChromScaleMementoState* GetCurrent() const { return m_pCurState; }

    std::function<void(ZrChromScaleMementoState*)> m_ApplyFunc;

private:
    ZrChromScaleMementoState* m_pCurState = nullptr;
    ZrMementoMgr* m_pMementoMgr;
};
