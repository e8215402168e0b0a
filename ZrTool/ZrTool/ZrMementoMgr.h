#pragma once
// Undo stack of snapshots. The manager never deletes a snapshot: a pushed
// snapshot belongs to the stack until popped, a popped one to the caller.
#include <deque>

class ZrMementoState {
public:
    virtual ~ZrMementoState() = default;
};

class ZrMementoMgr {
public:
    ZrMementoMgr() = default;
    // Frees the stack only; snapshots still on it are not deleted.
    virtual ~ZrMementoMgr() = default;

    // Puts state on top of the stack (null is stored like any other).
    virtual void PushMementoState(ZrMementoState* state);
    // The top snapshot, removed from the stack; null when empty.
    ZrMementoState* PopMementoState();
    // A null snapshot may be stored: only this tells an empty stack.
    bool IsEmpty() const { return m_states.empty(); }

private:
    std::deque<ZrMementoState*> m_states;
};
