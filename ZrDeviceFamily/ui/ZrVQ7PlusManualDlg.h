#pragma once
// The VQ7Plus manual-injection question: mode 0 asks the user to load the
// sample before the per-pump injects it, mode 1 asks before the per-pump
// washes after a task's last injection. OK answers 1 (DoModal), Cancel 2.
#include "ZrUI/Dialog/ZrDialog.h"

class ZrSubDevice;

class ZrVQ7PlusManualDlg : public ZrDialog {
public:
    enum : int { IDC_TEXT = 1001 };

    ZrVQ7PlusManualDlg(int mode, ZrSubDevice* perPump, QWidget* parent = nullptr);

    int GetMode() const { return m_mode; }

protected:
    BOOL OnInitDialog() override;

private:
    int m_mode;
    ZrSubDevice* m_perPump;
};
