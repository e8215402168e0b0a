#pragma once
// The model's communication settings dialog: connection kind, the serial
// port and line or the peer's IP and port, a connection test. Works on a
// copy of the device's settings; OK writes the chosen kind back.
#include <memory>
#include <vector>

#include "ZrDevicePlus/ZrRWConfig.h"
#include "ZrPipe/CComboBox.h"
#include "ZrUI/Dialog/ZrDialog.h"

class QComboBox;
class QLineEdit;
class ZrFamilyRWConfig;

class ZrFamilyRWConfigDlg : public ZrDialog, public ZrRWConfigDlg {
public:
    // Control ids (object names).
    enum : int {
        IDC_KIND = 1001,
        IDC_PORT,
        IDC_BAUD,
        IDC_PARITY,
        IDC_BYTESIZE,
        IDC_STOPBITS,
        IDC_IP,
        IDC_NETPORT,
        IDC_TEST,
    };

    explicit ZrFamilyRWConfigDlg(ZrDevice* device, QWidget* parent = nullptr);
    ~ZrFamilyRWConfigDlg() override;

    int ShowDialog() override { return DoModal() == 1 ? 1 : 0; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    ZrFamilyRWConfig* Edited();
    void ShowKind(int kind);
    // Reads the controls into the edited copy; false (message shown) on bad input.
    bool Gather();
    void ApplyTo(ZrDevice* device);
    void OnTest();

    QComboBox* m_kind = nullptr;
    QComboBox* m_port = nullptr;
    QComboBox* m_baud = nullptr;
    QComboBox* m_parity = nullptr;
    QComboBox* m_byteSize = nullptr;
    QComboBox* m_stopBits = nullptr;
    QLineEdit* m_ip = nullptr;
    QLineEdit* m_netPort = nullptr;
    std::vector<QWidget*> m_serialRows;
    std::vector<QWidget*> m_netRows;
    std::unique_ptr<CComboBox> m_portBox;
};
