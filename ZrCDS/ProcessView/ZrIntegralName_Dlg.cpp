/*
 * Asks for the name under which an integration method is to be saved, with the existing library
 * methods listed as candidates. Selecting a row reaches the dialog through the controller's
 * callback and copies the method's name into the edit box. OnOK then decides from the text alone
 * whether the name is new or replaces a library method, and leaves the answer in m_strName, m_bNew
 * and m_pReplace. Callers should read these only after the dialog was accepted.
 */
#include "ZrCDS/ProcessView/ZrIntegralName_Dlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "ZrCDS/IntegralInfo/IntegralInfo.h"
#include "ZrCDS/IntegralInfo/ZrIntegralMgr.h"
#include "ZrCDS/ProcessView/ZrIntegralRecord.h"
#include "ZrCDS/ProcessView/ZrIntegralViewTool.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CXTPReportColumn.h"
#include "ZrUI/Report/CXTPReportRow.h"

bool ZrIntegralReportController::InitReport()
{
    CEditReportController::InitReport();
    ZrIntegralRecord::InitColumns(m_pReport);
    return true;
}

bool ZrIntegralReportController::FillReport()
{
    ZrIntegralRecord::FillMethods(m_pReport);
    return true;
}

void ZrIntegralReportController::OnReportSelChanged(int row)
{
    if (row == -1 || m_pReport == nullptr || !m_onSel)
        return;
    if (CXTPReportRow* r = m_pReport->GetRows()->GetAt(row))
        if (auto* record = dynamic_cast<ZrIntegralRecord*>(r->GetRecord()))
            m_onSel(record->GetObj());
}

ZrIntegralName_Dlg::ZrIntegralName_Dlg(QWidget* parent)
    : ZrDialog(15213, parent), m_controller([this](IntegralInfo* m) { return SelChange(m); })
{
    setWindowTitle(QStringLiteral("积分方法名称"));
    Place(new QListWidget, 1059, QRect(0, 0, 277, 202));
    auto* label = new QLabel(QStringLiteral("积分方法名称："), this);
    label->setGeometry(ZrDialog::DluRect(7, 210, 60, 10));
    m_edit = new QLineEdit;
    Place(m_edit, 1092, QRect(70, 208, 140, 12));
    QPushButton* ok = AddButton(1, QStringLiteral("确定"), QRect(218, 207, 50, 14), true);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    resize(ZrDialog::DluSize(277, 234));
}

BOOL ZrIntegralName_Dlg::OnInitDialog()
{
    integralview::CreatePaneOver(m_pane, &m_controller, GetDlgItem(1059));
    m_edit->setMaxLength(32);
    return TRUE;
}

// The target set here is provisional, since the user may still edit the text; OnOK works it out
// again.
bool ZrIntegralName_Dlg::SelChange(IntegralInfo* method)
{
    if (method == nullptr)
        return false;
    m_edit->setText(QString::fromStdString(method->m_name));
    m_pReplace = method;
    return true;
}

void ZrIntegralName_Dlg::OnOK()
{
    m_strName = m_edit->text();
    if (m_strName.isEmpty()) {
        ZrMessageBox(this, QStringLiteral("名称不能为空！"));
        return;
    }
    const std::string name = m_strName.toStdString();
    m_bNew = true;
    for (IntegralInfo* method : ZrIntegralMgr::GetInstance()->GetIntegrals()) {
        // The match is exact and case-sensitive, so "Abc" and "abc" are different names.
        if (method->m_name != name)
            continue;
        // Declining returns without closing, so the user can type another name.
        if (ZrMessageBox(this, QStringLiteral("名称已存在, 确定要替换吗！"), QString(), MB_OKCANCEL) != IDOK)
            return;
        m_bNew = false;
        m_pReplace = method;
        break;
    }
    // Drops a target left by an earlier selection. After picking "A" and typing an unused "B", the
    // result is m_bNew true and no method to replace.
    if (m_bNew)
        m_pReplace = nullptr;
    ZrDialog::OnOK();
}
