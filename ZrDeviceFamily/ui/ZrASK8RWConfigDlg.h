#pragma once
// Connection settings of the autosampler programs' module: the serial port
// and a button that runs the connect operation, which the programs
// override. The settings chosen reach the module before the connect
// operation and on OK.
#include <memory>

#include "ZrDevicePlus/ZrRWConfig.h"
#include "ZrUI/Dialog/ZrDialog.h"

class CSerialPipeConfig;
class QComboBox;

class ZrASK8RWConfigDlg : public ZrDialog, public ZrRWConfigDlg {
public:
    // Control ids (object names).
    enum : int { IDC_PORT = 166, IDC_CONNECT = 167 };

    explicit ZrASK8RWConfigDlg(ZrDevice* module, QWidget* parent = nullptr);
    ~ZrASK8RWConfigDlg() override;

    // The connect button: looks for the autosampler on the chosen port and
    // says whether it answered. The programs override it.
    virtual void DoConnect();

    int ShowDialog() override { return DoModal() == 1 ? 1 : 0; }
    // The serial settings being edited (those of GetRWConfig).
    CSerialPipeConfig* GetSerialConfig();
    // 0 once a connect found the autosampler on the port chosen; 1 before
    // and after the port changed.
    int GetUnconfirmed() const { return m_nUnconfirmed; }

protected:
    ZrASK8RWConfigDlg(int templateId, ZrDevice* module, QWidget* parent);

    BOOL OnInitDialog() override;
    void OnOK() override;
    // Opens the module's first channel, runs the model's detection, closes
    // the channel again; true when the autosampler answered.
    virtual bool AutoDetect();
    // The chosen port into the edited settings and those into the module;
    // false (message shown) when no port is chosen.
    bool ApplyToModule();

    QComboBox* m_port = nullptr;
    int m_nUnconfirmed = 1;

private:
    void OnConnect();

    std::unique_ptr<CComboBox> m_portBox;
};

// The ASK4 program's dialog: built on the program's template id, the same
// port list and connect button.
class ZrASK4RWConfigDlg : public ZrASK8RWConfigDlg {
public:
    ZrASK4RWConfigDlg(int templateId, ZrDevice* module, QWidget* parent = nullptr);

protected:
    bool AutoDetect() override;
};
