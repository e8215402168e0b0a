/*
 * Asks for a reason in a modal dialog that lives on the stack, and hands the text back only after
 * OK. A deletion puts its own question first and then joins the same path, as does the call
 * without a change list, which passes an empty object. The grid controller at the end sets up the
 * columns for an item with its old and new values.
 */
#include "ZrDevicePlus/ui/ZrModifyReasonDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/RecourceChange/ResourceChange.h"

namespace {
// Set only while a dialog runs; as a guarded pointer it turns null by itself if its dialog is
// destroyed.
QPointer<ZrModifyReasonDlg> g_current;
}

ZrModifyReasonDlg::ZrModifyReasonDlg(rapidjson::Document& changes, QWidget* parent) : ZrDialog(289, nullptr)
{
    (void)changes;
    (void)parent;
    setWindowTitle(QStringLiteral("请填写修改原因"));
    setFixedSize(DluSize(397, 70));
    QPushButton* ok = AddButton(1, QStringLiteral("确定"), QRect(330, 50, 50, 14), true);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    m_edit = new QLineEdit(this);
    Place(m_edit, 1077, QRect(9, 20, 380, 17));
    auto* label = new QLabel(QStringLiteral("请输入原因（不支持多行输入）："), this);
    Place(label, -1, QRect(9, 6, 129, 10));
}

ZrModifyReasonDlg* ZrModifyReasonDlg::Current()
{
    return g_current.data();
}

bool ZrModifyReasonDlg::GetModifyReason(rapidjson::Document& changes, std::string& reason)
{
    ResourceChange change(QStringLiteral("ZrDevicePlus.dll"));
    ZrModifyReasonDlg dlg(changes, nullptr);
    // Kept and put back afterwards, so after a nested call Current() names the outer dialog again.
    QPointer<ZrModifyReasonDlg> prev = g_current;
    g_current = &dlg;
    const int answer = dlg.DoModal();
    g_current = prev;
    if (answer != IDOK)
        return false;
    reason = dlg.m_reason.toStdString();
    return true;
}

bool ZrModifyReasonDlg::GetModifyReason(std::string& reason)
{
    rapidjson::Document changes;
    changes.SetObject();
    return GetModifyReason(changes, reason);
}

bool ZrModifyReasonDlg::GetDeleteReason(std::string& reason)
{
    if (ZrMessageBox(nullptr, QStringLiteral("确定要删除吗"), QString(), MB_OKCANCEL) != IDOK)
        return false;
    return GetModifyReason(reason);
}

BOOL ZrModifyReasonDlg::OnInitDialog()
{
    ZrDialog::OnInitDialog();
    // The limit counts UTF-16 units, not bytes: 64 Chinese characters become 192 bytes in the
    // UTF-8 reason.
    m_edit->setMaxLength(64);
    m_edit->setFocus();
    return FALSE;
}

void ZrModifyReasonDlg::OnOK()
{
    const QString text = m_edit->text();
    // A reason of blanks alone says nothing and goes into the audit trail.
    if (text.trimmed().isEmpty()) {
        ZrMessageBox(this, QStringLiteral("原因不能为空！"), QString(), MB_OK);
        return;
    }
    // Kept as typed; trimming serves the test alone, so outer blanks remain.
    m_reason = text;
    EndDialog(IDOK);
}

bool CEditReportController_Reason::InitReport()
{
    CEditReportController::InitReport();
    const char* captions[] = {"修改项", "原值", "新值"};
    for (int i = 0; i < 3; ++i)
        CreateOneCol(i, CRecordItemInfo(0, i, "", captions[i], "", 80, false, true, -1, true, true, false, 0));
    return true;
}
