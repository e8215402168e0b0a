/*
 * Lets a sequence use either no template or one chosen from a combo box, with a view of the chosen
 * one. ZrSeqBase_Dlg runs the flow and asks its subclasses for the object list, the current
 * object, the view and the final write; they cover analysis methods, integration methods,
 * calibration data and print templates. Flush loads the sequence into the controls, clicks and
 * selections mark the page changed, Check refuses a missing choice, and Done writes the guid. The
 * combo items carry raw pointers, so the listed objects must outlive their entries.
 */
#include "ZrCDS/ProjectView/ZrSeqBase_Dlg.h"

#include <QComboBox>
#include <QRadioButton>
#include <QResizeEvent>

#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/IC_CalibrateDataMgr.h"
#include "ZrCDS/Calibration/ui/CZrCalibrateView.h"
#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/Instrument/ui/ZrMethodTabController.h"
#include "ZrCDS/IntegralInfo/IntegralInfo.h"
#include "ZrCDS/IntegralInfo/ZrIntegralMgr.h"
#include "ZrCDS/ProcessView/IC_IntegralopReportController.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Report/ZrPrintTemplate.h"
#include "ZrCDS/Report/ZrPrintTemplateMgr.h"
#include "ZrCDS/Report/ui/ZrPrintTemplateTabController.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/RecourceChange/ResourceChange.h"

namespace {

// The items store an IC_Object* as void*, so the cast back must name that same type; a derived
// pointer stored directly could come back wrong. Index -1, which means no selection, gives null.
IC_Object* ItemObject(QComboBox* combo, int index)
{
    return index < 0 ? nullptr : static_cast<IC_Object*>(combo->itemData(index).value<void*>());
}

}  // namespace

ZrSeqBase_Dlg::ZrSeqBase_Dlg(IC_Seq* seq, OpenFlag flag, QWidget* parent, int templateId, int comboId,
                             const char* noneText, const char* chooseText, int placeholderId)
    : CSubDlgBase(templateId, flag, parent), m_pSeq(seq)
{
    resize(480, 300);
    m_none = new QRadioButton(QString::fromUtf8(noneText), this);
    m_none->setObjectName(QStringLiteral("1042"));
    m_none->setGeometry(12, 10, 120, 20);
    m_choose = new QRadioButton(QString::fromUtf8(chooseText), this);
    m_choose->setObjectName(QStringLiteral("1043"));
    m_choose->setGeometry(12, 36, 120, 20);
    m_combo = new QComboBox(this);
    m_combo->setObjectName(QString::number(comboId));
    m_combo->setGeometry(136, 34, 220, 24);
    // Id 0 makes no placeholder, and OnInitDialog creates a view only where there is one.
    if (placeholderId != 0) {
        m_placeholder = new QWidget(this);
        m_placeholder->setObjectName(QString::number(placeholderId));
        m_placeholder->setGeometry(12, 66, 456, 226);
    }
    // clicked and activated are not emitted by setChecked or setCurrentIndex, so filling the
    // controls from Flush does not run these handlers and does not mark the page changed.
    connect(m_none, &QRadioButton::clicked, this, [this] { OnClickNone(); });
    connect(m_choose, &QRadioButton::clicked, this, [this] { OnClickChoose(); });
    connect(m_combo, &QComboBox::activated, this, [this] { OnSelChange(); });
}

void ZrSeqBase_Dlg::CreateWnd(QWidget* parent)
{
    ResourceChange change(QStringLiteral("ZrCDS.dll"));
    CSubDlgBase::CreateWnd(parent);
}

int ZrSeqBase_Dlg::CreatePaneWnd(const QRect& rect, QWidget* parent)
{
    ResourceChange change(QStringLiteral("ZrCDS.dll"));
    return CSubDlgBase::CreatePaneWnd(rect, parent);
}

BOOL ZrSeqBase_Dlg::OnInitDialog()
{
    CSubDlgBase::OnInitDialog();
    if (m_placeholder) {
        // The view is made here and not in the constructor, where a call to the virtual CreateView
        // would not reach the subclass. It takes the place of the placeholder and must exist
        // before Flush shows the current object in it.
        m_pView = CreateView(m_placeholder->geometry());
        m_placeholder->hide();
    }
    Flush();
    return TRUE;
}

