// Widget test: one QApplication.
// The object dialogs of projects and sequences on the shared dialog base:
// titles per mode and module, the operation records of opening, confirming
// and cancelling, read-only viewing, and the reason asked for a change.
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "testing/TestDatabase.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrDevicePlus/ui/ZrOpDlg2.h"
#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUI/tests/support/ZrUITestHooks.h"
#include "ZrUser/ZrUser/ZrUserInfoMgr.h"

namespace {

// A minimal dialog for the tests: one edit with id 1001 and buttons 1 and 2, the ids that
// GetDlgItem looks up below.
class ProjectDlg : public ZrOpDlg2<ZrDialog> {
public:
    ProjectDlg(ZrObj* obj, ZrModuleType module, OpenFlag flag)
        : ZrOpDlg2<ZrDialog>(obj, module, flag, 2001, nullptr)
    {
        // Shows whether the base replaced the title: mode 7 in the first test expects this text to
        // survive.
        setWindowTitle("template");
        name = new QLineEdit(this);
        Place(name, 1001, QRect(5, 5, 80, 14));
        AddButton(1, "确定", QRect(5, 25, 40, 14));
        AddButton(2, "取消", QRect(50, 25, 40, 14));
    }
    using ZrOpDlg2<ZrDialog>::OnCancel;
    QLineEdit* name;
};

// Runs action while script answers the reason dialog it shows.
void WithReasonDialog(const std::function<void()>& action, std::function<void(ZrModifyReasonDlg&)> script)
{
    // Queued before action runs, because the shot can only fire from the event loop that action
    // spins while the reason dialog is up. A failed ASSERT leaves just this lambda, so the script
    // is then not run.
    QTimer::singleShot(0, [script] {
        ASSERT_TRUE(PumpUntil([] { return ZrModifyReasonDlg::Current() && ZrModifyReasonDlg::Current()->isVisible(); }));
        script(*ZrModifyReasonDlg::Current());
    });
    action();
}

class ObjectDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.Ok()) << db.Error();
        ZrUserInfo* user = ZrUserInfoMgr::GetInstance()->GetCurrentUser();
        user->m_roleType = ROLE_ADMIN;
        user->m_guid = "ADMIN-GUID";
        // The apostrophe would end an SQL string literal early if the name were pasted into a
        // statement unescaped.
        project.m_name = "P'1";
    }
    void TearDown() override
    {
        // The current user belongs to the manager singleton and outlives the fixture, so role and
        // GUID are reset here to keep the admin from leaking into later tests.
        ZrUserInfo* user = ZrUserInfoMgr::GetInstance()->GetCurrentUser();
        user->m_roleType = ROLE_NULL;
        user->m_guid.clear();
    }
    // Returns the records oldest first, so index 0 is the opening. A reason is appended only when
    // present: content "X" with reason "typo" gives "X | typo".
    std::vector<std::string> Contents()
    {
        std::vector<std::string> out;
        for (const auto& row : db.Rows("select Content, Reason from tb_useroperate order by ID"))
            out.push_back(row[0] + (row[1].empty() ? "" : " | " + row[1]));
        return out;
    }

    TestDatabase db;
    ZrProject project;
};

