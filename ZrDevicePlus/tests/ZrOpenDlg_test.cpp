// The object browser: names are checked before anything is stored, the
// modification reason is asked before a change is stored, view mode is
// read-only and mode 3 chooses by double click.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>
#include <vector>

#include "ZrDevicePlus/IC_Object.h"
#include "ZrDevicePlus/ui/ZrModifyReasonDlg.h"
#include "ZrDevicePlus/ui/ZrOpenDlg.h"
#include "ZrDevicePlus/tests/support/UiTestApp.h"
#include "ZrUI/tests/support/ZrUITestHooks.h"
#include "testing/TestDatabase.h"

namespace {

// A tab controller with a single page that notes each object it is asked to load, so a test can
// see what a selection passed on.
class CountingTabController : public ZrOpenTabController {
public:
    CountingTabController() : ZrOpenTabController(nullptr, OPEN_MODIFY)
    {
        page = new CSubDlgBase(OPEN_MODIFY);
        AddPage(QStringLiteral("参数"), page);
    }
    void DoUpdate(IC_Object* obj) override { loaded.push_back(obj); }
    // Kept so that a test can mark the page as changed without editing any control on it.
    CSubDlgBase* page;
    std::vector<IC_Object*> loaded;
};

// An object browser over two objects held in memory. It counts page saves and notes saved names,
// so a test can tell "refused" from "stored" without looking at stored objects.
class TestOpenDlg : public ZrOpenDlg {
public:
    explicit TestOpenDlg(OpenFlag flag) : ZrOpenDlg(MODULE_INSTRUMENT, flag, 164, nullptr)
    {
        for (const wchar_t* name : {L"甲", L"乙"}) {
            objects.push_back(std::make_unique<IC_Object>());
            objects.back()->SetName(name);
        }
    }
    // The cast holds because CreateTabController below returns this very type. Call it only after
    // EnsureInitDialog, as the tests do.
    CountingTabController* Tabs() { return static_cast<CountingTabController*>(m_pTabController); }

    std::vector<std::unique_ptr<IC_Object>> objects;
    int pagesStored = 0;
    std::vector<QString> namesStored;

protected:
    ZrOpenTabController* CreateTabController() override { return new CountingTabController; }
    CEditReportController* CreateReportController() override { return new CEditReportController; }
    void DoSave() override { ++pagesStored; }
    void DoSaveName(const QString& name) override
    {
        // Noted before the base class runs, which then does the real renaming of the selected
        // object.
        namesStored.push_back(name);
        ZrOpenDlg::DoSaveName(name);
    }
    bool CheckName(const std::string& guid, const QString& name) override
    {
        // True means the name is taken. The object's own guid is left out, so keeping its present
        // name is not a clash with itself.
        for (const auto& o : objects)
            if (o->m_guid != guid && QString::fromStdWString(o->GetName()) == name)
                return true;
        return false;
    }
};

// The user's edit of the name box (Chinese text cannot go through key clicks).
void TypeName(ZrOpenDlg& dlg, const QString& text)
{
    dlg.GetNameEdit()->setText(text);
    // setText does not emit textEdited, which Qt keeps for input by the user, so the signal is
    // sent by hand for the dialog to see an edit.
    emit dlg.GetNameEdit()->textEdited(text);
}

// Answers the next reason dialog with text (empty: cancels it).
void AnswerReason(const QString& text)
{
    // Must be called before the click that brings up the reason dialog: that click does not return
    // until the dialog is closed, and the queued answer is what closes it.
    QTimer::singleShot(0, [text] {
        ASSERT_TRUE(PumpUntil([] { return ZrModifyReasonDlg::Current() && ZrModifyReasonDlg::Current()->isVisible(); }));
        ZrModifyReasonDlg* dlg = ZrModifyReasonDlg::Current();
        if (text.isEmpty()) {
            QTest::keyClick(dlg, Qt::Key_Escape);
            return;
        }
        dlg->GetEdit()->setText(text);
        QTest::mouseClick(dlg->findChild<QPushButton*>("1"), Qt::LeftButton);
    });
}

class ZrOpenDlgTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a database
    // that did not open.
    void SetUp() override { ASSERT_TRUE(m_db.Ok()) << m_db.Error(); }
    // Counts only operations that carry a reason; entries without one do not disturb the tests.
    std::string Records() { return m_db.Value("select count(*) from tb_useroperate where Reason <> ''"); }
    TestDatabase m_db;
};

} // namespace

