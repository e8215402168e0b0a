#pragma once
// Fault state of a model device: besides the lost connection, a unit fault
// that blocks a run (leak, over-pressure, detector error) and the eluent
// concentration mismatch, which is recorded once per rise and marked in the
// eluent units' states.
#include "ZrDevicePlus/ZrDeviceException.h"

class ZrFamilyException : public ZrDeviceException {
public:
    using ZrDeviceException::ZrDeviceException;

    // A unit of the device reports a fault.
    bool IsException() override;
    // The disconnection text, or the faulted units' names and fault texts.
    bool GetException(std::wstring& text) override;
    void SetEluentConcentException(bool on) override;
    bool IsEluentConcentException() override { return m_eluentMismatch; }

private:
    bool m_eluentMismatch = false;
};
