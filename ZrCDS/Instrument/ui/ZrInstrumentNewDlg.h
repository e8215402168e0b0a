#pragma once
// Assembles an instrument from modules: the catalogue on the right, the
// instrument's modules (working copies) on the left. The instrument, the
// shared sources and the stored rows change only when OK succeeds.
#include <map>
#include <memory>
#include <string>

#include "ZrDevicePlus/ui/ZrOpDlg2.h"
#include "ZrUI/Dialog/ZrDialog.h"

class CImagePane;
class CTreeCtrlPane;
class CvvImage;
class IC_TreeAllDeviceController;
class IC_TreeSelDeviceController;
class QComboBox;
class QLineEdit;
class ZrDevice;
class ZrInstrument;

class ZrInstrumentNewDlg : public ZrOpDlg2<ZrDialog> {
    Q_OBJECT
public:
    ZrInstrumentNewDlg(ZrInstrument* instrument, OpenFlag flag, QWidget* parent = nullptr);
    ~ZrInstrumentNewDlg() override;

    bool IsNameChanged() const { return m_bNameChanged; }
    bool IsDevicesChanged() const { return m_bDevicesChanged; }
    IC_TreeAllDeviceController* GetAllTree() const { return m_pAll; }
    IC_TreeSelDeviceController* GetSelTree() const { return m_pSel; }
    CTreeCtrlPane* GetAllPane() const { return m_pAllPane; }
    CTreeCtrlPane* GetSelPane() const { return m_pSelPane; }
    QLineEdit* GetNameEdit() const { return m_name; }

    void OnOk();
    void OnNameChanged();
    void OnAddDevice();
    void OnRemoveDevice();
    void OnDeviceSelChanged(ZrDevice* device);
    // "Png/<name>.png" under the folder; the name cannot leave the folder.
    static std::string PictureFile(const std::string& folder, const std::string& deviceName);

protected:
    BOOL OnInitDialog() override;

private:
    void SettleSources();
    void StoreDevices();
    void ApplyChannelSettings();

    ZrInstrument* m_pInstrument;
    QLineEdit* m_name = nullptr;
    QComboBox* m_type = nullptr;
    CTreeCtrlPane* m_pAllPane = nullptr;
    CTreeCtrlPane* m_pSelPane = nullptr;
    IC_TreeAllDeviceController* m_pAll = nullptr;
    IC_TreeSelDeviceController* m_pSel = nullptr;
    CImagePane* m_pPicture = nullptr;
    std::map<std::string, std::unique_ptr<CvvImage>> m_pictures;
    bool m_bDevicesChanged = false;
    bool m_bNameChanged = false;
};
