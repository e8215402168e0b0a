// Widget test: one QApplication.
// The system settings dialog: values stored and read back, backslashes
// turned into slashes, a reason and a record for every change (the audit
// trail's own switch included), nothing asked without a change, and only
// administrators may change them.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ZrCDS/ProjectView/ZrSystemSetupDlg.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUser/ZrUser/ZrSystemSetup.h"
#include "ZrUser/ZrUser/ZrUserInfoMgr.h"
#include "support/ReasonAnswer.h"
#include "testing/TestDatabase.h"

namespace {

// Opens the settings dialog against a test database, without a modal loop, and checks three places
// after OK or Cancel: the settings table, the operation records and the message boxes shown. Each
// test starts from the same settings in memory and an administrator as current user. Saving takes
// a reason first, then writes the values and one record for each changed value. The settings, the
// current user and the box hook are shared by the process, so SetUp gives them known values;
// TearDown clears the hook and the user.
class SystemSetupDlg : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.Ok()) << db.Error();
        // Load fills the settings in memory, not the table: the tests count on tb_systemsetup
        // being empty until a save succeeds.
        ZrSystemSetup::GetInstance().Load({{"bAuditTrail", "1"}, {"bAutoPDF", "0"}, {"PDFPath", ""}});
        SetRole(ROLE_ADMIN);
        ZrSetMessageBoxHook([this](const QString& text, const QString&, UINT) {
            boxes.push_back(text.toStdString());
            return IDOK;
        });
    }
    void TearDown() override
    {
        ZrSetMessageBoxHook({});
        SetRole(ROLE_NULL);
    }
    static void SetRole(int role)
    {
        ZrUserInfo* user = ZrUserInfoMgr::GetInstance()->GetCurrentUser();
        user->m_roleType = role;
        user->m_guid = role == ROLE_NULL ? "" : "SETUP-USER";
    }
    static QCheckBox* Box(ZrSystemSetupDlg& dlg, int id) { return static_cast<QCheckBox*>(dlg.GetDlgItem(id)); }
    static QLineEdit* Path(ZrSystemSetupDlg& dlg) { return static_cast<QLineEdit*>(dlg.GetDlgItem(1039)); }
    std::map<std::string, std::string> Stored()
    {
        std::map<std::string, std::string> out;
        for (const auto& row : db.Rows("select SetupName, Value from tb_systemsetup"))
            out[row[0]] = row[1];
        return out;
    }
    // Each record becomes "content old>new | reason", in the order written. An empty old value
    // leaves nothing before the ">", as for the first PDF path.
    std::vector<std::string> Records()
    {
        std::vector<std::string> out;
        for (const auto& row : db.Rows("select Content, OldValue, NewValue, Reason from tb_useroperate order by ID"))
            out.push_back(row[0] + " " + row[1] + ">" + row[2] + " | " + row[3]);
        return out;
    }

    TestDatabase db;
    std::vector<std::string> boxes;
};

}  // namespace

