#pragma once
// The connection settings of the programs' autosampler: 115200 8N1 on the
// stored serial port; the connect button looks for the autosampler there
// and keeps the port when it answers.
#include "ZrAutoSamplerK8/src/ZrASK8_DataMgr.h"
#include "ZrDeviceFamily/ui/ZrASK8RWConfigDlg.h"

// ASK8: the port is written to "setinfo.ini" as soon as the autosampler
// answered.
class ZrSetPortDlg : public ZrASK8RWConfigDlg {
public:
    ZrSetPortDlg(ZrDevice* module, ZrASDataMgr<ZrASK8Med>& store);
    void DoConnect() override;

protected:
    BOOL OnInitDialog() override;

private:
    ZrASDataMgr<ZrASK8Med>& m_store;
    int m_nPort;
};

// ASK4: also the valve type (six-port 1000, ten-port 1001, effective at the
// next start); the settings are written on OK.
class ZrASK4SetPortDlg : public ZrASK4RWConfigDlg {
public:
    enum : int { IDD = 15229, IDC_VALVE6 = 1000, IDC_VALVE10 = 1001 };

    ZrASK4SetPortDlg(ZrDevice* module, ZrASDataMgr<ZrASK4Med>& store);
    void DoConnect() override;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    void OnValve(int type);

    ZrASDataMgr<ZrASK4Med>& m_store;
    int m_nPort;
};
