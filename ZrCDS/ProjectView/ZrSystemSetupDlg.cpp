/*
 * Shows three system settings in a modal dialog and saves what the user changed. OnInitDialog
 * loads the controls from the ZrSystemSetup singleton and GetValues reads them back as strings.
 * OnBnClickedOk compares the two, asks for a reason, saves, and records the values that took
 * effect. The keys in kNames must be present in both maps, because the lookups use at(), which
 * throws on a missing key.
 */
#include "ZrCDS/ProjectView/ZrSystemSetupDlg.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <rapidjson/document.h>

#include "ZrDevicePlus/ui/ZrModifyReasonDlg.h"
#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/RecourceChange/ResourceChange.h"
#include "ZrUser/ZrUser/ZrSystemSetup.h"
#include "ZrUser/ZrUser/ZrUserInfoMgr.h"
#include "ZrUser/ZrUser/ZrUserOperateMgr.h"

namespace {

constexpr const char* kModule = "ZrSystemSetupDlg";
// The settings in the dialog's order.
constexpr const char* kNames[] = {"bAuditTrail", "bAutoPDF", "PDFPath"};

// Names of the settings as the audit trail shows them.
const char* TitleOf(const std::string& name)
{
    // Any name but the first two falls through to the path title, so a new entry in kNames needs
    // its own branch here.
    if (name == "bAuditTrail")
        return "审计追踪";
    if (name == "bAutoPDF")
        return "自动输出pdf";
    return "pdf路径";
}

}  // namespace

