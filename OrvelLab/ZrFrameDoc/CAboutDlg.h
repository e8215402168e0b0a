#pragma once
// The About box (template 100): the program's name, its version line and OK.
#include "ZrUI/Dialog/ZrDialog.h"

class CAboutDlg : public ZrDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

protected:
    BOOL OnInitDialog() override;
};