TEST_F(ObjectDialog, TitlePerModeAndModuleAndTheOpeningRecorded)
{
    // The mode is a plain int so that 7, for which no title or record is expected, can be cast in.
    // Module 99 has no name: the title keeps its trailing space and the opening is still recorded.
    struct Case { int mode; ZrModuleType module; const char* title; bool recorded; bool readOnly; };
    const Case cases[] = {
        {0, MODULE_PROJECT, "新增 项目", true, false},
        {1, MODULE_SEQ, "修改 序列", true, false},
        {2, MODULE_PROJECT, "查看 项目", true, true},
        {3, MODULE_SEQ, "打开 序列", true, true},
        {0, static_cast<ZrModuleType>(99), "新增 ", true, false},
        {7, MODULE_SEQ, "template", false, false},
    };
    for (const Case& c : cases) {
        // The database lasts for the whole test, so without this the records of earlier cases
        // would add to the count.
        ASSERT_TRUE(db.Exec("delete from tb_useroperate"));
        ProjectDlg dlg(&project, c.module, static_cast<OpenFlag>(c.mode));
        dlg.EnsureInitDialog();
        SCOPED_TRACE(c.title);
        EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(Contents().size(), c.recorded ? 1u : 0u);
        EXPECT_EQ(dlg.name->isEnabled(), !c.readOnly);
        EXPECT_TRUE(dlg.GetDlgItem(2)->isEnabled()) << "Cancel always works";
        EXPECT_EQ(dlg.GetDlgItem(1)->isEnabled(), !c.readOnly);
    }
}

TEST_F(ObjectDialog, ModifyAsksAReasonEachTimeAndRecordsIt)
{
    ProjectDlg dlg(&project, MODULE_PROJECT, OPEN_MODIFY);
    dlg.EnsureInitDialog();
    // Renamed after initialisation, so the opening was recorded while the project still had its
    // old name.
    project.m_name = "P2";

    bool answer = true;
    // The cast calls reject() through QDialog, where it is public; being virtual, it still reaches
    // an override.
    WithReasonDialog([&] { answer = dlg.FinishOp(); }, [](ZrModifyReasonDlg& r) { static_cast<QDialog&>(r).reject(); });
    EXPECT_FALSE(answer) << "a refused reason abandons the change";
    EXPECT_EQ(Contents().size(), 1u) << "only the opening";

    WithReasonDialog([&] { answer = dlg.FinishOp(); }, [](ZrModifyReasonDlg& r) {
        r.GetEdit()->setText("typo");
        // The button is found by its object name "1", not by its caption.
        r.findChild<QPushButton*>("1")->click();
    });
    EXPECT_TRUE(answer);
    EXPECT_EQ(dlg.GetReason(), "typo");
    const std::vector<std::string> rows = Contents();
    // The opening plus this confirmation; the refused attempt before it left no row.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NE(rows[1].find("确认修改"), std::string::npos) << rows[1];
    EXPECT_NE(rows[1].find("| typo"), std::string::npos) << rows[1];
}

TEST_F(ObjectDialog, CancelRecordsOnlyForNewAndModify)
{
    // The counts include the opening record: 2 means opening and cancelling, 1 means the opening
    // alone.
    struct Case { OpenFlag mode; size_t records; };
    for (const Case& c : {Case{OPEN_NEW, 2}, Case{OPEN_MODIFY, 2}, Case{OPEN_VIEW, 1}, Case{OPEN_READONLY, 1}}) {
        ASSERT_TRUE(db.Exec("delete from tb_useroperate"));
        ProjectDlg dlg(&project, MODULE_PROJECT, c.mode);
        dlg.EnsureInitDialog();
        dlg.OnCancel();
        const std::vector<std::string> rows = Contents();
        EXPECT_EQ(rows.size(), c.records) << "mode " << c.mode;
        // Searching backwards from position 0 can match only there, so a result of 0 means the
        // record starts with the word.
        if (rows.size() == 2)
            EXPECT_EQ(rows[1].rfind("取消", 0), 0u) << rows[1];
    }
}

TEST_F(ObjectDialog, WithoutAnObjectNothingIsRecorded)
{
    // The title needs only mode and module, so it is expected even with a null object, while
    // opening, finishing and cancelling must leave the table empty.
    ProjectDlg dlg(nullptr, MODULE_SEQ, OPEN_READONLY);
    dlg.EnsureInitDialog();
    EXPECT_EQ(dlg.windowTitle(), QString("打开 序列"));
    EXPECT_TRUE(dlg.FinishOp());
    dlg.OnCancel();
    EXPECT_TRUE(Contents().empty());
}

} // namespace
