// Pages and their hosts: the commit protocol, read-only modes, keys a page
// never ends on, the copy command climbing the windows, and the wizards.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "ZrUI/Pane/CPaneWnd.h"
#include "ZrUI/Pane/CSubDlgBase.h"
#include "ZrUI/Pane/ZrMemoryDC.h"
#include "ZrUI/RecourceChange/ResourceChange.h"
#include "ZrUI/SetUp/CSetUpDlg.h"
#include "ZrUI/SetUp/CSetUpDlg_Tree.h"
#include "ZrUI/ZrWnd/ZrWndBinding.h"
#include "ZrUI/ZrWnd/ZrWndMessages.h"
#include "ZrUI/tests/support/ZrUITestHooks.h"

namespace {

// A page with one edit; its check passes while checkOk holds.
class Page : public CSubDlgBase {
public:
    Page(int id, OpenFlag flag, std::vector<int>* done = nullptr)
        : CSubDlgBase(id, flag, nullptr), m_done(done)
    {
        edit = new QLineEdit(this);
        edit->setObjectName("1000");
        connect(edit, &QLineEdit::textEdited, this, [this] { OnEditChanged(); });
        resize(200, 100);
    }
    bool Check() override
    {
        ++checks;
        return checkOk;
    }
    // Logs the page's id in the shared list, so a test can read which pages were committed and in
    // what order. The base Done stands first in the expression and so runs for its effects, but
    // its answer is dropped: it says false once after a change, and a changed page would look
    // refused.
    bool Done() override
    {
        if (m_done)
            m_done->push_back(GetTemplateId());
        return CSubDlgBase::Done() || true;
    }
    using CSubDlgBase::OnEditChanged;
    QLineEdit* edit;
    bool checkOk = true;
    int checks = 0;

private:
    std::vector<int>* m_done;
};

// A base page: Done as the base class does it.
class PlainPage : public CSubDlgBase {
public:
    PlainPage() : CSubDlgBase(500, OPEN_MODIFY, nullptr) {}
};

} // namespace

TEST(CSubDlgBase, FinishChecksThenCommits)
{
    PlainPage p;
    EXPECT_TRUE(p.Finish()) << "unchanged page";
    int notices = 0;
    p.m_onChanged = [&] { ++notices; };
    p.SetChanged(true);
    EXPECT_EQ(notices, 1);
    EXPECT_FALSE(p.Finish()) << "the base Done answers false once after a change";
    EXPECT_FALSE(p.IsChanged());
    EXPECT_TRUE(p.Finish());
    p.SetChanged(false);
    EXPECT_EQ(notices, 1) << "clearing the flag tells nobody";

    Page q(501, OPEN_MODIFY);
    q.checkOk = false;
    q.SetChanged(true);
    EXPECT_FALSE(q.Finish());
    EXPECT_TRUE(q.IsChanged()) << "a failed check keeps the flag";
}

TEST(CSubDlgBase, ReadOnlyModesDisableEveryControl)
{
    struct Case { OpenFlag flag; bool enabled; };
    for (const Case& c : {Case{OPEN_NEW, true}, Case{OPEN_MODIFY, true}, Case{OPEN_VIEW, false},
                          Case{OPEN_READONLY, false}}) {
        QWidget host;
        Page p(502, c.flag);
        p.CreateWnd(&host);
        EXPECT_EQ(p.edit->isEnabled(), c.enabled) << c.flag;
        // The read-only state set by CreateWnd does not outlast this call: the edit is enabled
        // afterwards in all four modes, also in OPEN_VIEW and OPEN_READONLY, where it was disabled
        // a line earlier.
        p.ShowSubWindow(true);
        EXPECT_TRUE(p.edit->isEnabled());
        EXPECT_TRUE(p.HasAccelerators());
    }
}

TEST(CSubDlgBase, TypingMarksThePageChanged)
{
    QWidget host;
    Page p(503, OPEN_MODIFY);
    int notices = 0;
    p.m_onChanged = [&] { ++notices; };
    p.CreateWnd(&host);
    QTest::keyClicks(p.edit, "ab");
    EXPECT_TRUE(p.IsChanged());
    // Each keystroke gives its own notice, even though the flag is already set after the first:
    // "ab" is two keys and so two calls.
    EXPECT_EQ(notices, 2);
}