void ZrSeqBase_Dlg::resizeEvent(QResizeEvent* e)
{
    CSubDlgBase::resizeEvent(e);
    // The view keeps its top left corner and reaches the window's edge. QRect takes an inclusive
    // bottom right corner, hence the - 1: in a 480 x 300 window a view at (12, 66) ends at (479,
    // 299) and is 468 wide and 234 high.
    if (m_pView)
        m_pView->setGeometry(QRect(m_pView->pos(), QPoint(width() - 1, height() - 1)));
}

void ZrSeqBase_Dlg::ShowChoice(bool choose)
{
    // The radio buttons are auto-exclusive, and the checked one cannot be unchecked directly. With
    // choose false it is therefore the second call, which checks m_none, that clears m_choose.
    m_choose->setChecked(choose);
    m_none->setChecked(!choose);
    const bool readOnly = m_openFlag == OPEN_VIEW || m_openFlag == OPEN_READONLY;
    m_combo->setEnabled(choose && !readOnly);
    // The view stays usable in view mode: it is read-only itself.
    if (m_pView) {
        m_pView->setEnabled(choose);
        m_pView->setVisible(choose);
    }
}

void ZrSeqBase_Dlg::Flush()
{
    // A page that cannot be filled keeps its controls and its changed flag as they are.
    if (!CanFlush())
        return;
    m_combo->clear();
    for (IC_Object* obj : Objects())
        m_combo->addItem(QString::fromStdWString(obj->GetName()), QVariant::fromValue<void*>(obj));
    // Sorting by text moves each item together with its pointer. The selection is set afterwards,
    // because the positions change and a combo box selects an item by itself while it is being
    // filled.
    m_combo->model()->sort(0);
    m_combo->setCurrentIndex(-1);
    // CurrentObject and SeqGuid in the subclasses read m_pSeq without a test, so the null check
    // has to be made here and again for hasTemplate.
    IC_Object* current = m_pSeq ? CurrentObject() : nullptr;
    if (current)
        for (int i = 0; i < m_combo->count(); ++i)
            if (ItemObject(m_combo, i)->m_guid == current->m_guid)
                m_combo->setCurrentIndex(i);
    // The radio buttons follow the stored guid and not the search above. A guid whose object is
    // not in the list therefore shows the choosing state with nothing selected, which Check then
    // refuses.
    const bool hasTemplate = m_pSeq != nullptr && !SeqGuid().empty();
    ShowChoice(hasTemplate);
    if (hasTemplate)
        ShowInView(current);
    // Comes last, so that a freshly loaded page counts as unchanged.
    SetChanged(false);
}

void ZrSeqBase_Dlg::OnClickNone()
{
    // The combo keeps its selection, so a return to choosing finds it again; Done ignores it while
    // this button is checked.
    ShowChoice(false);
    SetChanged(true);
}

void ZrSeqBase_Dlg::OnClickChoose()
{
    ShowChoice(true);
    SetChanged(true);
}

void ZrSeqBase_Dlg::OnSelChange()
{
    ShowInView(ItemObject(m_combo, m_combo->currentIndex()));
    SetChanged(true);
}

bool ZrSeqBase_Dlg::Check()
{
    if (!m_choose->isChecked())
        return true;
    // An empty list and a missing selection get separate messages, since the user cannot cure an
    // empty list by selecting.
    if (m_combo->count() == 0) {
        ZrMessageBox(this, EmptyText(), QString(), MB_OK);
        return false;
    }
    if (m_combo->currentIndex() < 0) {
        ZrMessageBox(this, NoChoiceText(), QString(), MB_OK);
        return false;
    }
    return true;
}

bool ZrSeqBase_Dlg::Done()
{
    if (!IsChanged() || m_pSeq == nullptr)
        return true;
    SetChanged(false);
    IC_Object* chosen = ItemObject(m_combo, m_combo->currentIndex());
    // An empty guid stands for no template. With 空方法 checked and an item still selected in the
    // combo, the radio button decides and the empty guid is written.
    WriteGuid(m_choose->isChecked() && chosen ? chosen->m_guid : std::string());
    return true;
}

// Analysis methods of the sequence's instrument.

ZrSeqChromMed_Dlg::ZrSeqChromMed_Dlg(IC_Seq* seq, OpenFlag flag, QWidget* parent)
    : ZrSeqBase_Dlg(seq, flag, parent, 2002, 1033, "空方法", "选择色谱方法", 1076)
{
}

ZrSeqChromMed_Dlg::~ZrSeqChromMed_Dlg()
{
    // Members outlive the destructor body, so the pane is detached first; otherwise m_tabPane
    // would still hold the pointer of a controller that has been destroyed.
    m_tabPane.SetController(nullptr);
    m_pTabs.reset();
}

