#pragma once
// "仪器控制": the modeless control window of one instrument, a property
// grid with the device-maintenance switch and the live settings of every
// sub-device.
#include <string>
#include <vector>

#include "ZrDevicePlus/ui/ZrInstrumentGridController.h"
#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUI/PropertyGrid/CSheetGridPane.h"

class ZrInstrument;

// The grid whose "设备维护" switch is the instrument's check protection.
class ZrInstrumentGridController2 : public ZrInstrumentGridController {
public:
    ZrInstrumentGridController2(std::wstring caption, std::string section, std::vector<ZrSubDevice*> subDevices);
    ~ZrInstrumentGridController2() override = default;

    void GridNodify_ItemValueChanged(CXTPPropertyGridItem* item) override;
    bool IsCheck() override;
    void SetInstrument(ZrInstrument* instrument) { m_pInstrument = instrument; }

private:
    ZrInstrument* m_pInstrument = nullptr;
};

class ZrInstrumentPropertyDlg : public ZrDialog {
    Q_OBJECT
public:
    enum : int { IDD = 227 };

    explicit ZrInstrumentPropertyDlg(ZrInstrument* instrument, QWidget* parent = nullptr);
    ~ZrInstrumentPropertyDlg() override;

    void CreateWnd(QWidget* parent);
    void InstrumentChanged(ZrInstrument* instrument);
    void UpdateTitle();

    CSheetGridPane& GetPane() { return m_pane; }
    ZrInstrumentGridController2* GetController() const { return m_pController; }

protected:
    BOOL OnInitDialog() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    ZrInstrument* m_pInstrument;
    CSheetGridPane m_pane;
    ZrInstrumentGridController2* m_pController = nullptr;
};