TEST(CSubDlgBase, EscapeAndEnterNeverEndThePageButReachTheHost)
{
    QDialog host;
    int rejects = 0;
    QObject::connect(&host, &QDialog::rejected, [&] { ++rejects; });
    Page p(504, OPEN_MODIFY);
    p.CreateWnd(&host);
    host.show();
    for (Qt::Key k : {Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(p.edit, k);
        EXPECT_TRUE(p.isVisible()) << k;
    }
    QTest::keyClick(p.edit, Qt::Key_Escape);
    // Escape rejects the host, which hides it, so isVisible() would be false for the page whatever
    // it did. isVisibleTo leaves the host's own state out and asks whether the page itself was
    // hidden.
    EXPECT_TRUE(p.isVisibleTo(&host)) << "the page itself stays";
    EXPECT_EQ(rejects, 1) << "the host's own handling saw Escape";
}

TEST(CSubDlgBase, CopyInAPaneClimbsToThePageAndOnToItsParent)
{
    // host (bound, counts copies) > page > pane > edit
    QWidget host;
    int copies = 0;
    ZrWndBinding::Of(&host)->SetHandler(WM_COMMAND, [&](WPARAM w, LPARAM) -> LRESULT {
        copies += ZrLoWord(w) == ID_EDIT_COPY;
        return 0;
    });
    PlainPage page;
    page.CreateWnd(&host);
    CPaneWnd pane;
    ASSERT_EQ(pane.CreatePaneWnd(QRect(0, 0, 50, 50), &page), 1);
    auto* edit = new QLineEdit(&pane);
    host.show();
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(PumpUntil([&] { return copies == 1; }));
    // The wait above ends at the first copy. Another turn of the event loop gives a second one,
    // sent on by both the pane and the page, the chance to arrive and fail the test.
    QApplication::processEvents();
    EXPECT_EQ(copies, 1);
}

TEST(CPaneWnd, IdentifiersCountUpAndSetRectComparesTheClientArea)
{
    QWidget host;
    // Peeking does not use the number up, so the next pane created gets it and the one after gets
    // the number plus one. The test reads it instead of expecting 10000, since panes made by
    // earlier tests in the same process may have moved the counter on.
    const UINT first = CPaneWnd::PeekNextPaneId();
    EXPECT_GE(first, 10000u);
    CPaneWnd a, b;
    ASSERT_EQ(a.CreatePaneWnd(QRect(30, 40, 100, 50), &host), 1);
    ASSERT_EQ(b.CreatePaneWnd(QRect(0, 0, 10, 10), &host), 1);
    EXPECT_EQ(a.GetDlgCtrlID(), first);
    EXPECT_EQ(b.GetDlgCtrlID(), first + 1);
    EXPECT_EQ(a.objectName(), QString::number(first));
    CPaneWndOwnDC own;
    const UINT ownFirst = CPaneWnd::PeekNextOwnDCId();
    EXPECT_GE(ownFirst, 18000u);
    ASSERT_EQ(own.CreatePaneWnd(QRect(0, 0, 10, 10), &host), 1);
    EXPECT_EQ(own.GetDlgCtrlID(), ownFirst);

    // The pane's geometry starts at (30, 40), but its client rectangle starts at (0, 0) and
    // measures 100 by 50, which is what SetRect compares with. A caller therefore cannot move a
    // pane to its parent's origin while keeping its size.
    a.SetRect(QRect(0, 0, 100, 50));
    EXPECT_EQ(a.geometry(), QRect(30, 40, 100, 50)) << "equal to the client rectangle: not moved";
    a.SetRect(QRect(5, 5, 60, 60));
    EXPECT_EQ(a.geometry(), QRect(5, 5, 60, 60));
    CPaneWnd orphan;
    EXPECT_EQ(orphan.CreatePaneWnd(QRect(0, 0, 10, 10), nullptr), 0);
    EXPECT_FALSE(orphan.HasAccelerators());
}

TEST(ResourceChange, ScopesNestAndRestoreThePreviousModule)
{
    HINSTANCE cds = ZrResourceModule::Register("ZrCDS.dll");
    ZrResourceModule::AddString(cds, 700, "CDS");
    ZrResourceModule::AddString(ZrResourceModule::ZrUIModule(), 700, "UI");
    HINSTANCE before = ZrResourceModule::GetCurrent();
    {
        ResourceChange outer("ZrCDS.dll");
        EXPECT_EQ(ZrResourceModule::LoadString(700), "CDS");
        {
            ResourceChange inner("ZrUI.dll");
            EXPECT_EQ(ZrResourceModule::LoadString(700), "UI");
            PlainPage p;
            EXPECT_EQ(p.GetTitle(), QString()) << "no string 500";
        }
        EXPECT_EQ(ZrResourceModule::LoadString(700), "CDS");
        {
            ResourceChange empty("");
            EXPECT_EQ(ZrResourceModule::GetCurrent(), cds) << "an empty name changes nothing";
        }
        {
            // A name that was never registered makes the current module null and lookups give an
            // empty string, unlike the empty name, which keeps the current module. Leaving the
            // scope brings back cds.
            ResourceChange missing("NotLoaded.dll");
            EXPECT_EQ(ZrResourceModule::GetCurrent(), nullptr);
            EXPECT_EQ(ZrResourceModule::LoadString(700), QString());
        }
        EXPECT_EQ(ZrResourceModule::GetCurrent(), cds);
    }
    EXPECT_EQ(ZrResourceModule::GetCurrent(), before);
}

namespace {

// A three-page wizard with keys 0 to 2 and template ids 900 to 902. The pages share the list done,
// so it shows the order of commits across pages. They are made in OnInitDialog, so pages stays
// null until EnsureInitDialog or DoModal has run it.
class Wizard : public CSetUpDlg {
public:
    Wizard() : CSetUpDlg(2001, nullptr) {}
    BOOL OnInitDialog() override
    {
        CSetUpDlg::OnInitDialog();
        for (int i = 0; i < 3; ++i) {
            pages[i] = new Page(900 + i, OPEN_NEW, &done);
            AddSubDlg(i, pages[i]);
        }
        SetActive(0);
        return TRUE;
    }
    // Buttons are looked up by object name, which is the control id as text. The tests below use
    // 1001 to step back, 1028 to step forward, 1 to finish and 2 to cancel.
    QPushButton* Button(int id) { return findChild<QPushButton*>(QString::number(id)); }
    Page* pages[3] = {};
    std::vector<int> done;
};

} // namespace

TEST(CSetUpDlg, StepsForwardCheckingPagesAndBackWithout)
{
    Wizard w;
    w.EnsureInitDialog();
    w.show();
    ASSERT_EQ(w.GetPanes().GetCurrent(), w.pages[0]);
    EXPECT_FALSE(w.Button(1001)->isEnabled());
    EXPECT_FALSE(w.m_treePane.isEnabled());

    w.pages[0]->checkOk = false;
    QTest::mouseClick(w.Button(1028), Qt::LeftButton);
    EXPECT_EQ(w.GetPanes().GetCurrent(), w.pages[0]) << "a refused check keeps the page";
    EXPECT_TRUE(w.Button(1028)->isEnabled());
    w.pages[0]->checkOk = true;

    QTest::mouseClick(w.Button(1028), Qt::LeftButton);
    QTest::mouseClick(w.Button(1028), Qt::LeftButton);
    EXPECT_EQ(w.GetPanes().GetCurrent(), w.pages[2]);
    EXPECT_TRUE(w.pages[2]->isVisible());
    EXPECT_FALSE(w.pages[0]->isVisible());
    EXPECT_FALSE(w.Button(1028)->isEnabled());
    EXPECT_TRUE(w.Button(1001)->isEnabled());

    const int checksBefore = w.pages[1]->checks;
    QTest::mouseClick(w.Button(1001), Qt::LeftButton);
    QTest::mouseClick(w.Button(1001), Qt::LeftButton);
    EXPECT_EQ(w.GetPanes().GetCurrent(), w.pages[0]);
    EXPECT_FALSE(w.Button(1001)->isEnabled());
    EXPECT_TRUE(w.Button(1028)->isEnabled());
    EXPECT_EQ(w.pages[1]->checks, checksBefore) << "no check on the way back";
    EXPECT_EQ(w.GetPanes().ShowPane(7), nullptr);
    EXPECT_EQ(w.GetPanes().GetCurrent(), w.pages[0]);
}

TEST(CSetUpDlg, FinishCommitsOnlyShownPagesAndStopsAtARefusal)
{
    {
        Wizard w;
        w.EnsureInitDialog();
        QTest::mouseClick(w.Button(1028), Qt::LeftButton);
        w.pages[1]->checkOk = false;
        w.show();
        // Finish goes through the shown pages in key order and stops at the first refusal. Page 0
        // is committed by then and is not undone, so id 900 is in the list while the dialog stays
        // open.
        QTest::mouseClick(w.Button(1), Qt::LeftButton);
        EXPECT_EQ(w.done, std::vector<int>{900}) << "page 1 refused; page 2 never shown";
        EXPECT_TRUE(w.isVisible());
        w.pages[1]->checkOk = true;
        // Emptied so that the second try is seen alone: it starts over and commits page 0 again
        // before page 1.
        w.done.clear();
        QTest::mouseClick(w.Button(1), Qt::LeftButton);
        EXPECT_EQ(w.done, (std::vector<int>{900, 901}));
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    {
        Wizard w;
        // DoModal blocks, so the click on Cancel is queued and lands once the dialog's loop runs.
        QTimer::singleShot(0, &w, [&] { QTest::mouseClick(w.Button(2), Qt::LeftButton); });
        EXPECT_EQ(w.DoModal(), 2);
        EXPECT_TRUE(w.done.empty());
    }
}

TEST(CSetUpDlg_Tree, TreeItemsShowTheirPagesAndKeysDoNotCloseIt)
{
    CSetUpDlg_Tree dlg;
    std::vector<int> done;
    Page* pages[3];
    const char* titles[] = {"常规", "通讯", "高级"};
    for (int i = 2; i >= 0; --i) {   // added out of order: the tree follows the keys
        pages[i] = new Page(800 + i, OPEN_MODIFY, &done);
        dlg.AddOnePageItem(i * 10, QString::fromUtf8(titles[i]), pages[i]);
    }
    dlg.EnsureInitDialog();
    dlg.show();
    ASSERT_EQ(dlg.m_tree.topLevelItemCount(), 3);
    EXPECT_EQ(dlg.m_tree.topLevelItem(2)->text(0), QString::fromUtf8("高级"));
    EXPECT_EQ(dlg.m_panes.GetCurrent(), pages[0]);
    dlg.m_tree.setCurrentItem(dlg.m_tree.topLevelItem(2));
    EXPECT_EQ(dlg.m_panes.GetCurrent(), pages[2]);
    for (Qt::Key k : {Qt::Key_Escape, Qt::Key_Return}) {
        QTest::keyClick(&dlg.m_tree, k);
        EXPECT_TRUE(dlg.isVisible()) << k;
    }
    // Apply commits the current page alone: page 0 was shown at the start too, yet 802 is the one
    // entry.
    dlg.OnClickApply();
    EXPECT_EQ(done, std::vector<int>{802});
    // OK adds to the same list, so the leading 802 is from Apply. Page 1 was never selected and
    // 801 is missing.
    QTest::mouseClick(dlg.findChild<QPushButton*>("1"), Qt::LeftButton);
    EXPECT_EQ(done, (std::vector<int>{802, 800, 802})) << "every shown page in key order";
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST(ResourceChange, EverySwitchIsLogged)
{
    {
        // The name occurs in no other test here, so a line left by another switch cannot pass for
        // this one.
        ResourceChange change("LogCheck.dll");
    }
    const QString dir = qEnvironmentVariable("ORVEL_APP_DIR") + "/log";
    bool found = false;
    for (const QFileInfo& f : QDir(dir).entryInfoList({"*ResourceChange.INFO.log"}, QDir::Files)) {
        QFile file(f.filePath());
        if (file.open(QIODevice::ReadOnly) && QString::fromUtf8(file.readAll()).contains(
                                                  QString::fromUtf8("切换资源:LogCheck.dll")))
            found = true;
    }
    EXPECT_TRUE(found) << dir.toStdString();
}

TEST(ZrMemoryDC, DrawsOffScreenAndCopiesToTheRectangle)
{
    QImage target(40, 40, QImage::Format_RGB32);
    target.fill(Qt::black);
    {
        QPainter p(&target);
        const QRect rc(10, 10, 20, 20);
        // Declared after the painter and so destroyed before it: the copy to the target happens
        // while the painter is still active. The fill reaches the image at the end of this block,
        // not at the fillRect call.
        ZrMemoryDC mem(&p, &rc, true);
        ASSERT_TRUE(mem.IsOK());
        mem.GetMemoryDC()->fillRect(QRect(0, 0, 20, 20), Qt::red);
        EXPECT_EQ(target.pixelColor(15, 15), QColor(Qt::black)) << "nothing drawn before the copy";
    }
    EXPECT_EQ(target.pixelColor(15, 15), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(5, 5), QColor(Qt::black));
    // Without a painter and a rectangle the object reports not OK, and Render must still return
    // without a crash.
    ZrMemoryDC none(nullptr, nullptr, true);
    EXPECT_FALSE(none.IsOK());
    none.Render(nullptr);
}
