/*
 * Three small dialogs that edit one task: its names, its sample type, and its mass, volume and
 * dilution. Each fills its controls in OnInitDialog, ends there with m_bChanged cleared, and does
 * the work in OnOK: leave if nothing differs, ask for a reason, store the task, carry the values
 * on to its chromatograms, record the operation. A refused store keeps the dialog open, while
 * chromatograms that refuse are only named to the user, since the task itself is already stored.
 * The name dialog also offers a menu of placeholders for the chromatogram name.
 */
#include "ZrCDS/ProjectView/ZrChangeTaskDlg.h"

#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/ProjectView/ZrTaskOp.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrUI/Dialog/ZrPopupMenu.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Edit/CEditNumber.h"

// Each entry ties a menu text to its command number and to the placeholder that is inserted. The
// numbers must stay distinct, because the chosen entry is found again by its number alone.
const ZrChromNameToken kChromNameTokens[13] = {
    {"样品名称(%s)", 4, "%s"},       {"瓶号(%#)", 1, "%#"},         {"样品ID(%i)", 2, "%i"},
    {"序列行号(%n)", 3, "%n"},       {"日期(年-月-日%D)", 5, "%D"}, {"日期(时分%T)", 6, "%T"},
    {"日期(年%Y)", 7, "%Y"},         {"日期(月%m)", 8, "%m"},       {"日期(日%d)", 9, "%d"},
    {"日期(时%H)", 10, "%H"},        {"日期(分%M)", 11, "%M"},      {"日期(秒%S)", 12, "%S"},
    {"进样体积(μL%v)", 13, "%v"},
};

// Shows the placeholders as a popup menu at the cursor and returns the chosen one. A result that
// matches no command gives an empty string, which the caller takes as no choice.
QString ZrChooseChromNameToken(QWidget* owner)
{
    QMenu menu(owner);
    for (const ZrChromNameToken& t : kChromNameTokens)
        ZrMenu::Append(menu, static_cast<UINT>(t.command), QString::fromUtf8(t.text));
    const int command = ZrTrackPopupMenu(menu, QCursor::pos(), owner);
    for (const ZrChromNameToken& t : kChromNameTokens)
        if (t.command == command)
            return QString::fromUtf8(t.token);
    return QString();
}

namespace {

void AddOkCancel(ZrDialog* dlg, QPushButton* ok, QPushButton* cancel)
{
    // The calls name QDialog's accept and reject, but both are virtual, so an override further
    // down still runs.
    QObject::connect(ok, &QPushButton::clicked, dlg, [dlg] { static_cast<QDialog*>(dlg)->accept(); });
    QObject::connect(cancel, &QPushButton::clicked, dlg, [dlg] { static_cast<QDialog*>(dlg)->reject(); });
}

QLineEdit* NameEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setMaxLength(50);
    return edit;
}

// A task field and how it takes back its old value.
using TaskField = std::pair<int, std::function<void()>>;

// Stores the task's fields together; refused, every field takes back its
// old value, so the task shows what the row holds (false).
bool StoreTaskFields(IC_Task* task, const std::vector<TaskField>& fields)
{
    // The fields already hold their new values here. Their column numbers go to the task in one
    // call, so the values are stored or refused together.
    std::vector<int> columns;
    for (const auto& field : fields)
        columns.push_back(field.first);
    if (task->Update_Sql(columns))
        return true;
    for (const auto& field : fields)
        field.second();
    return false;
}

void TellNotStored(QWidget* owner, const QString& what)
{
    ZrMessageBox(owner, what + QStringLiteral("保存失败"), QString(), MB_OK | MB_ICONERROR);
}

// Names the chromatograms whose rows refused what their task took.
void TellChromsNotStored(QWidget* owner, const QString& what, const std::vector<IC_Chromatogram*>& refused)
{
    // An empty list means every chromatogram took the change, and no message appears.
    if (refused.empty())
        return;
    QString list;
    for (IC_Chromatogram* c : refused)
        list += QStringLiteral("\n") + QString::fromStdString(c->m_name);
    ZrMessageBox(owner, QStringLiteral("以下谱图%1保存失败：").arg(what) + list, QString(), MB_OK | MB_ICONERROR);
}

} // namespace