TEST_F(SystemSetupDlg, ChangesAreStoredReadBackAndRecordedWithTheirReason)
{
    ZrSystemSetupDlg dlg;
    dlg.EnsureInitDialog();
    EXPECT_TRUE(Box(dlg, 5008)->isChecked());
    EXPECT_FALSE(Box(dlg, 1038)->isChecked());
    EXPECT_FALSE(dlg.GetDlgItem(1024)->isEnabled()) << "no folder to choose without automatic PDF";
    EXPECT_TRUE(Path(dlg)->isEnabled());

    // click is used here because it emits clicked as a user would; setChecked emits just toggled,
    // which a handler bound to clicked would miss.
    Box(dlg, 5008)->click();
    Box(dlg, 1038)->click();
    EXPECT_TRUE(dlg.GetDlgItem(1024)->isEnabled());
    Path(dlg)->setText(R"(D:\reports\o'neil)");
    {
        // The empty answer stands for a cancelled reason. The block ends this object before the
        // next one is set up, and the dialog keeps its edits for the second OK.
        ReasonAnswer reason("");
        dlg.OnBnClickedOk();
        EXPECT_EQ(reason.asked, 1);
    }
    EXPECT_TRUE(Stored().empty()) << "a cancelled reason stores nothing";
    EXPECT_TRUE(Records().empty());

    ReasonAnswer reason("yearly review");
    dlg.OnBnClickedOk();
    EXPECT_EQ(reason.asked, 1);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    const std::map<std::string, std::string> expected = {
        {"bAuditTrail", "0"}, {"bAutoPDF", "1"}, {"PDFPath", "D:/reports/o'neil"}};
    EXPECT_EQ(Stored(), expected);
    // Memory is put back to the starting values first, so that the expected values can come from
    // nowhere but the table.
    ZrSystemSetup::GetInstance().Load({{"bAuditTrail", "1"}, {"bAutoPDF", "0"}, {"PDFPath", ""}});
    ASSERT_TRUE(ZrSystemSetup::GetInstance().LoadSystemSetup());
    EXPECT_EQ(ZrSystemSetup::GetInstance().GetValueMap(), expected);
    EXPECT_EQ(Records(), (std::vector<std::string>{
                             "修改系统设置‘审计追踪’ 1>0 | yearly review",
                             "修改系统设置‘自动输出pdf’ 0>1 | yearly review",
                             "修改系统设置‘pdf路径’ >D:/reports/o'neil | yearly review",
                         }));

    // Opened again it shows what is stored; OK without a change asks and
    // records nothing.
    ZrSystemSetupDlg again;
    again.EnsureInitDialog();
    EXPECT_FALSE(Box(again, 5008)->isChecked());
    EXPECT_TRUE(Box(again, 1038)->isChecked());
    EXPECT_EQ(Path(again)->text(), QString("D:/reports/o'neil"));
    again.OnBnClickedOk();
    // The count is still the 1 from the first dialog, as the same answer object is in force and
    // nothing was changed.
    EXPECT_EQ(reason.asked, 1);
    EXPECT_EQ(again.result(), QDialog::Accepted);
    EXPECT_EQ(Records().size(), 3u);
}

TEST_F(SystemSetupDlg, CancelAndOtherUsersChangeNothing)
{
    struct Case { int role; bool cancel; };
    for (const Case& c : {Case{ROLE_ADMIN, true}, Case{ROLE_OPERATOR, false}, Case{ROLE_QA, false}}) {
        SetRole(c.role);
        boxes.clear();
        ReasonAnswer reason;
        ZrSystemSetupDlg dlg;
        dlg.EnsureInitDialog();
        const bool admin = c.role == ROLE_ADMIN;
        EXPECT_EQ(Box(dlg, 5008)->isEnabled(), admin);
        EXPECT_EQ(Path(dlg)->isEnabled(), admin);
        EXPECT_TRUE(dlg.GetDlgItem(2)->isEnabled());
        // A disabled control ignores a click but still takes setChecked and setText. The values
        // therefore differ for the operator and QA too, and it is the OK handler that has to
        // refuse them.
        Box(dlg, 5008)->setChecked(false);
        Path(dlg)->setText("/elsewhere");
        if (c.cancel)
            static_cast<QPushButton*>(dlg.GetDlgItem(2))->click();
        else
            dlg.OnBnClickedOk();
        SCOPED_TRACE(c.role);
        EXPECT_EQ(reason.asked, 0);
        EXPECT_TRUE(Stored().empty());
        EXPECT_TRUE(Records().empty());
        // The administrator cancels and sees no box; the other two press OK and get one refusal
        // each.
        EXPECT_EQ(boxes, admin ? std::vector<std::string>{}
                               : std::vector<std::string>{"只有系统管理员可以修改系统设置"});
    }
}
