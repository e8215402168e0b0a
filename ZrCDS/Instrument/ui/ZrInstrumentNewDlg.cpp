/*
 * Edits the name and the device list of an instrument with two trees, one of the devices on offer
 * and one of those chosen. Adding and removing work on the chosen tree's own working devices, and
 * the instrument itself is left alone until OnOk. Two flags, one for the name and one for the
 * devices, then decide how much is stored. The shared proxy sources in the manager are settled
 * first, because the device copies made afterwards are tied to the sources found there.
 */
#include "ZrCDS/Instrument/ui/ZrInstrumentNewDlg.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "ZrCDS/Instrument/InstrumentLog.h"
#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrInstrumentMgr.h"
#include "ZrCDS/Instrument/ui/IC_TreeAllDeviceController.h"
#include "ZrCDS/Instrument/ui/IC_TreeSelDeviceController.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice.h"
#include "ZrDevicePlus/ZrDevice.h"
#include "ZrDevicePlus/ZrDevice_Proxy.h"
#include "ZrDevicePlus/ZrRWConfig.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Image/CImagePane.h"
#include "ZrUI/Image/CvvImage.h"
#include "ZrUI/Tree/CTreeCtrlPane.h"

ZrInstrumentNewDlg::ZrInstrumentNewDlg(ZrInstrument* instrument, OpenFlag flag, QWidget* parent)
    : ZrOpDlg2<ZrDialog>(instrument, MODULE_INSTRUMENT, flag, 148, parent), m_pInstrument(instrument)
{
    resize(DluSize(495, 360));
    Place(new QLabel(QStringLiteral("仪器名称："), this), -1, QRect(7, 9, 40, 10));
    m_name = new QLineEdit(this);
    Place(m_name, 1029, QRect(50, 7, 120, 14));
    Place(new QLabel(QStringLiteral("仪器类型："), this), -1, QRect(180, 9, 40, 10));
    m_type = new QComboBox(this);
    Place(m_type, 1027, QRect(222, 7, 100, 14));
    Place(new QLabel(QStringLiteral("选择模块"), this), -1, QRect(270, 28, 60, 10));
    QPushButton* add = AddButton(1001, QStringLiteral("<---"), QRect(222, 120, 40, 14));
    QPushButton* remove = AddButton(1028, QStringLiteral("--->"), QRect(222, 140, 40, 14));
    Place(new QLabel(QStringLiteral("注意：修改仪器，已添加方法将被清空，需重新添加方法。"), this), -1,
          QRect(7, 300, 380, 10));
    Place(new QLabel(QStringLiteral("已添加序列当前选择的方法将被取消，如果序列已运行完毕，运行时的仪器、方法将作为备份存在。"),
                     this),
          -1, QRect(7, 314, 480, 10));
    QPushButton* ok = AddButton(1, QStringLiteral("确定"), QRect(438, 338, 50, 14), true);
    connect(ok, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(add, &QPushButton::clicked, this, [this] { OnAddDevice(); });
    connect(remove, &QPushButton::clicked, this, [this] { OnRemoveDevice(); });
    // The textEdited signal is not sent for setText, so loading the stored name in OnInitDialog
    // does not mark it as changed.
    connect(m_name, &QLineEdit::textEdited, this, [this] { OnNameChanged(); });
}

ZrInstrumentNewDlg::~ZrInstrumentNewDlg()
{
    // The panes' trees point into the controllers: the panes go first.
    delete m_pAllPane;
    delete m_pSelPane;
    // The controller of the offered devices was built with a pointer to the other one, so it is
    // deleted first.
    delete m_pAll;
    delete m_pSel;
}

BOOL ZrInstrumentNewDlg::OnInitDialog()
{
    ZrDialog::OnInitDialog();
    m_name->setText(QString::fromStdString(m_pInstrument->m_name));
    m_name->setMaxLength(32);
    m_type->addItem(QStringLiteral("液相色谱仪"));
    m_type->setCurrentIndex(0);

    // This controller must exist first, since the next one is given a pointer to it.
    m_pSel = new IC_TreeSelDeviceController(m_pInstrument);
    m_pAll = new IC_TreeAllDeviceController(m_pInstrument, m_pSel);
    // Both trees report to the same handler, so the picture follows whichever selection changed
    // last. The picture pane is created after the trees, and the handler returns early for as long
    // as there is none.
    m_pSel->SetSelCallBack([this](ZrDevice* d) { OnDeviceSelChanged(d); });
    m_pAll->SetSelCallBack([this](ZrDevice* d) { OnDeviceSelChanged(d); });
    m_pSelPane = new CTreeCtrlPane();
    m_pSelPane->SetController(m_pSel);
    m_pSelPane->CreatePaneWnd(DluRect(7, 40, 205, 250), this);
    m_pSelPane->setObjectName(QStringLiteral("1030"));
    m_pAllPane = new CTreeCtrlPane();
    m_pAllPane->SetController(m_pAll);
    m_pAllPane->CreatePaneWnd(DluRect(270, 40, 110, 250), this);
    m_pAllPane->setObjectName(QStringLiteral("1026"));
    m_pPicture = new CImagePane();
    m_pPicture->CreatePaneWnd(DluRect(388, 40, 100, 100), this);
    m_pPicture->setObjectName(QStringLiteral("1076"));
    m_pPicture->setStyleSheet(QStringLiteral("border: 1px solid gray;"));
    m_name->setFocus();
    // The base's opening record and view-only form, after the controls exist.
    InitOp();
    return TRUE;
}

// Builds the picture's path from a device name. With folder "app" and name "../A:1", the
// separators turn it into ".._A_1", the dot in front is then replaced, and the result is
// "app/Png/_._A_1.png".
std::string ZrInstrumentNewDlg::PictureFile(const std::string& folder, const std::string& deviceName)
{
    // Path separators and leading dots of a catalogue name stay inside the
    // picture folder.
    std::string name = deviceName;
    for (char& c : name)
        if (c == '/' || c == '\\' || c == ':')
            c = '_';
    while (!name.empty() && name.front() == '.')
        name.front() = '_';
    return folder + "/Png/" + name + ".png";
}

void ZrInstrumentNewDlg::OnDeviceSelChanged(ZrDevice* device)
{
    if (device == nullptr || m_pPicture == nullptr)
        return;
    // Pictures are cached by device name for the life of the dialog. The slot is filled even when
    // loading fails, so a missing file is tried and logged once and not at each selection. The
    // pane gets a plain pointer; the image stays owned by m_pictures.
    auto& slot = m_pictures[device->m_name];
    if (!slot) {
        slot = std::make_unique<CvvImage>();
        const std::string file = PictureFile(ZrTool::GetApplicationPath(), device->m_name);
        if (!slot->Load(file.c_str(), 1))
            INSTRLOG(INFO) << "设备图片未找到：" << file;
    }
    m_pPicture->UpdateImage(slot.get());
    m_pPicture->update();
}

void ZrInstrumentNewDlg::OnNameChanged()
{
    m_pSel->SetRootText(m_name->text());
    // Typing the old name back still sets the flag; OnOk compares the names and clears it again.
    m_bNameChanged = true;
}

// Moves the selected device from the offered tree to the chosen one. A null device with isNode
// false means nothing is selected and is ignored silently, while a grouping row or a source itself
// is refused with a box.
void ZrInstrumentNewDlg::OnAddDevice()
{
    bool isNode = false;
    ZrDevice* selected = m_pAll->GetSelDeviceObj(isNode);
    if (selected == nullptr && !isNode)
        return;
    if (isNode || selected->IsSource()) {
        ZrMessageBox(this, QStringLiteral("该节点不能执行此操作"), QString(), MB_OK);
        return;
    }
    // The checks below run on the source behind a proxy, not on the proxy. A proxy without a
    // source stands for itself.
    ZrDevice* candidate = selected->IsProxy() && selected->GetSource() ? selected->GetSource() : selected;
    if (m_pSel->IsHasDevice(candidate)) {
        ZrMessageBox(this, QStringLiteral("该设备已经添加！"), QString(), MB_OK);
        return;
    }
    // A device of machine type 16 is refused only when IsHasLC already holds for the chosen
    // devices; other types pass this check.
    if (candidate->GetMachineType() == 16 && m_pSel->IsHasLC()) {
        ZrMessageBox(this, QStringLiteral("不能重复添加！"), QString(), MB_OK);
        return;
    }
    CXTPTreeCtrl* tree = m_pAll->GetTreeCtrl();
    HTREEITEM item = tree->GetSelectedItem();
    // For a proxy the parent row is the one to take out, so its siblings leave the offered tree
    // with it.
    if (selected->IsProxy())
        item = tree->GetParentItem(item);
    // AddProxyObj is used only for a proxy whose source was found; a proxy without one is added
    // like a plain device.
    ZrDevice* work = selected->IsProxy() && candidate->IsSource() ? m_pSel->AddProxyObj(selected)
                                                                   : m_pSel->AddDeviceObj(selected);
    // Up to here neither the change flag nor the offered tree has been touched, so a failed add
    // leaves both as they were.
    if (work == nullptr)
        return;
    m_bDevicesChanged = true;
    m_pAll->RemoveDeviceItem(item);
    m_pSel->FillObject(work);
}

void ZrInstrumentNewDlg::OnRemoveDevice()
{
    CXTPTreeCtrl* tree = m_pSel->GetTreeCtrl();
    HTREEITEM item = tree->GetSelectedItem();
    if (item == nullptr)
        return;
    if (item == m_pSel->GetRoot()) {
        ZrMessageBox(this, QStringLiteral("该节点不能执行此操作"), QString(), MB_OK);
        return;
    }
    // A row directly under the root stands for a device, and the device is found through a sub
    // device. Its first child is therefore taken in its place; a row without children cannot be
    // resolved and nothing happens.
    if (tree->GetParentItem(item) == m_pSel->GetRoot()) {
        item = tree->GetChildItem(item);
        if (item == nullptr)
            return;
    }
    // Rows below the device level must carry a ZrSubDevice pointer as item data, since the cast
    // cannot check it.
    auto* sub = reinterpret_cast<ZrSubDevice*>(tree->GetItemData(item));
    ZrDevice* device = sub ? m_pSel->GetDeviceOf(sub) : nullptr;
    if (device == nullptr)
        return;
    m_bDevicesChanged = true;
    // The order matters: the device is offered again while it is still among the chosen ones, then
    // its rows go, and the object goes last because the rows' data points at its sub devices.
    m_pAll->AddUnSelDeviceObj(device);
    m_pSel->DelDeviceItems(device);
    m_pSel->DelDeviceObj(device);
}

// Checks the input, then stores only what changed. The checks for an empty name, a name in use and
// an empty device list each keep the dialog open, and none of them has altered the instrument by
// then.
void ZrInstrumentNewDlg::OnOk()
{
    const std::string name = m_name->text().toStdString();
    if (name.empty()) {
        ZrMessageBox(this, QStringLiteral("仪器名称不能为空！"), QString(), MB_OK);
        return;
    }
    if (ZrInstrumentMgr::GetInstance()->IsInstrumentNameExist(m_pInstrument->m_guid, name)) {
        ZrMessageBox(this, QStringLiteral("仪器名称已存在！"), QString(), MB_OK);
        return;
    }
    if (m_pSel->GetWorkDevices().empty()) {
        ZrMessageBox(this, QStringLiteral("尚未添加仪器！"), QString(), MB_OK);
        return;
    }
    if (name == m_pInstrument->m_name)
        m_bNameChanged = false;
    if (!m_bDevicesChanged && !m_bNameChanged) {
        // Nothing to store again; settings edited on the modules still count.
        ApplyChannelSettings();
        EndDialog(IDOK);
        return;
    }
    // When this fails the dialog stays open with nothing stored, which is why all changes to the
    // instrument and the manager come after it.
    if (!FinishOp())
        return;
    // Must run before StoreDevices, which looks up the proxies' sources in the manager by guid,
    // and while the instrument still holds its former devices.
    SettleSources();
    if (m_bNameChanged) {
        // An id above 0 marks an instrument that is already stored, and it is renamed through
        // SetName. A new one only gets the member set.
        if (m_pInstrument->m_id > 0)
            m_pInstrument->SetName(m_name->text().toStdWString());
        else
            m_pInstrument->m_name = name;
    }
    if (m_bDevicesChanged)
        StoreDevices();
    else
        ApplyChannelSettings();
    EndDialog(IDOK);
}

// Brings the manager's proxy sources in line with the chosen ones in two passes: the first adds or
// updates the sources now in use, the second releases those the instrument used before and no
// longer does.
void ZrInstrumentNewDlg::SettleSources()
{
    ZrInstrumentMgr* mgr = ZrInstrumentMgr::GetInstance();
    for (ZrDevice* device : m_pSel->GetWorkSources()) {
        auto* work = dynamic_cast<ZrDevice_ProxySource*>(device);
        auto* held = dynamic_cast<ZrDevice_ProxySource*>(mgr->GetProxySource(device->m_guid));
        if (work == nullptr)
            continue;
        if (held == nullptr) {
            // The manager is given the working object itself, not a copy.
            mgr->AddDeviceSource(work);
            continue;
        }
        // A source the manager already holds is updated in place and not exchanged, so proxies
        // pointing at it stay valid.
        held->SetUseCount(work->GetUseCount());
        if (held->GetRWConfig() && work->GetRWConfig())
            held->GetRWConfig()->CopyFrom(work->GetRWConfig());
        held->SetConnType(work->GetConnType());
        held->UpdateCount();
        held->WriteConfig_Sql();
    }
    std::vector<ZrDevice*> before;
    mgr->GetInstrumentSources(m_pInstrument, before);
    for (size_t i = 0; i < before.size(); ++i) {
        ZrDevice* old = before[i];
        if (old == nullptr)
            continue;
        bool kept = false;
        // Compared by guid, because the working source and the one the manager holds can be
        // different objects.
        for (ZrDevice* work : m_pSel->GetWorkSources())
            kept = kept || work->m_guid == old->m_guid;
        auto* source = dynamic_cast<ZrDevice_ProxySource*>(old);
        if (kept || source == nullptr || !mgr->IsFindSource(source))
            continue;
        source->EraseProxy();
        // A false result after EraseProxy means the source is no longer needed and may be deleted.
        // If the list is {S, T, S} and S goes at index 0, it becomes {null, T, null}, and the null
        // test above skips index 2.
        if (!source->UpdateCount()) {
            // Its later entries must not reach the deleted source.
            std::replace(before.begin() + static_cast<long>(i), before.end(), old, static_cast<ZrDevice*>(nullptr));
            mgr->DelDeviceProxySource(source);
        }
    }
}

// Replaces the instrument's devices by fresh copies of the working ones. The old objects are
// deleted, so no pointer to them may be used after this call.
void ZrInstrumentNewDlg::StoreDevices()
{
    ZrInstrumentMgr* mgr = ZrInstrumentMgr::GetInstance();
    std::vector<ZrDevice*>& devices = m_pInstrument->GetDevices();
    for (ZrDevice* device : devices)
        delete device;
    devices.clear();
    for (ZrDevice* work : m_pSel->GetWorkDevices()) {
        auto* copy = dynamic_cast<ZrDevice*>(work->Copy());
        if (copy == nullptr)
            continue;
        if (work->IsProxy()) {
            // The copy is tied to the manager's source with the same guid, so that it shares the
            // object SettleSources has just updated; the working source is used only when the
            // manager has none.
            ZrDevice* source = work->GetSource() ? mgr->GetProxySource(work->GetSource()->m_guid) : nullptr;
            copy->SetDeviceSource(source ? source : work->GetSource());
        }
        copy->CopyFrom(work);
        devices.push_back(copy);
    }
    // A new instrument is stored with its devices by the manager.
    if (m_pInstrument->m_id <= 0)
        return;
    // One transaction: either the new device rows or the old ones.
    if (!ZrDBTool::GetInstance().ReplaceDevices(m_pInstrument->m_guid, devices))
        return;
    // Proxies are left out because their sources are handled in SettleSources.
    for (ZrDevice* device : devices)
        if (!device->IsProxy())
            device->WriteConfig_Sql();
}

// Carries edited settings over to the instrument's existing devices, matched by guid, without
// replacing the objects. It is the counterpart of StoreDevices for the case that the device list
// itself did not change.
void ZrInstrumentNewDlg::ApplyChannelSettings()
{
    for (ZrDevice* work : m_pSel->GetWorkDevices()) {
        if (work->IsProxy())
            continue;
        for (ZrDevice* device : m_pInstrument->GetDevices()) {
            if (device->m_guid != work->m_guid || !device->GetRWConfig() || !work->GetRWConfig())
                continue;
            // Devices with the same connection type and equal settings are skipped, which spares a
            // needless database write.
            if (device->GetConnType() == work->GetConnType() && device->GetRWConfig()->IsEqual(*work->GetRWConfig()))
                continue;
            device->GetRWConfig()->CopyFrom(work->GetRWConfig());
            device->SetConnType(work->GetConnType());
            // A device of an instrument not yet stored is changed in memory only.
            if (m_pInstrument->m_id > 0)
                device->WriteConfig_Sql();
        }
    }
}
