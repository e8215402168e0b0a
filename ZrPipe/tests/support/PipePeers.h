#pragma once
// What the channel tests add to the peers (the far ends of a channel): a
// Modbus answer and a gate a handler can wait on.
#include "testing/kit/ByteText.h"
#include "testing/kit/ModbusCrc.h"
#include "testing/kit/PipePeer.h"
#include "testing/kit/TempAppFolder.h"

#include <condition_variable>
#include <mutex>

// The answer a Modbus slave 1 gives to a read of `count` registers whose
// values are start, start + 1, ...
Bytes ReadAnswer(const Bytes& request);

// A one-shot gate a handler can wait on (with a generous bound).
class Gate {
public:
    void Open();
    bool WaitOpen(int seconds = 20);

private:
    std::mutex m_lock;
    std::condition_variable m_cv;
    bool m_open = false;
};