// The list comes from the instrument, so without one Flush leaves the page alone.
bool ZrSeqChromMed_Dlg::CanFlush()
{
    return m_pSeq != nullptr && m_pSeq->GetInstrument() != nullptr;
}

QWidget* ZrSeqChromMed_Dlg::CreateView(const QRect& rect)
{
    m_pTabs = std::make_unique<ZrMethodTabController>(nullptr, OPEN_VIEW);
    m_tabPane.SetController(m_pTabs.get());
    m_tabPane.CreatePaneWnd(rect, this);
    // The pane is a member of this page, so the base may place and hide the view but must not
    // delete it.
    return &m_tabPane;
}

void ZrSeqChromMed_Dlg::ShowInView(IC_Object* obj)
{
    if (!m_pTabs)
        return;
    m_pTabs->UpdateObject(obj);
    // Each newly shown method starts on the first tab.
    m_pTabs->SetCurSel(0);
}

std::vector<IC_Object*> ZrSeqChromMed_Dlg::Objects()
{
    std::vector<IC_Object*> out;
    ZrInstrument* instrument = m_pSeq ? m_pSeq->GetInstrument() : nullptr;
    if (instrument)
        for (ZrMethod_Analyse* method : instrument->GetMeds())
            if (method->IsVisible())
                out.push_back(method);
    return out;
}

std::string ZrSeqChromMed_Dlg::SeqGuid()
{
    return m_pSeq->ChromMedGuid;
}

IC_Object* ZrSeqChromMed_Dlg::CurrentObject()
{
    return m_pSeq->GetChromMed();
}

void ZrSeqChromMed_Dlg::WriteGuid(const std::string& guid)
{
    m_pSeq->SetTemplate_ChromMed(guid);
}

// Integration methods.

ZrSeqIntegral_Dlg::ZrSeqIntegral_Dlg(IC_Seq* seq, OpenFlag flag, QWidget* parent)
    : ZrSeqBase_Dlg(seq, flag, parent, 158, 1116, "空方法", "选择积分方法", 1059)
{
}

ZrSeqIntegral_Dlg::~ZrSeqIntegral_Dlg()
{
    m_opsPane.SetController(nullptr);
    m_pOps.reset();
}

QWidget* ZrSeqIntegral_Dlg::CreateView(const QRect& rect)
{
    // The method's operations without a chromatogram: read-only, no toolbar.
    m_pOps = std::make_unique<IC_IntegralopReportController>(nullptr, nullptr, OPEN_VIEW);
    // The controller starts with no method; ShowInView supplies one later.
    m_opsPane.SetController(m_pOps.get());
    m_opsPane.CreatePaneWnd(rect, this);
    return &m_opsPane;
}

void ZrSeqIntegral_Dlg::ShowInView(IC_Object* obj)
{
    if (m_pOps)
        m_pOps->UpdateChromIntegral(nullptr, dynamic_cast<IntegralInfo*>(obj));
}

// Flush fills the view only when a guid is stored, so a switch from 空方法 has to load the combo's
// selection here, or null if nothing is selected.
void ZrSeqIntegral_Dlg::OnClickChoose()
{
    ZrSeqBase_Dlg::OnClickChoose();
    ShowInView(ItemObject(GetCombo(), GetCombo()->currentIndex()));
}

std::vector<IC_Object*> ZrSeqIntegral_Dlg::Objects()
{
    std::vector<IC_Object*> out;
    for (IntegralInfo* info : ZrIntegralMgr::GetInstance()->GetIntegrals())
        out.push_back(info);
    return out;
}

std::string ZrSeqIntegral_Dlg::SeqGuid()
{
    return m_pSeq->IntegralGuid;
}

IC_Object* ZrSeqIntegral_Dlg::CurrentObject()
{
    // The empty test keeps a sequence without a method from matching an entry whose own guid is
    // empty.
    for (IntegralInfo* info : ZrIntegralMgr::GetInstance()->GetIntegrals())
        if (!m_pSeq->IntegralGuid.empty() && info->m_guid == m_pSeq->IntegralGuid)
            return info;
    return nullptr;
}

void ZrSeqIntegral_Dlg::WriteGuid(const std::string& guid)
{
    m_pSeq->SetTemplate_Integral(guid);
}

// Calibration methods.

ZrSeqCalibrate_Dlg::ZrSeqCalibrate_Dlg(IC_Seq* seq, OpenFlag flag, QWidget* parent)
    : ZrSeqBase_Dlg(seq, flag, parent, 15228, 1139, "空方法", "选择校准方法", 1076)
{
}