ZrChangeTaskNameDlg::ZrChangeTaskNameDlg(IC_Task* task, QWidget* parent) : ZrDialog(5006, parent), m_pTask(task)
{
    setWindowTitle(QStringLiteral("修改名称"));
    resize(DluSize(200, 90));
    Place(new QLabel(QStringLiteral("样品ID："), this), -1, QRect(7, 9, 45, 10));
    m_editID = NameEdit(this);
    Place(m_editID, 5001, QRect(55, 7, 120, 14));
    Place(new QLabel(QStringLiteral("样品名称："), this), -1, QRect(7, 27, 45, 10));
    m_editName = NameEdit(this);
    Place(m_editName, 5002, QRect(55, 25, 120, 14));
    Place(new QLabel(QStringLiteral("谱图名称："), this), -1, QRect(7, 45, 45, 10));
    m_editChromName = NameEdit(this);
    Place(m_editChromName, 5003, QRect(55, 43, 120, 14));
    m_btnChromName = new QToolButton(this);
    m_btnChromName->setText(QStringLiteral("..."));
    Place(m_btnChromName, 5004, QRect(177, 43, 16, 14));
    AddOkCancel(this, AddButton(1, QStringLiteral("确定"), QRect(90, 68, 50, 14), true),
                AddButton(2, QStringLiteral("取消"), QRect(143, 68, 50, 14)));
    // The three edits share one handler, since any of them makes the dialog count as changed.
    for (QLineEdit* edit : {m_editID, m_editName, m_editChromName})
        connect(edit, &QLineEdit::textChanged, this, [this] { OnEditChanged(); });
    connect(m_btnChromName, &QToolButton::clicked, this, [this] { OnClickChromName(); });
}

BOOL ZrChangeTaskNameDlg::OnInitDialog()
{
    if (m_pTask) {
        m_editID->setText(QString::fromStdString(m_pTask->SampleID));
        m_editName->setText(QString::fromStdWString(m_pTask->GetName()));
        m_editChromName->setText(QString::fromStdString(m_pTask->ChromName));
    }
    m_editID->setFocus();
    // Filling the edits emits textChanged just as typing does, so the flag is cleared after it;
    // otherwise an untouched dialog would count as changed.
    m_bChanged = false;
    return FALSE;
}

void ZrChangeTaskNameDlg::OnClickChromName()
{
    const QString token = ZrChooseChromNameToken(this);
    if (token.isEmpty())
        return;
    // The placeholder goes to the end of the text, so several can be combined: \"A-\" followed by
    // the choice of the row number becomes \"A-%n\".
    m_editChromName->setText(m_editChromName->text() + token);
    m_bChanged = true;
}

