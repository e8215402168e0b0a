/*
 * Edits an ordered list of start commands: the user picks a module, a parameter and a value, then
 * adds, inserts, deletes or moves rows, or exchanges the whole list with the one stored for a
 * column. The grid controller owns copies of the commands in m_vecCmd; that list is changed first
 * and the report is refreshed from it, except on deletion, which removes the single row. Module
 * and parameter boxes hold pointers into m_configs, so that vector must not change once they are
 * filled. After OK, m_vecResult points at the controller's commands, which live only as long as
 * the dialog.
 */
#include "ZrCDS/Instrument/ui/ZrDeviceAutoStartDlg.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <map>

#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrDevicePlus/SubDevice/ZrModuleRange.h"
#include "ZrDevicePlus/ZrColumnMgr.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Edit/CEditNumber.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CXTPReportRow.h"
#include "ZrUser/ZrUser/ZrUserOperateMgr.h"
#include "ZrUser/ZrUser/ZrUserRight.h"

namespace {
// Limits the number of characters in the value field, not the size of the value.
constexpr int kMaxValue = 10;

// An unknown key gives an empty text, so the cell or box entry stays blank instead of showing the
// raw key.
QString Lookup(const std::map<std::string, const char*>& table, const std::string& key)
{
    const auto it = table.find(key);
    return it == table.end() ? QString() : QString::fromUtf8(it->second);
}

// Storing a column's start list changes how instruments start.
bool CanSaveColumnList()
{
    // Used twice, to enable the save button and again when saving.
    return ZrUserRight::IsCanOperate(MODULE_INSTRUMENT, RIGHT_MODIFY);
}
}

// ---- grid -----------------------------------------------------------------

ZrAutoStartCmdRecord::ZrAutoStartCmdRecord(StartCmdParam* cmd) : m_pCmd(cmd)
{
    // The cells hold texts made once from the command, so a changed command shows only after the
    // rows are rebuilt. The record does not own the command.
    AddItem(new CXTPReportRecordItemText(ZrDeviceAutoStartDlg::GetModuleName(cmd->m_module)))->SetEditable(false);
    AddItem(new CXTPReportRecordItemText(ZrDeviceAutoStartDlg::GetParamName(cmd->m_param)))->SetEditable(false);
    AddItem(new CXTPReportRecordItemText(QString::fromStdString(cmd->m_value)))->SetEditable(false);
}

ZrAutoStartCmdReportController::ZrAutoStartCmdReportController(const std::vector<StartCmdParam*>& cmds)
{
    // Deep copies keep the caller's commands untouched while the user edits; null entries are
    // dropped, so the rows can rely on a command being there.
    for (StartCmdParam* cmd : cmds)
        if (cmd)
            m_vecCmd.push_back(new StartCmdParam(*cmd));
}

ZrAutoStartCmdReportController::~ZrAutoStartCmdReportController()
{
    for (StartCmdParam* cmd : m_vecCmd)
        delete cmd;
}

bool ZrAutoStartCmdReportController::InitReport()
{
    CEditReportController::InitReport();
    const QString captions[] = {QStringLiteral("模块"), QStringLiteral("参数"), QStringLiteral("值")};
    for (int i = 0; i < 3; ++i) {
        CXTPReportColumn* col = m_pReport->AddColumn(new CXTPReportColumn(i, captions[i], 80));
        col->SetAllowDrag(false);
        col->SetEditable(false);
        // Insert and move use a row's position as the index into m_vecCmd, so the rows must stay
        // in list order and sorting has to be off.
        col->SetSortable(false);
    }
    return true;
}

bool ZrAutoStartCmdReportController::FillReport()
{
    for (StartCmdParam* cmd : m_vecCmd) {
        auto* rec = new ZrAutoStartCmdRecord(cmd);
        rec->SetReportController(this);
        m_pReport->AddRecord(rec);
    }
    return true;
}

