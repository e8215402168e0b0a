/*
 * Keeps a property grid in step with one instrument. OnInitDialog builds the controller, gives it
 * the instrument and only then attaches it to the pane; InstrumentChanged later swaps the
 * instrument and refills the grid. Edits come back through GridNodify_ItemValueChanged, which
 * handles the maintenance switch itself and leaves other items to the base class. Dialog and
 * controller each hold the instrument's pointer without owning it, so both have to be changed
 * together.
 */
#include "ZrCDS/Instrument/ui/ZrInstrumentPropertyDlg.h"

#include <QResizeEvent>

#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/RecourceChange/ResourceChange.h"
#include "ZrUser/ZrUser/ZrUserOperateMgr.h"
#include "ZrUser/ZrUser/ZrUserRight.h"

ZrInstrumentGridController2::ZrInstrumentGridController2(std::wstring caption, std::string section,
                                                         std::vector<ZrSubDevice*> subDevices)
    : ZrInstrumentGridController(std::move(caption), std::move(section), std::move(subDevices))
{
}

// Without an instrument the switch counts as off.
bool ZrInstrumentGridController2::IsCheck()
{
    return m_pInstrument && m_pInstrument->IsCheckProtect();
}

void ZrInstrumentGridController2::GridNodify_ItemValueChanged(CXTPPropertyGridItem* item)
{
    // The switch is the one item with that id in the instrument's category.
    const bool isSwitch = item && static_cast<int>(item->GetItemData()) == IDC_MAINTENANCE && m_pGrid &&
                          m_pGrid->GetCategoryCount() > 0 && item->GetParentItem() == m_pGrid->GetCategory(0);
    if (!isSwitch) {
        ZrInstrumentGridController::GridNodify_ItemValueChanged(item);
        return;
    }
    if (!m_pInstrument)
        return;
    const bool on = item->GetValue() == QStringLiteral("是");
    // Nothing is asked or recorded when the value already matches. This also ends the matter if
    // putting the old value back below should notify again.
    if (on == m_pInstrument->IsCheckProtect())
        return;
    // The switch decides whether devices may be driven: it needs the right
    // to change the instrument, and is recorded.
    if (!ZrUserRight::IsCanOperate(MODULE_INSTRUMENT, RIGHT_MODIFY)) {
        ZrMessageBox(nullptr, QStringLiteral("没有操作设备的权限"), QString(), MB_OK);
        // The grid already shows the refused value, so the instrument's actual state is written
        // back.
        item->SetValue(m_pInstrument->IsCheckProtect() ? QStringLiteral("是") : QStringLiteral("否"));
        return;
    }
    m_pInstrument->SetCheckProtect(on);
    // The last texts are the old and the new value: switching on records 否 then 是, switching off
    // the reverse.
    ZrUserOperateMgr::GetInstance()->RecordOperation(MODULE_INSTRUMENT, m_pInstrument,
                                                     on ? "设置设备维护‘" + m_pInstrument->m_name + "’"
                                                        : "取消设备维护‘" + m_pInstrument->m_name + "’",
                                                     on ? "否" : "是", on ? "是" : "否", "");
}

ZrInstrumentPropertyDlg::ZrInstrumentPropertyDlg(ZrInstrument* instrument, QWidget* parent)
    : ZrDialog(IDD, parent), m_pInstrument(instrument)
{
    setWindowTitle(QStringLiteral("仪器控制"));
    resize(DluSize(175, 453));
}

ZrInstrumentPropertyDlg::~ZrInstrumentPropertyDlg()
{
    // The pane is a member and outlives this body, so it has to let go of the controller before
    // that is deleted.
    m_pane.SetController(nullptr);
    delete m_pController;
}

void ZrInstrumentPropertyDlg::CreateWnd(QWidget* parent)
{
    ResourceChange change(QStringLiteral("ZrCDS.dll"));
    CreateModeless(parent, parent != nullptr);
}

BOOL ZrInstrumentPropertyDlg::OnInitDialog()
{
    ZrDialog::OnInitDialog();
    const QRect client = rect();
    std::vector<ZrSubDevice*> subs;
    if (m_pInstrument)
        m_pInstrument->GetSubDeviceProxys(subs);
    // With no instrument the grid is built with an empty caption, an empty section and no
    // sub-devices.
    m_pController = new ZrInstrumentGridController2(
        m_pInstrument ? QString::fromStdString(m_pInstrument->m_name).toStdWString() : std::wstring(),
        m_pInstrument ? m_pInstrument->GetIniName() : std::string(), subs);
    m_pController->SetInstrument(m_pInstrument);
    m_pane.SetController(m_pController);
    m_pane.CreatePaneWnd(client, this);
    UpdateTitle();
    return FALSE;
}

void ZrInstrumentPropertyDlg::resizeEvent(QResizeEvent* e)
{
    ZrDialog::resizeEvent(e);
    // A resize can arrive before OnInitDialog has made the controller and the pane's window.
    if (m_pController)
        m_pane.setGeometry(rect());
}

// Null is ignored and the previous instrument stays. Before OnInitDialog only the pointer is kept,
// and the controller built there picks it up.
void ZrInstrumentPropertyDlg::InstrumentChanged(ZrInstrument* instrument)
{
    if (!instrument)
        return;
    m_pInstrument = instrument;
    if (m_pController) {
        // Before the refill: the switch is read from the instrument shown.
        m_pController->SetInstrument(instrument);
        std::vector<ZrSubDevice*> subs;
        instrument->GetSubDevices(subs);
        m_pController->UpdateInstrument(subs);
    }
    UpdateTitle();
}

void ZrInstrumentPropertyDlg::UpdateTitle()
{
    if (m_pInstrument)
        setWindowTitle(QStringLiteral("仪器控制-") + QString::fromStdString(m_pInstrument->m_name));
}
