#pragma once
// "自启动参数": edits the ordered start commands of an instrument's
// automatic start, chosen from the commands its devices offer; a list can
// be taken from and stored under a chromatographic column.
#include <QString>
#include <string>
#include <vector>

#include "ZrDevicePlus/StartCmdParam.h"
#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUI/Report/CEditRecord.h"
#include "ZrUI/Report/CEditReportController.h"
#include "ZrUI/Report/CEditReportPane.h"

class CEditNumber;
class QComboBox;
class ZrColumnInfo;

class ZrAutoStartCmdRecord : public CEditRecord {
public:
    explicit ZrAutoStartCmdRecord(StartCmdParam* cmd);
    StartCmdParam* m_pCmd;  // the controller's
};

// The command grid; owns its commands.
class ZrAutoStartCmdReportController : public CEditReportController {
public:
    explicit ZrAutoStartCmdReportController(const std::vector<StartCmdParam*>& cmds);
    ~ZrAutoStartCmdReportController() override;
    ZrAutoStartCmdReportController(const ZrAutoStartCmdReportController&) = delete;
    ZrAutoStartCmdReportController& operator=(const ZrAutoStartCmdReportController&) = delete;

    bool InitReport() override;
    bool FillReport() override;
    bool DeleteItemData(CXTPReportRow* row) override;

    // Takes ownership of the list's commands; the old ones are deleted.
    void ReplaceList(std::vector<StartCmdParam*> cmds);
    // Index of the focused row, -1 without one.
    int FocusedIndex();
    void FocusIndex(int index);

    std::vector<StartCmdParam*> m_vecCmd;
};

class ZrDeviceAutoStartDlg : public ZrDialog {
    Q_OBJECT
public:
    enum : int { IDD = 231, IDC_MODULE = 1033, IDC_PARAM = 1034, IDC_VALUE = 1121, IDC_ADD = 1036,
                 IDC_INSERT = 1040, IDC_DEL = 1041, IDC_UP = 1038, IDC_DOWN = 1039, IDC_LIST = 1059,
                 IDC_COLUMN = 1011, IDC_SYNC_EXPORT = 1014, IDC_SYNC_SAVE = 1013 };

    ZrDeviceAutoStartDlg(const std::vector<CmdParamConfig*>& configs, const std::vector<StartCmdParam*>& cmds,
                         QWidget* parent = nullptr);
    ~ZrDeviceAutoStartDlg() override;

    static QString GetModuleName(const std::string& key);
    static QString GetParamName(const std::string& key);

    void OnModuleSelChanged();
    void OnParamSelChanged();
    void OnAdd();
    void OnInsert();
    void OnDel();
    void OnUp();
    void OnDown();
    void OnSyncExport();
    void OnSyncSave();

    // After OK: the grid's commands, valid while the dialog lives.
    const std::vector<StartCmdParam*>& GetResult() const { return m_vecResult; }
    ZrAutoStartCmdReportController* GetController() const { return m_pController; }
    QComboBox* GetModuleBox() const { return m_module; }
    QComboBox* GetParamBox() const { return m_param; }
    QComboBox* GetColumnBox() const { return m_column; }
    CEditNumber* GetValueEdit() const { return m_value; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    void InitCmb();
    // Null when nothing is chosen or a needed value is missing.
    StartCmdParam* CreateCmdParam();
    // A value outside its module's range is refused with a box naming it.
    bool CheckValue(const std::string& module, const std::string& param, const QString& text);
    CmdParamConfig* SelectedConfig() const;
    ZrColumnInfo* SelectedColumn() const;

    std::vector<CmdParamConfig> m_configs;
    std::vector<StartCmdParam*> m_vecResult;
    CEditReportPane m_pane;
    ZrAutoStartCmdReportController* m_pController = nullptr;
    QComboBox* m_module;
    QComboBox* m_param;
    CEditNumber* m_value;
    QComboBox* m_column;
    QString m_strValue;
};