bool ZrAutoStartCmdReportController::DeleteItemData(CXTPReportRow* row)
{
    auto* rec = row ? dynamic_cast<ZrAutoStartCmdRecord*>(row->GetRecord()) : nullptr;
    if (!rec)
        return false;
    // The row's own command: two equal commands are told apart by address.
    const auto it = std::find(m_vecCmd.begin(), m_vecCmd.end(), rec->m_pCmd);
    if (it != m_vecCmd.end()) {
        delete *it;
        m_vecCmd.erase(it);
    }
    // The record still points at the command just freed, so it has to leave the report before the
    // rows are drawn again.
    m_pReport->GetRecords()->RemoveRecord(rec);
    m_pReport->Populate();
    return true;
}

// Takes ownership of the new commands and frees the old ones. The existing rows still point at the
// freed commands, so the caller must refresh the report right afterwards.
void ZrAutoStartCmdReportController::ReplaceList(std::vector<StartCmdParam*> cmds)
{
    for (StartCmdParam* cmd : m_vecCmd)
        delete cmd;
    m_vecCmd = std::move(cmds);
}

// Answers -1 when there is no report or no focused row, which the callers take as nothing
// selected.
int ZrAutoStartCmdReportController::FocusedIndex()
{
    CXTPReportRow* row = m_pReport ? m_pReport->GetFocusedRow() : nullptr;
    return row ? row->GetIndex() : -1;
}

// Sets the focus again after a refresh has rebuilt the rows. If there is no row at the index, the
// focus is left as it is.
void ZrAutoStartCmdReportController::FocusIndex(int index)
{
    if (CXTPReportRow* row = m_pReport ? m_pReport->GetRows()->GetAt(index) : nullptr)
        m_pReport->SetFocusedRow(row);
}

// ---- dialog ---------------------------------------------------------------

QString ZrDeviceAutoStartDlg::GetModuleName(const std::string& key)
{
    // Keys are matched exactly, including case: "Valve6" is found, "valve6" is not.
    static const std::map<std::string, const char*> names = {
        {"pump", "泵"},           {"supp", "抑制器"},         {"tempcol", "温控-柱温"},
        {"tempdec", "温控-池温"}, {"time", "时间"},           {"eluent", "淋洗液发生器"},
        {"TopPump", "上蠕动泵"},  {"BottomPump", "下蠕动泵"}, {"Valve6", "六通阀"},
    };
    return Lookup(names, key);
}

QString ZrDeviceAutoStartDlg::GetParamName(const std::string& key)
{
    // Display names are not unique, as "tempcol" and "tempdec" share one, so code must tell
    // parameters apart by key and never by the shown text.
    static const std::map<std::string, const char*> names = {
        {"enable", "开"},      {"disable", "关"},       {"flow", "流速"},         {"elec", "电流"},
        {"tempcol", "温度"},   {"tempdec", "温度"},     {"wait", "延时(s)"},      {"concent", "浓度(mM)"},
        {"load", "load"},      {"inject", "inject"},
    };
    return Lookup(names, key);
}

