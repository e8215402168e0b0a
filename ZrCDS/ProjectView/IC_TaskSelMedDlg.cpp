/*
 * Lets the user pick an analysis method, integration method, calibration and print template from
 * four lists. The shared base dialog copies the task's present GUIDs into its own strings, fills
 * the lists from the managers and preselects the matching entries. On OK the derived dialogs read
 * the lists back into those strings and then close. The strings are the result: nothing here
 * writes them to the task. One dialog adds a recalculation flag, the other a row count, and the
 * latter is also wrapped in a static call that runs it and hands out the values.
 */
#include "ZrCDS/ProjectView/IC_TaskSelMedDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <vector>

#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/IC_CalibrateDataMgr.h"
#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrInstrumentMgr.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/IntegralInfo/IntegralInfo.h"
#include "ZrCDS/IntegralInfo/ZrIntegralMgr.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/Report/ZrPrintTemplate.h"
#include "ZrCDS/Report/ZrPrintTemplateMgr.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Edit/CEditNumber.h"
#include "ZrUI/RecourceChange/ResourceChange.h"

namespace {

// Fills the list with the objects' names, each entry carrying its GUID,
// and selects the entry of guid.
void FillList(QComboBox* combo, std::vector<ZrObj*> objects, const std::string& guid, bool sorted)
{
    // The vector is a by-value copy, so sorting leaves the caller's order alone. Objects with
    // equal names keep their relative order.
    if (sorted)
        std::stable_sort(objects.begin(), objects.end(),
                         [](ZrObj* a, ZrObj* b) {
                             return QString::fromStdString(a->m_name).localeAwareCompare(
                                        QString::fromStdString(b->m_name)) < 0;
                         });
    combo->clear();
    for (ZrObj* obj : objects) {
        combo->addItem(QString::fromStdString(obj->m_name), QString::fromStdString(obj->m_guid));
        // If several objects shared the GUID, the last one would end up selected.
        if (obj->m_guid == guid)
            combo->setCurrentIndex(combo->count() - 1);
    }
    // Qt selects the first entry by itself when an empty combo box receives one. Without this
    // reset, an unset or unknown GUID would appear as a choice of entry 0, and TakeChoice would
    // then store it.
    if (guid.empty() || combo->findData(QString::fromStdString(guid)) < 0)
        combo->setCurrentIndex(-1);
}

void TakeChoice(QComboBox* combo, std::string& guid)
{
    // With nothing selected the old GUID stays. A reference to an object absent from the list
    // therefore survives OK instead of being cleared.
    if (combo->currentIndex() >= 0)
        guid = combo->currentData().toString().toStdString();
}

} // namespace

ZrTaskMedListDlg::ZrTaskMedListDlg(IC_Task* task, int templateId, bool sorted, QWidget* parent)
    : ZrDialog(templateId, parent), m_pTask(task), m_bSorted(sorted)
{
    // A null task is allowed: the GUIDs stay empty and the lists open with no selection.
    if (task) {
        m_integralGuid = task->IntegralGuid;
        m_calibrateGuid = task->CalibrateGuid;
        m_printTemplateGuid = task->PrintTemplateGuid;
        m_medGuid = task->GetAnalyseMed() ? task->GetAnalyseMed()->m_guid : std::string();
    }
    resize(DluSize(200, 120));
    const char* labels[4] = {"色谱方法：", "积分方法：", "校准方法：", "打印模板："};
    // Addresses of the members, so the loop can create each combo box and store it in its field.
    // The order must match labels and ids.
    QComboBox** combos[4] = {&m_cmbMed, &m_cmbIntegral, &m_cmbCalibrate, &m_cmbPrintTemplate};
    const int ids[4] = {1126, 1116, 1033, 1125};
    for (int i = 0; i < 4; ++i) {
        // Rows are 18 units apart. For i = 2, the calibration row, the label is at y = 9 + 36 = 45
        // and its list at 7 + 36 = 43.
        Place(new QLabel(QString::fromUtf8(labels[i]), this), -1, QRect(7, 9 + 18 * i, 45, 10));
        *combos[i] = new QComboBox(this);
        Place(*combos[i], ids[i], QRect(55, 7 + 18 * i, 135, 14));
    }
}