ZrSystemSetupDlg::ZrSystemSetupDlg(QWidget* parent) : ZrDialog(5005, parent)
{
    setWindowTitle(QStringLiteral("系统设置"));
    resize(DluSize(260, 130));
    Place(new QGroupBox(QStringLiteral("审计追踪"), this), -1, QRect(7, 7, 246, 30));
    m_checkAuditTrail = new QCheckBox(QStringLiteral("启用"), this);
    Place(m_checkAuditTrail, 5008, QRect(17, 19, 60, 12));
    Place(new QGroupBox(QStringLiteral("序列设置"), this), -1, QRect(7, 42, 246, 60));
    m_checkAutoPdf = new QCheckBox(QStringLiteral("自动输出pdf"), this);
    Place(m_checkAutoPdf, 1038, QRect(17, 54, 80, 12));
    Place(new QLabel(QStringLiteral("路径:"), this), -1, QRect(17, 76, 24, 10));
    m_editPath = new QLineEdit(this);
    Place(m_editPath, 1039, QRect(42, 74, 170, 14));
    m_btnPdf = AddButton(1024, QStringLiteral("..."), QRect(216, 74, 30, 14));
    QPushButton* ok = AddButton(1, QStringLiteral("确定"), QRect(146, 108, 50, 14), true);
    QPushButton* cancel = AddButton(2, QStringLiteral("取消"), QRect(203, 108, 50, 14));
    connect(ok, &QPushButton::clicked, this, [this] { OnBnClickedOk(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(m_btnPdf, &QPushButton::clicked, this, [this] { OnBnClickedBtnPdf(); });
    connect(m_checkAutoPdf, &QCheckBox::clicked, this, [this] { OnBnClickedCheckAutopdf(); });
}

int ZrSystemSetupDlg::ShowSystemSetupDlg()
{
    ResourceChange change(QStringLiteral("ZrCDS.dll"));
    ZrSystemSetupDlg dlg(nullptr);
    return dlg.DoModal();
}

bool ZrSystemSetupDlg::CanChange()
{
    return ZrUserInfoMgr::GetInstance()->GetCurrentUser()->IsAdmin();
}

// For a user who is not an administrator, the direct child widgets are disabled except the one
// named "2", the id given to the cancel button, so the dialog can still be closed.
BOOL ZrSystemSetupDlg::OnInitDialog()
{
    ZrDialog::OnInitDialog();
    ZrSystemSetup& setup = ZrSystemSetup::GetInstance();
    const std::map<std::string, std::string> values = setup.GetValueMap();
    m_checkAuditTrail->setChecked(values.at("bAuditTrail") == "1");
    m_checkAutoPdf->setChecked(setup.GetAutoPDF());
    // setChecked does not emit clicked, so the browse button's state has to be set here by hand.
    m_btnPdf->setEnabled(m_checkAutoPdf->isChecked());
    m_editPath->setText(QString::fromStdString(setup.GetPDFPath()));
    // Others may look, not change.
    if (!CanChange())
        for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (w->objectName() != QLatin1String("2"))
                w->setEnabled(false);
    return TRUE;
}

void ZrSystemSetupDlg::OnBnClickedCheckAutopdf()
{
    m_btnPdf->setEnabled(m_checkAutoPdf->isChecked());
}

// Cancelling the folder dialog returns an empty string, which leaves the path as it was. A chosen
// path is cut to 260 characters.
void ZrSystemSetupDlg::OnBnClickedBtnPdf()
{
    const QString folder = QFileDialog::getExistingDirectory(nullptr, QStringLiteral("请选择需要保存的pdf目录："),
                                                             m_editPath->text(), QFileDialog::ShowDirsOnly);
    if (!folder.isEmpty())
        m_editPath->setText(folder.left(260));
}

// Check boxes become "1" or "0" and backslashes become slashes, so "D:\out" is returned as
// "D:/out". A stored path with backslashes therefore compares as changed even if nobody edited it.
std::map<std::string, std::string> ZrSystemSetupDlg::GetValues() const
{
    QString path = m_editPath->text();
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return {{"bAuditTrail", m_checkAuditTrail->isChecked() ? "1" : "0"},
            {"bAutoPDF", m_checkAutoPdf->isChecked() ? "1" : "0"},
            {"PDFPath", path.toStdString()}};
}

// Leaves early in three cases: without the right to change, with nothing changed, and when no
// reason was given. Only the second of them closes the dialog.
void ZrSystemSetupDlg::OnBnClickedOk()
{
    // Asked again although the button is disabled for other users, because OnOK also leads here.
    if (!CanChange()) {
        ZrMessageBox(this, QStringLiteral("只有系统管理员可以修改系统设置"), QString(), MB_OK);
        return;
    }
    ZrSystemSetup& setup = ZrSystemSetup::GetInstance();
    // A copy taken before saving; the records below need the old values after the store has
    // changed.
    const std::map<std::string, std::string> old = setup.GetValueMap();
    const std::map<std::string, std::string> values = GetValues();
    rapidjson::Document changes;
    changes.SetObject();
    auto& alloc = changes.GetAllocator();
    // Collects each difference as title and [old, new] for the reason dialog. Switching automatic
    // PDF on gives "自动输出pdf": ["0", "1"].
    for (const char* name : kNames) {
        const std::string& value = values.at(name);
        if (old.at(name) != value) {
            rapidjson::Value pair(rapidjson::kArrayType);
            pair.PushBack(rapidjson::Value(old.at(name).c_str(), alloc), alloc);
            pair.PushBack(rapidjson::Value(value.c_str(), alloc), alloc);
            changes.AddMember(rapidjson::Value(TitleOf(name), alloc), pair, alloc);
        }
    }
    if (changes.MemberCount() == 0) {
        EndDialog(IDOK);
        return;
    }
    std::string reason;
    // The dialog stays open with the user's entries, and nothing has been saved yet.
    if (!ZrModifyReasonDlg::GetModifyReason(changes, reason))
        return;
    if (!setup.SaveSystemSetup(values))
        ZRLOG(ZrSystemSetupDlg, kModule, WARNING) << "系统设置未能全部保存";
    // Every change is recorded, the audit trail's own switch included.
    const std::map<std::string, std::string> now = setup.GetValueMap();
    // The settings were read again after saving, so a value that was not taken over gets no
    // record, while the others still do after a partly failed save.
    for (const char* name : kNames) {
        const std::string& value = values.at(name);
        if (old.at(name) != value && now.at(name) == value)
            ZrUserOperateMgr::GetInstance()->RecordOperation(
                MODULE_USER, "系统设置", "", std::string("修改系统设置‘") + TitleOf(name) + "’", old.at(name), value,
                reason);
    }
    EndDialog(IDOK);
}