ZrDeviceAutoStartDlg::ZrDeviceAutoStartDlg(const std::vector<CmdParamConfig*>& configs,
                                           const std::vector<StartCmdParam*>& cmds, QWidget* parent)
    : ZrDialog(IDD, parent), m_vecResult(cmds)
{
    // The dialog keeps its own copies, so the caller's configs need not outlive the constructor;
    // null entries are left out.
    for (CmdParamConfig* config : configs)
        if (config)
            m_configs.push_back(*config);
    setWindowTitle(QStringLiteral("自启动参数"));
    resize(DluSize(347, 214));
    auto label = [this](const char* text, const QRect& dlu) { Place(new QLabel(QString::fromUtf8(text), this), -1, dlu); };
    label("模块", QRect(7, 9, 24, 10));
    m_module = new QComboBox(this);
    Place(m_module, IDC_MODULE, QRect(32, 7, 80, 14));
    label("参数", QRect(118, 9, 24, 10));
    m_param = new QComboBox(this);
    Place(m_param, IDC_PARAM, QRect(143, 7, 80, 14));
    label("值", QRect(229, 9, 14, 10));
    m_value = new CEditNumber(this);
    Place(m_value, IDC_VALUE, QRect(245, 7, 50, 14));
    auto* list = new QWidget(this);
    Place(list, IDC_LIST, QRect(7, 28, 270, 155));
    const struct { int id; const char* text; int y; } buttons[] = {
        {IDC_ADD, "添加", 28}, {IDC_INSERT, "插入", 48}, {IDC_DEL, "删除", 68}, {IDC_UP, "上移", 88},
        {IDC_DOWN, "下移", 108},
    };
    for (const auto& b : buttons)
        AddButton(b.id, QString::fromUtf8(b.text), QRect(285, b.y, 55, 14));
    label("色谱柱", QRect(7, 193, 26, 10));
    m_column = new QComboBox(this);
    Place(m_column, IDC_COLUMN, QRect(35, 191, 100, 14));
    AddButton(IDC_SYNC_EXPORT, QStringLiteral("同步导出"), QRect(140, 191, 45, 14));
    AddButton(IDC_SYNC_SAVE, QStringLiteral("同步保存"), QRect(190, 191, 45, 14));
    QPushButton* ok = AddButton(1, QStringLiteral("确定"), QRect(285, 191, 55, 14), true);

    auto click = [this](int id, void (ZrDeviceAutoStartDlg::*handler)()) {
        // GetDlgItem looks the button up by its id, so the buttons must have been created before
        // this helper is used.
        connect(static_cast<QPushButton*>(GetDlgItem(id)), &QPushButton::clicked, this, [this, handler] {
            (this->*handler)();
        });
    };
    click(IDC_ADD, &ZrDeviceAutoStartDlg::OnAdd);
    click(IDC_INSERT, &ZrDeviceAutoStartDlg::OnInsert);
    click(IDC_DEL, &ZrDeviceAutoStartDlg::OnDel);
    click(IDC_UP, &ZrDeviceAutoStartDlg::OnUp);
    click(IDC_DOWN, &ZrDeviceAutoStartDlg::OnDown);
    click(IDC_SYNC_EXPORT, &ZrDeviceAutoStartDlg::OnSyncExport);
    click(IDC_SYNC_SAVE, &ZrDeviceAutoStartDlg::OnSyncSave);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    // The activated signal comes only from a choice by the user, not from setCurrentIndex, which
    // is why the code that fills the boxes calls these handlers itself.
    connect(m_module, &QComboBox::activated, this, [this] { OnModuleSelChanged(); });
    connect(m_param, &QComboBox::activated, this, [this] { OnParamSelChanged(); });
}

ZrDeviceAutoStartDlg::~ZrDeviceAutoStartDlg()
{
    // Detached first, so that the pane does not keep a pointer to the deleted controller.
    m_pane.SetController(nullptr);
    delete m_pController;
}

BOOL ZrDeviceAutoStartDlg::OnInitDialog()
{
    ZrDialog::OnInitDialog();
    QWidget* list = GetDlgItem(IDC_LIST);
    // The controller exists only from here on; the button handlers rely on it without checking.
    m_pController = new ZrAutoStartCmdReportController(m_vecResult);
    m_pane.SetController(m_pController);
    // The list widget only reserves the place: the pane takes over its rectangle, and the widget
    // is then hidden.
    m_pane.CreatePaneWnd(list->geometry(), this);
    list->hide();
    InitCmb();
    m_value->setMaxLength(kMaxValue);
    // The items borrow the column objects from ZrColumnMgr, so those must stay in place while the
    // dialog is open.
    for (ZrColumnInfo* column : ZrColumnMgr::GetInstance().m_vecColumn)
        m_column->addItem(QString::fromStdString(column->Name), QVariant::fromValue<void*>(column));
    GetDlgItem(IDC_SYNC_SAVE)->setEnabled(CanSaveColumnList());
    return TRUE;
}

void ZrDeviceAutoStartDlg::InitCmb()
{
    // Without configs both boxes stay empty, SelectedConfig gives null, and adding or inserting
    // creates no command.
    if (m_configs.empty())
        return;
    std::vector<std::string> seen;
    for (CmdParamConfig& config : m_configs) {
        // Each module is listed once and its first config stands for it: pump/flow, pump/enable
        // and supp/elec give two entries, the pump one pointing at pump/flow.
        if (std::find(seen.begin(), seen.end(), config.m_module) != seen.end())
            continue;
        seen.push_back(config.m_module);
        m_module->addItem(GetModuleName(config.m_module), QVariant::fromValue<void*>(&config));
    }
    m_module->setCurrentIndex(0);
    OnModuleSelChanged();
}