// Stores the three names as one change. The order matters: the task is written first, and only a
// stored task hands its names on to the chromatograms and is recorded.
void ZrChangeTaskNameDlg::OnOK()
{
    const std::string id = m_editID->text().toStdString();
    const std::wstring name = m_editName->text().toStdWString();
    const std::string chromName = m_editChromName->text().toStdString();
    // Edits typed and typed back change nothing.
    if (!m_pTask || !m_bChanged ||
        (id == m_pTask->SampleID && name == m_pTask->GetName() && chromName == m_pTask->ChromName)) {
        EndDialog(IDOK);
        return;
    }
    // Asked before the task is touched, so giving up here leaves it unchanged and the dialog open.
    std::string reason;
    if (!ZrTaskOp::AskReason(reason))
        return;
    // The undo functions below capture these copies by reference. That works because
    // StoreTaskFields calls them before it returns, while the copies still exist.
    const std::string oldID = m_pTask->SampleID;
    const std::wstring oldName = m_pTask->GetName();
    const std::string oldChromName = m_pTask->ChromName;
    m_pTask->SampleID = id;
    m_pTask->SetName(name);
    m_pTask->ChromName = chromName;
    // Refused, the dialog stays open with the change typed.
    if (!StoreTaskFields(m_pTask, {{1, [&] { m_pTask->SampleID = oldID; }},
                                   {2, [&] { m_pTask->SetName(oldName); }},
                                   {10, [&] { m_pTask->ChromName = oldChromName; }}})) {
        TellNotStored(this, QStringLiteral("名称"));
        return;
    }
    // The chromatograms already made carry the task's sample ID, name and
    // name template.
    std::vector<IC_Chromatogram*> refused;
    // Chromatograms that could not be saved are collected and named after the operation is
    // recorded; they don't undo the task's change.
    IC_ChromatogramMgr::GetInstance()->UpdateChromName(m_pTask, &refused);
    ZrTaskOp::Record(m_pTask, "序列任务修改名称", reason);
    TellChromsNotStored(this, QStringLiteral("名称"), refused);
    EndDialog(IDOK);
}

ZrChangeSampleTypeDlg::ZrChangeSampleTypeDlg(IC_Task* task, QWidget* parent)
    : ZrDialog(15231, parent), m_pTask(task)
{
    setWindowTitle(QStringLiteral("修改样品类型"));
    resize(DluSize(160, 55));
    Place(new QLabel(QStringLiteral("样品类型："), this), -1, QRect(7, 9, 45, 10));
    m_cmbType = new QComboBox(this);
    Place(m_cmbType, 5009, QRect(55, 7, 95, 14));
    connect(m_cmbType, &QComboBox::currentIndexChanged, this, [this] { OnEditChanged(); });
    AddOkCancel(this, AddButton(1, QStringLiteral("确定"), QRect(46, 33, 50, 14), true),
                AddButton(2, QStringLiteral("取消"), QRect(100, 33, 50, 14)));
}

BOOL ZrChangeSampleTypeDlg::OnInitDialog()
{
    // Blocked because clearing, adding and selecting all change the current index and would report
    // an edit.
    m_cmbType->blockSignals(true);
    m_cmbType->clear();
    // The order of the texts is the numbering of the sample type: the task's value selects the
    // entry by position, and OnOK casts the position back to the type.
    for (const char* text : {"未知样品", "标准样品", "基线", "空白"})
        m_cmbType->addItem(QString::fromUtf8(text));
    if (m_pTask)
        m_cmbType->setCurrentIndex(m_pTask->SampleType);
    m_cmbType->blockSignals(false);
    m_cmbType->setFocus();
    m_bChanged = false;
    return FALSE;
}

void ZrChangeSampleTypeDlg::OnOK()
{
    const int type = m_cmbType->currentIndex();
    // An index of -1 means nothing is selected. In that case, or with the type unchanged, the
    // dialog closes without asking for a reason or recording anything.
    if (m_pTask && m_bChanged && type >= 0 && type != m_pTask->SampleType) {
        std::string reason;
        if (!ZrTaskOp::AskReason(reason))
            return;
        // The task stores the type and hands it to its chromatograms.
        std::vector<IC_Chromatogram*> refused;
        if (!m_pTask->UpdateSampleType(static_cast<::SampleType>(type), &refused)) {
            TellNotStored(this, QStringLiteral("样品类型"));
            return;
        }
        ZrTaskOp::Record(m_pTask, "序列任务修改样品类型", reason);
        TellChromsNotStored(this, QStringLiteral("样品类型"), refused);
    }
    EndDialog(IDOK);
}

