#include "ZrCDS/ProjectView/ZrSeqBase_Dlg.h"

#include <QComboBox>
#include <QRadioButton>

#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/IC_CalibrateDataMgr.h"
#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrInstrumentMgr.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/IntegralInfo/IntegralInfo.h"
#include "ZrCDS/IntegralInfo/ZrIntegralMgr.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Report/ZrPrintTemplate.h"
#include "ZrCDS/Report/ZrPrintTemplateMgr.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/RecourceChange/ResourceChange.h"

namespace {

IC_Object* ItemObject(QComboBox* combo, int index)
{
    return index < 0 ? nullptr : static_cast<IC_Object*>(combo->itemData(index).value<void*>());
}

}  // namespace

ZrSeqBase_Dlg::ZrSeqBase_Dlg(IC_Seq* seq, OpenFlag flag, QWidget* parent, int templateId, int comboId,
                             const char* noneText, const char* chooseText)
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
    Flush();
    return TRUE;
}

void ZrSeqBase_Dlg::ShowChoice(bool choose)
{
    m_choose->setChecked(choose);
    m_none->setChecked(!choose);
    const bool readOnly = m_openFlag == OPEN_VIEW || m_openFlag == OPEN_READONLY;
    m_combo->setEnabled(choose && !readOnly);
}

void ZrSeqBase_Dlg::Flush()
{
    if (m_pSeq == nullptr && !FlushWithoutSeq())
        return;
    m_combo->clear();
    for (IC_Object* obj : Objects())
        m_combo->addItem(QString::fromStdWString(obj->GetName()), QVariant::fromValue<void*>(obj));
    m_combo->model()->sort(0);
    m_combo->setCurrentIndex(-1);
    if (m_pSeq) {
        const std::string guid = CurrentGuid();
        for (int i = 0; i < m_combo->count(); ++i)
            if (!guid.empty() && ItemObject(m_combo, i)->m_guid == guid)
                m_combo->setCurrentIndex(i);
    }
    ShowChoice(m_pSeq != nullptr && HasTemplate());
    SetChanged(false);
}

void ZrSeqBase_Dlg::OnClickNone()
{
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
    SetChanged(true);
}

bool ZrSeqBase_Dlg::Check()
{
    if (!m_choose->isChecked())
        return true;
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
    WriteGuid(m_choose->isChecked() && chosen ? chosen->m_guid : std::string());
    return true;
}

// Analysis methods of the sequence's instrument.

ZrSeqChromMed_Dlg::ZrSeqChromMed_Dlg(IC_Seq* seq, OpenFlag flag, QWidget* parent)
    : ZrSeqBase_Dlg(seq, flag, parent, 2002, 1033, "空方法", "选择色谱方法")
{
}

std::vector<IC_Object*> ZrSeqChromMed_Dlg::Objects()
{
    std::vector<IC_Object*> out;
    ZrInstrument* instrument = m_pSeq ? ZrInstrumentMgr::GetInstance()->GetInstrumentByGuid(m_pSeq->InstrumentGuid)
                                      : nullptr;
    if (instrument)
        for (ZrMethod_Analyse* method : instrument->GetMeds())
            if (method->IsVisible())
                out.push_back(method);
    return out;
}

std::string ZrSeqChromMed_Dlg::CurrentGuid()
{
    return m_pSeq->ChromMedGuid;
}

void ZrSeqChromMed_Dlg::WriteGuid(const std::string& guid)
{
    m_pSeq->SetTemplate_ChromMed(guid);
}

// Integration methods.

ZrSeqIntegral_Dlg::ZrSeqIntegral_Dlg(IC_Seq* seq, OpenFlag flag, QWidget* parent)
    : ZrSeqBase_Dlg(seq, flag, parent, 158, 1116, "空方法", "选择积分方法")
{
}

std::vector<IC_Object*> ZrSeqIntegral_Dlg::Objects()
{
    std::vector<IC_Object*> out;
    for (IntegralInfo* info : ZrIntegralMgr::GetInstance()->GetIntegrals())
        out.push_back(info);
    return out;
}

std::string ZrSeqIntegral_Dlg::CurrentGuid()
{
    return m_pSeq->IntegralGuid;
}

void ZrSeqIntegral_Dlg::WriteGuid(const std::string& guid)
{
    m_pSeq->SetTemplate_Integral(guid);
}

// Calibration methods.

ZrSeqCalibrate_Dlg::ZrSeqCalibrate_Dlg(IC_Seq* seq, OpenFlag flag, QWidget* parent)
    : ZrSeqBase_Dlg(seq, flag, parent, 15228, 1139, "空方法", "选择校准方法")
{
}

std::vector<IC_Object*> ZrSeqCalibrate_Dlg::Objects()
{
    std::vector<IC_CalibrateData*> datas;
    IC_CalibrateDataMgr::GetInstance()->GetChromDatas(datas);
    return {datas.begin(), datas.end()};
}

std::string ZrSeqCalibrate_Dlg::CurrentGuid()
{
    return m_pSeq->CalibrateGuid;
}

void ZrSeqCalibrate_Dlg::WriteGuid(const std::string& guid)
{
    m_pSeq->SetTemplate_Calibrate(guid);
}

// Print templates.

ZrSeqReportTemplate_Dlg::ZrSeqReportTemplate_Dlg(IC_Seq* seq, OpenFlag flag, QWidget* parent)
    : ZrSeqBase_Dlg(seq, flag, parent, 2003, 1102, "无", "选择打印模板")
{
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

std::string ZrSeqReportTemplate_Dlg::CurrentGuid()
{
    ZrPrintTemplateMgr& mgr = ZrPrintTemplateMgr::GetInstance();
    ZrPrintTemplate* t = mgr.GetPrintTemplate(m_pSeq->PrintTemplateGuid);
    if (t == nullptr)
        t = mgr.GetDefaultTemplate();
    return t ? t->m_guid : std::string();
}

bool ZrSeqReportTemplate_Dlg::HasTemplate()
{
    return !m_pSeq->PrintTemplateGuid.empty();
}

void ZrSeqReportTemplate_Dlg::WriteGuid(const std::string& guid)
{
    m_pSeq->SetTemplate_PrintTemplate(guid);
}

bool ZrSeqReportTemplate_Dlg::Done()
{
    // Choosing without a template writes nothing.
    if (GetChooseRadio()->isChecked() && GetCombo()->currentIndex() < 0) {
        SetChanged(false);
        return true;
    }
    return ZrSeqBase_Dlg::Done();
}