void ZrDeviceAutoStartDlg::OnModuleSelChanged()
{
    // Cleared before the check, so that no parameters of the previous module remain when no module
    // is selected.
    m_param->clear();
    const int index = m_module->currentIndex();
    auto* first = index < 0 ? nullptr : static_cast<CmdParamConfig*>(m_module->itemData(index).value<void*>());
    if (!first)
        return;
    for (CmdParamConfig& config : m_configs)
        if (config.m_module == first->m_module)
            m_param->addItem(GetParamName(config.m_param), QVariant::fromValue<void*>(&config));
    m_param->setCurrentIndex(0);
    OnParamSelChanged();
}

void ZrDeviceAutoStartDlg::OnParamSelChanged()
{
    CmdParamConfig* config = SelectedConfig();
    // A parameter without a value locks the field, but text typed earlier stays in it;
    // CreateCmdParam ignores that text.
    m_value->setReadOnly(!config || config->m_needValue == 0);
}

CmdParamConfig* ZrDeviceAutoStartDlg::SelectedConfig() const
{
    const int index = m_param->currentIndex();
    return index < 0 ? nullptr : static_cast<CmdParamConfig*>(m_param->itemData(index).value<void*>());
}

ZrColumnInfo* ZrDeviceAutoStartDlg::SelectedColumn() const
{
    const int index = m_column->currentIndex();
    return index < 0 ? nullptr : static_cast<ZrColumnInfo*>(m_column->itemData(index).value<void*>());
}

// Builds a command from the current choices, which the caller then owns and puts into the list.
// Null means that no parameter is selected or the value was refused; in the latter case the user
// has already seen a message.
StartCmdParam* ZrDeviceAutoStartDlg::CreateCmdParam()
{
    CmdParamConfig* config = SelectedConfig();
    if (!config)
        return nullptr;
    m_strValue = m_value->text();
    const bool needValue = config->m_needValue != 0;
    if (needValue && m_strValue.isEmpty()) {
        ZrMessageBox(this, QStringLiteral("值不能为空"), QString(), MB_OK);
        return nullptr;
    }
    if (needValue && !CheckValue(config->m_module, config->m_param, m_strValue))
        return nullptr;
    auto* cmd = new StartCmdParam;
    cmd->m_param = config->m_param;
    cmd->m_subDeviceType = config->m_subDeviceType;
    cmd->m_module = config->m_module;
    // Leftover text must not get into a command that takes no value: if "5" is still in the field
    // and such a parameter is chosen, an empty string is stored.
    cmd->m_value = needValue ? m_strValue.toStdString() : std::string();
    cmd->m_index = 0;
    return cmd;
}

bool ZrDeviceAutoStartDlg::CheckValue(const std::string& module, const std::string& param, const QString& text)
{
    const ZrModuleRange* range = ZrStartCmdRange(module, param);
    // A parameter without a defined range is accepted as typed, with no check that the text is a
    // number.
    if (!range)
        return true;
    bool ok = false;
    // Text such as "1a" leaves ok false and leads to the range's refusal text, while a real number
    // is judged by Check. An empty refusal means the value is accepted.
    const double value = text.trimmed().toDouble(&ok);
    const std::string field = (GetModuleName(module) + QStringLiteral(" ") + GetParamName(param)).toStdString();
    // In the range and on the register's step: a current takes no
    // fraction, a temperature no third decimal.
    const std::string refusal =
        ok ? range->Check(field, value, text.toStdString()) : range->Refusal(field, text.toStdString());
    if (refusal.empty())
        return true;
    ZrMessageBox(this, QString::fromStdString(refusal), QString(), MB_OK);
    return false;
}