// Defaulted here, where CZrCalibrateView is a complete type, as unique_ptr needs for the deletion.
// Members go before the QWidget base deletes its children, so a view parented to this page is
// destroyed once.
ZrSeqCalibrate_Dlg::~ZrSeqCalibrate_Dlg() = default;

QWidget* ZrSeqCalibrate_Dlg::CreateView(const QRect& rect)
{
    m_pCalibrateView = std::make_unique<CZrCalibrateView>(nullptr, OPEN_VIEW, std::function<void()>());
    m_pCalibrateView->CreatePaneWnd(rect, this);
    return m_pCalibrateView.get();
}

void ZrSeqCalibrate_Dlg::ShowInView(IC_Object* obj)
{
    if (m_pCalibrateView)
        m_pCalibrateView->UpdateCalibrate(dynamic_cast<IC_CalibrateData*>(obj));
}

std::vector<IC_Object*> ZrSeqCalibrate_Dlg::Objects()
{
    std::vector<IC_CalibrateData*> datas;
    IC_CalibrateDataMgr::GetInstance()->GetChromDatas(datas);
    // The range constructor converts each pointer to IC_Object*, the type ItemObject casts back
    // to.
    return {datas.begin(), datas.end()};
}

std::string ZrSeqCalibrate_Dlg::SeqGuid()
{
    return m_pSeq->CalibrateGuid;
}

IC_Object* ZrSeqCalibrate_Dlg::CurrentObject()
{
    return m_pSeq->GetCalibrateData();
}

void ZrSeqCalibrate_Dlg::WriteGuid(const std::string& guid)
{
    m_pSeq->SetTemplate_Calibrate(guid);
}

// Print templates.

ZrSeqReportTemplate_Dlg::ZrSeqReportTemplate_Dlg(IC_Seq* seq, OpenFlag flag, QWidget* parent)
    : ZrSeqBase_Dlg(seq, flag, parent, 2003, 1102, "无", "选择打印模板", 1103)
{
}

ZrSeqReportTemplate_Dlg::~ZrSeqReportTemplate_Dlg()
{
    m_tabPane.SetController(nullptr);
    m_pTabs.reset();
}

QWidget* ZrSeqReportTemplate_Dlg::CreateView(const QRect& rect)
{
    m_pTabs = std::make_unique<ZrPrintTemplateTabController>(nullptr, OPEN_VIEW);
    m_tabPane.SetController(m_pTabs.get());
    m_tabPane.CreatePaneWnd(rect, this);
    // The first tab is selected once here; unlike the analysis method page, ShowInView does not
    // call SetCurSel for each object.
    m_pTabs->SetCurSel(0);
    return &m_tabPane;
}

void ZrSeqReportTemplate_Dlg::ShowInView(IC_Object* obj)
{
    if (m_pTabs)
        m_pTabs->UpdateObject(obj);
}

std::vector<IC_Object*> ZrSeqReportTemplate_Dlg::Objects()
{
    std::vector<IC_Object*> out;
    if (m_pSeq == nullptr)
        return out;
    for (ZrPrintTemplate* t : ZrPrintTemplateMgr::GetInstance().GetPrintTemplates())
        if (t->IsVisible())
            out.push_back(t);
    return out;
}

std::string ZrSeqReportTemplate_Dlg::SeqGuid()
{
    return m_pSeq->PrintTemplateGuid;
}

IC_Object* ZrSeqReportTemplate_Dlg::CurrentObject()
{
    ZrPrintTemplateMgr& mgr = ZrPrintTemplateMgr::GetInstance();
    ZrPrintTemplate* t = mgr.GetPrintTemplate(m_pSeq->PrintTemplateGuid);
    // Falls back to the default template when the lookup finds none. For a sequence without a
    // stored guid this can preselect the default in the combo while 无 stays checked.
    return t ? t : mgr.GetDefaultTemplate();
}

void ZrSeqReportTemplate_Dlg::WriteGuid(const std::string& guid)
{
    m_pSeq->SetTemplate_PrintTemplate(guid);
}

// Keeps the stored guid when 选择打印模板 is checked with nothing selected; the base version would
// overwrite it with an empty one. The other cases go to the base.
bool ZrSeqReportTemplate_Dlg::Done()
{
    // Choosing without a template writes nothing.
    if (GetChooseRadio()->isChecked() && GetCombo()->currentIndex() < 0) {
        SetChanged(false);
        return true;
    }
    return ZrSeqBase_Dlg::Done();
}