TEST_F(ZrOpenDlgTest, RefusedNameKeepsTheDialogOpenAndStoresNothing)
{
    MessageBoxRecorder boxes;
    TestOpenDlg dlg(OPEN_MODIFY);
    dlg.EnsureInitDialog();
    dlg.show();
    ASSERT_TRUE(dlg.SelChanged(dlg.objects[0].get()));
    EXPECT_EQ(dlg.GetNameEdit()->text(), QString::fromUtf8("甲"));
    EXPECT_EQ(dlg.Tabs()->loaded, std::vector<IC_Object*>{dlg.objects[0].get()});

    struct Case { const char* name; const char* box; };
    for (const Case& c : {Case{"", "名称不能为空"}, Case{"  ", "名称不能为空"}, Case{"乙", "名称已存在"}}) {
        boxes.texts.clear();
        // Set again for each name so that there is a page edit to lose: a refused name must
        // neither store nor drop it.
        dlg.Tabs()->page->SetChanged(true);
        TypeName(dlg, QString::fromUtf8(c.name));
        // Button "1001" stores and closes, so a dialog that is still visible afterwards means the
        // name check stopped it. No reason dialog is answered here, because the name is checked
        // first.
        QTest::mouseClick(dlg.findChild<QPushButton*>("1001"), Qt::LeftButton);
        EXPECT_EQ(boxes.texts, std::vector<QString>{QString::fromUtf8(c.box)}) << c.name;
        EXPECT_TRUE(dlg.isVisible()) << c.name;
        EXPECT_EQ(dlg.pagesStored, 0) << c.name;
        EXPECT_TRUE(dlg.namesStored.empty()) << c.name;
        EXPECT_TRUE(dlg.Tabs()->page->IsChanged()) << "the page keeps its edits: " << c.name;
    }
    EXPECT_EQ(dlg.objects[0]->GetName(), L"甲");

    // A good name asks for the reason, then stores pages and name and closes.
    boxes.texts.clear();
    TypeName(dlg, QString::fromUtf8("丙"));
    // Queued before the click, since the accepted name now leads on to the question for a reason.
    AnswerReason(QString::fromUtf8("改名"));
    QTest::mouseClick(dlg.findChild<QPushButton*>("1001"), Qt::LeftButton);
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(dlg.pagesStored, 1);
    EXPECT_EQ(dlg.namesStored, std::vector<QString>{QString::fromUtf8("丙")});
    EXPECT_EQ(dlg.objects[0]->GetName(), L"丙");
    // Page and name are stored together under one reason, so there is one record and not two.
    EXPECT_EQ(Records(), "1");
    EXPECT_EQ(m_db.Value("select Reason from tb_useroperate where Reason <> ''"), "改名");
}

TEST_F(ZrOpenDlgTest, CancelledReasonStoresAndRecordsNothing)
{
    MessageBoxRecorder boxes;
    TestOpenDlg dlg(OPEN_MODIFY);
    dlg.EnsureInitDialog();
    dlg.show();
    ASSERT_TRUE(dlg.SelChanged(dlg.objects[0].get()));
    // Only the page is changed and the name is left alone, which shows that the reason is asked
    // for page edits as well as for a new name.
    dlg.Tabs()->page->SetChanged(true);
    // An empty answer makes the helper press Escape in the reason dialog.
    AnswerReason(QString());
    QTest::mouseClick(dlg.findChild<QPushButton*>("1002"), Qt::LeftButton);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.pagesStored, 0);
    EXPECT_EQ(Records(), "0");
}

TEST_F(ZrOpenDlgTest, SwitchingWithUnsavedChangesAsksAndCancelStays)
{
    // The recorder answers the message box with Cancel, so the question about saving turns down
    // the switch.
    MessageBoxRecorder boxes(IDCANCEL);
    TestOpenDlg dlg(OPEN_MODIFY);
    dlg.EnsureInitDialog();
    ASSERT_TRUE(dlg.SelChanged(dlg.objects[0].get()));
    // One typed character in the name box is enough to count as an unsaved change.
    QTest::keyClicks(dlg.GetNameEdit(), "x");
    EXPECT_FALSE(dlg.SelChanged(dlg.objects[1].get()));
    EXPECT_EQ(boxes.texts, std::vector<QString>{QString::fromUtf8("是否保存当前修改")});
    EXPECT_EQ(dlg.GetSelObj(), dlg.objects[0].get());
    // False means that the selection did not move, be it through a cancelled switch or because the
    // object was already selected.
    EXPECT_FALSE(dlg.SelChanged(dlg.objects[0].get())) << "the current object again";
}

TEST_F(ZrOpenDlgTest, ViewModeIsReadOnlyAndOpenModeChoosesByDoubleClick)
{
    TestOpenDlg view(OPEN_VIEW);
    view.EnsureInitDialog();
    EXPECT_TRUE(view.windowTitle().startsWith(QString::fromUtf8("查看 ")));
    EXPECT_FALSE(view.GetNameEdit()->isEnabled());
    EXPECT_FALSE(view.findChild<QPushButton*>("1001")->isEnabled());
    EXPECT_TRUE(view.findChild<QPushButton*>("1002")->isHidden());
    view.OnDbClicked(view.objects[1].get());
    EXPECT_EQ(view.GetSelObj(), nullptr) << "double click chooses only when opening";

    // This flag opens the browser for choosing: the title begins with the word for open, and a
    // double click selects the object and closes the dialog with IDOK.
    TestOpenDlg open(OPEN_READONLY);
    open.EnsureInitDialog();
    open.show();
    EXPECT_TRUE(open.windowTitle().startsWith(QString::fromUtf8("打开 ")));
    open.OnDbClicked(open.objects[1].get());
    EXPECT_EQ(open.GetSelObj(), open.objects[1].get());
    EXPECT_EQ(open.result(), IDOK);
    EXPECT_FALSE(open.isVisible());
}