void ZrDeviceAutoStartDlg::OnAdd()
{
    StartCmdParam* cmd = CreateCmdParam();
    if (!cmd)
        return;
    // The list takes ownership; the controller frees the command on deletion, replacement or its
    // own destruction.
    m_pController->m_vecCmd.push_back(cmd);
    m_pController->ReFreshReport();
}

void ZrDeviceAutoStartDlg::OnInsert()
{
    // The row is checked before the command is created, so that no command is left without an
    // owner when nothing is selected.
    const int row = m_pController->FocusedIndex();
    if (row < 0) {
        ZrMessageBox(this, QStringLiteral("请选中行插入"), QString(), MB_OK);
        return;
    }
    StartCmdParam* cmd = CreateCmdParam();
    if (!cmd)
        return;
    auto& list = m_pController->m_vecCmd;
    // The new command goes in front of the focused one: with row 2 focused it becomes entry 2 and
    // the old one moves to 3. The minimum keeps the position from passing the end of the list.
    list.insert(list.begin() + std::min<size_t>(row, list.size()), cmd);
    m_pController->ReFreshReport();
    m_pController->FocusIndex(row);
}

void ZrDeviceAutoStartDlg::OnDel()
{
    CXTPReportRow* row = m_pController->GetEditReport()->GetFocusedRow();
    if (!row) {
        ZrMessageBox(this, QStringLiteral("请选中行"), QString(), MB_OK);
        return;
    }
    // This call updates both the list and the report, so no refresh follows.
    m_pController->DeleteItemData(row);
}

void ZrDeviceAutoStartDlg::OnUp()
{
    const int row = m_pController->FocusedIndex();
    if (row < 0) {
        ZrMessageBox(this, QStringLiteral("请选中行"), QString(), MB_OK);
        return;
    }
    if (row == 0)
        return;
    auto& list = m_pController->m_vecCmd;
    // Only the pointers change places. The focus follows the command, from row 2 to row 1 for
    // example, so repeated clicks keep moving the same one.
    std::swap(list[row], list[row - 1]);
    m_pController->ReFreshReport();
    m_pController->FocusIndex(row - 1);
}

void ZrDeviceAutoStartDlg::OnDown()
{
    const int row = m_pController->FocusedIndex();
    if (row < 0) {
        ZrMessageBox(this, QStringLiteral("请选中行"), QString(), MB_OK);
        return;
    }
    auto& list = m_pController->m_vecCmd;
    // The last row cannot move down: with three commands, row 2 gives 3 >= 3 and the handler
    // returns.
    if (row + 1 >= static_cast<int>(list.size()))
        return;
    std::swap(list[row], list[row + 1]);
    m_pController->ReFreshReport();
    m_pController->FocusIndex(row + 1);
}

void ZrDeviceAutoStartDlg::OnSyncExport()
{
    ZrColumnInfo* column = SelectedColumn();
    if (!column)
        return;
    std::vector<StartCmdParam*> cmds;
    ZrDBTool::GetInstance().GetColAutoStart(column->No, cmds);
    // The column's stored commands replace the whole grid list and are not merged with it; earlier
    // edits in the grid are lost. Ownership passes to the controller.
    m_pController->ReplaceList(std::move(cmds));
    m_pController->ReFreshReport();
}

void ZrDeviceAutoStartDlg::OnSyncSave()
{
    ZrColumnInfo* column = SelectedColumn();
    // The right is checked again here, so the save does not depend on the button's state alone.
    if (!column || !CanSaveColumnList())
        return;
    // Stores the current grid list under the column's number at once, independent of whether the
    // dialog is later closed with OK. Only a successful save is recorded.
    if (!ZrDBTool::GetInstance().SaveColAutoStart(column->No, m_pController->m_vecCmd))
        return;
    ZrUserOperateMgr::GetInstance()->RecordOperation(MODULE_INSTRUMENT, column->Name, column->No,
                                                     "保存色谱柱自启动参数‘" + column->Name + "’", "", "", "");
}

void ZrDeviceAutoStartDlg::OnOK()
{
    if (m_pController)
        m_vecResult = m_pController->m_vecCmd;
    EndDialog(IDOK);
}