ZrChangeTaskMassicDlg::ZrChangeTaskMassicDlg(IC_Task* task, QWidget* parent)
    : ZrDialog(15234, parent), m_pTask(task)
{
    setWindowTitle(QStringLiteral("修改配比"));
    resize(DluSize(180, 85));
    const char* labels[3] = {"质量[g]：", "定容体积[mL]：", "稀释倍数："};
    // The rows lie 18 units apart with ids from 1000: the third, i = 2, has its edit at 7 + 36 =
    // 43 and the id 1002.
    for (int i = 0; i < 3; ++i) {
        Place(new QLabel(QString::fromUtf8(labels[i]), this), -1, QRect(7, 9 + 18 * i, 60, 10));
        m_edit[i] = new CEditNumber(this);
        Place(m_edit[i], 1000 + i, QRect(70, 7 + 18 * i, 100, 14));
        connect(m_edit[i], &QLineEdit::textChanged, this, [this] { OnEditChanged(); });
    }
    AddOkCancel(this, AddButton(1, QStringLiteral("确定"), QRect(66, 63, 50, 14), true),
                AddButton(2, QStringLiteral("取消"), QRect(120, 63, 50, 14)));
}

BOOL ZrChangeTaskMassicDlg::OnInitDialog()
{
    // The order mass, volume, dilution matches the labels and is relied on again in OnOK. Without
    // a task the edits start at 0.
    const double values[3] = {m_pTask ? m_pTask->Massic : 0, m_pTask ? m_pTask->MateVol : 0,
                              m_pTask ? m_pTask->Dilute : 0};
    for (int i = 0; i < 3; ++i) {
        m_edit[i]->Setgt0();
        m_edit[i]->SetDLen(4);
        m_edit[i]->SetFormat(QStringLiteral("%.4lf"));
        m_edit[i]->SetDValue(values[i]);
    }
    m_edit[0]->setFocus();
    m_bChanged = false;
    return FALSE;
}

// Works like the name dialog, but compares and stores rounded numbers, so that differences the
// edits can't show don't count as changes.
void ZrChangeTaskMassicDlg::OnOK()
{
    if (!m_pTask || !m_bChanged) {
        EndDialog(IDOK);
        return;
    }
    // Four decimals, as the edits show and the store keeps them.
    auto value = [](CEditNumber* edit) { return std::round(edit->GetDValue() * 1e4) / 1e4; };
    const double values[3] = {value(m_edit[0]), value(m_edit[1]), value(m_edit[2])};
    // Compared as stored, to four decimals.
    auto same = [](double a, double b) { return QString::asprintf("%.4f", a) == QString::asprintf("%.4f", b); };
    // A task value of 0.12344 and an entered 0.1234 both print as 0.1234 and count as equal,
    // whereas 0.1235 is a change.
    if (same(values[0], m_pTask->Massic) && same(values[1], m_pTask->MateVol) && same(values[2], m_pTask->Dilute)) {
        EndDialog(IDOK);
        return;
    }
    std::string reason;
    if (!ZrTaskOp::AskReason(reason))
        return;
    // Kept for the undo functions, which put the exact old numbers back, not the rounded ones.
    const double old[3] = {m_pTask->Massic, m_pTask->MateVol, m_pTask->Dilute};
    m_pTask->Massic = values[0];
    m_pTask->MateVol = values[1];
    m_pTask->Dilute = values[2];
    if (!StoreTaskFields(m_pTask, {{4, [&] { m_pTask->Massic = old[0]; }},
                                   {5, [&] { m_pTask->MateVol = old[1]; }},
                                   {6, [&] { m_pTask->Dilute = old[2]; }}})) {
        TellNotStored(this, QStringLiteral("配比"));
        return;
    }
    std::vector<IC_Chromatogram*> refused;
    // A chromatogram that refuses doesn't stop the loop; the others still get the new values, and
    // the refused ones are listed at the end.
    for (IC_Chromatogram* chrom : ZrTaskOp::Chroms(m_pTask))
        if (!chrom->UpdateSampleMassicMix(m_pTask->Massic, m_pTask->MateVol, m_pTask->Dilute))
            refused.push_back(chrom);
    ZrTaskOp::Record(m_pTask, "序列任务修改配比", reason);
    TellChromsNotStored(this, QStringLiteral("配比"), refused);
    EndDialog(IDOK);
}
