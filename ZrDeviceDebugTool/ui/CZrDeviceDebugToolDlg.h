#pragma once
// The program's main window, which opens the ASK3 service dialog, and its
// about box.
#include "ZrUI/Dialog/ZrDialog.h"

class CAboutDlg : public ZrDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

class CZrDeviceDebugToolDlg : public ZrDialog {
    Q_OBJECT
public:
    explicit CZrDeviceDebugToolDlg(QWidget* parent = nullptr);

    // Button "K3": the service dialog, modal, without a parent.
    void OnBnClickedK3();
    void OnAbout();

protected:
    BOOL OnInitDialog() override;
};