BOOL ZrTaskMedListDlg::OnInitDialog()
{
    std::vector<ZrObj*> templates(ZrPrintTemplateMgr::GetInstance().GetPrintTemplates().begin(),
                                  ZrPrintTemplateMgr::GetInstance().GetPrintTemplates().end());
    FillList(m_cmbPrintTemplate, templates, m_printTemplateGuid, m_bSorted);
    const std::vector<IntegralInfo*> integrals = ZrIntegralMgr::GetInstance()->GetIntegrals();
    // The vector is rebuilt element by element because a vector of derived pointers does not
    // convert to one of base pointers. This list and the calibrations keep their source order
    // whatever m_bSorted says.
    FillList(m_cmbIntegral, std::vector<ZrObj*>(integrals.begin(), integrals.end()), m_integralGuid, false);
    std::vector<IC_CalibrateData*> calibrations;
    IC_CalibrateDataMgr::GetInstance()->GetChromDatas(calibrations);
    FillList(m_cmbCalibrate, std::vector<ZrObj*>(calibrations.begin(), calibrations.end()), m_calibrateGuid, false);
    std::vector<ZrObj*> methods;
    // Methods belong to an instrument, which is reached from the task through its sequence. If any
    // link is missing, the method list stays empty and m_medGuid keeps its value.
    IC_Seq* seq = m_pTask ? m_pTask->GetSeq() : nullptr;
    if (ZrInstrument* instrument = seq ? ZrInstrumentMgr::GetInstance()->GetInstrumentByGuid(seq->InstrumentGuid)
                                       : nullptr)
        methods.assign(instrument->GetMeds().begin(), instrument->GetMeds().end());
    FillList(m_cmbMed, methods, m_medGuid, m_bSorted);
    return TRUE;
}

void ZrTaskMedListDlg::TakeSelection()
{
    TakeChoice(m_cmbIntegral, m_integralGuid);
    TakeChoice(m_cmbCalibrate, m_calibrateGuid);
    TakeChoice(m_cmbPrintTemplate, m_printTemplateGuid);
    TakeChoice(m_cmbMed, m_medGuid);
}

IC_TaskSelMedDlg::IC_TaskSelMedDlg(IC_Task* task, QWidget* parent) : ZrTaskMedListDlg(task, 15236, false, parent)
{
    setWindowTitle(QStringLiteral("选择方法"));
    m_checkRecalc = new QCheckBox(QStringLiteral("重新计算"), this);
    Place(m_checkRecalc, 5008, QRect(7, 82, 60, 12));
    // Mirrors the check box into a field on each change, so the choice can be read without going
    // to the widget.
    connect(m_checkRecalc, &QCheckBox::toggled, this, [this](bool on) { m_bRecalc = on; });
    QPushButton* ok = AddButton(1, QStringLiteral("确定"), QRect(86, 100, 50, 14), true);
    QPushButton* cancel = AddButton(2, QStringLiteral("取消"), QRect(140, 100, 50, 14));
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

void IC_TaskSelMedDlg::OnOK()
{
    // The lists must be read before the dialog ends, since callers take the result from the GUID
    // fields and not from the widgets.
    TakeSelection();
    EndDialog(IDOK);
}

// Passes true for sorting, so templates and methods appear by name here, while IC_TaskSelMedDlg
// keeps their source order.
ZrFillMedDlg::ZrFillMedDlg(IC_Task* task, QWidget* parent) : ZrTaskMedListDlg(task, 15237, true, parent)
{
    setWindowTitle(QStringLiteral("填充方法"));
    Place(new QLabel(QStringLiteral("行数："), this), -1, QRect(7, 83, 45, 10));
    m_editRows = new CEditNumber(this);
    m_editRows->SetDLen(0);
    m_editRows->SetLimit(1, 100);
    Place(m_editRows, 1005, QRect(55, 81, 60, 14));
    QPushButton* ok = AddButton(1, QStringLiteral("确定"), QRect(140, 100, 50, 14), true);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
}

void ZrFillMedDlg::OnOK()
{
    // Empty or blank text counts as 0, which the next check rejects. The dialog then stays open
    // with m_rows and the GUIDs unchanged; an entry of 5 is stored and closes it.
    const int rows = m_editRows->text().trimmed().isEmpty() ? 0 : m_editRows->GetIValue();
    if (rows <= 0)
        return;
    m_rows = rows;
    TakeSelection();
    EndDialog(IDOK);
}

// Runs the dialog modally and copies its results out only after OK. On any other ending it returns
// false and leaves all the output arguments as the caller set them.
bool ZrFillMedDlg::GetFillMed(IC_Task* task, int& rows, std::string& integralGuid, std::string& calibrateGuid,
                              std::string& printTemplateGuid, std::string& medGuid)
{
    // Declared before the dialog, so it is in place while the dialog is built and outlives it on
    // both return paths.
    ResourceChange change(QStringLiteral("ZrCDS.dll"));
    ZrFillMedDlg dlg(task);
    if (dlg.DoModal() != IDOK)
        return false;
    rows = dlg.m_rows;
    integralGuid = dlg.m_integralGuid;
    calibrateGuid = dlg.m_calibrateGuid;
    printTemplateGuid = dlg.m_printTemplateGuid;
    medGuid = dlg.m_medGuid;
    return true;
}
