// Widget test: one QApplication.
// The archive viewer's sequence tree: the archive database's sequences,
// the open sequence marked, the open callback on each double click of a
// sequence and on nothing else.
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_SeqMgr_Archival.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/ProjectView/IC_TreeSeqController_Archival.h"
#include "ZrCDS/ZrDBTool/ZrDBToolImport.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrUI/Tree/CTreeCtrlPane.h"
#include "testing/TestDatabase.h"

namespace {

// The fixture creates a second database beside the test's own, names it in the "dbimport" section
// of an ini file, and shows the tree pane in a small host window. A test stores its rows first and
// then calls Open, which reloads the sequence manager before the pane is created. The tests read
// the tree back as "name:image" strings and hand double clicks straight to the controller, then
// compare the marks, the callback's calls and GetOpenItem.
class ArchiveSeqTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.Ok()) << db.Error();
        archive = db.Name() + "_arc";
        ASSERT_TRUE(db.Exec("create database `" + archive + "` character set utf8mb4"));
        // "like" copies the table layout without rows, so the archive starts out empty.
        for (const char* table : {"tb_Seq", "tb_projecttemplate"})
            ASSERT_TRUE(db.Exec("create table `" + archive + "`." + table + " like " + table));
        const std::string ini = db.IniPath();
        ZrTool::SetIniString("dbimport", "host", db.Host(), ini);
        ZrTool::SetIniString("dbimport", "port", std::to_string(db.Port()), ini);
        ZrTool::SetIniString("dbimport", "dbname", archive, ini);
        ZrTool::SetIniString("dbimport", "name", db.User(), ini);
        ZrTool::SetIniString("dbimport", "pwd", db.Password(), ini);
        ZrDBToolImport::GetInstance().ReadInfo();
    }
    void TearDown() override
    {
        // The pane holds a raw pointer to ctrl and goes first; the manager reloads while the
        // archive database still exists.
        pane.reset();
        IC_SeqMgr_Archival::GetInstance().Reload();
        db.Exec("drop database if exists `" + archive + "`");
    }
    void Open()
    {
        ASSERT_TRUE(IC_SeqMgr_Archival::GetInstance().Reload());
        host.resize(300, 300);
        pane = std::make_unique<CTreeCtrlPane>();
        pane->SetController(&ctrl);
        ASSERT_EQ(pane->CreatePaneWnd(QRect(0, 0, 280, 280), &host), 1);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    std::vector<std::string> Items()
    {
        std::vector<std::string> out;
        CXTPTreeCtrl& tree = pane->m_tree;
        for (HTREEITEM item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item))
            out.push_back(tree.GetItemText(item).toStdString() + ":" +
                          std::to_string(IC_TreeSeqController_Archival::GetItemImage(item)));
        return out;
    }
    HTREEITEM Item(int index)
    {
        // Counts down along the siblings: Item(1) takes one step, and an index past the end gives
        // null.
        HTREEITEM item = pane->m_tree.GetRootItem();
        while (item && index-- > 0)
            item = pane->m_tree.GetNextSiblingItem(item);
        return item;
    }
    void DoubleClick(HTREEITEM item) { ctrl.OnLButtonDblClk(0, pane->m_tree.visualItemRect(item).center()); }

    TestDatabase db;
    std::string archive;
    QWidget host;
    IC_TreeSeqController_Archival ctrl;
    std::unique_ptr<CTreeCtrlPane> pane;
};

}  // namespace

TEST_F(ArchiveSeqTree, AnEmptyArchiveGivesAnEmptyTree)
{
    Open();
    EXPECT_TRUE(Items().empty());
}

TEST_F(ArchiveSeqTree, ListsTheArchiveAndMarksTheOpenSequence)
{
    const std::string a = "`" + archive + "`.";
    ASSERT_TRUE(db.Exec("insert into " + a + "tb_Seq(Guid, Name, bDel) values('S1', 'first', 0), "
                        "('S2', 'o''second', 0), ('S3', 'third', 1)"));
    // Without the prefix this row lands in the working database; it would show up in the tree if
    // the wrong one were read.
    ASSERT_TRUE(db.Exec("insert into tb_Seq(Guid, Name, bDel) values('W1', 'working only', 0)"));
    std::vector<std::string> opened;
    ctrl.SetCBOpenSeq([&](IC_Object* obj) { opened.push_back(obj->m_name); });
    Open();
    // The rows come back in reverse order of insertion, and S3 is listed although its bDel is 1.
    EXPECT_EQ(Items(), (std::vector<std::string>{"third:0", "o'second:0", "first:0"}));

    DoubleClick(Item(1));
    EXPECT_EQ(Items(), (std::vector<std::string>{"third:0", "o'second:1", "first:0"}));
    DoubleClick(Item(1));
    EXPECT_EQ(Items()[1], "o'second:1") << "the open one stays marked";
    DoubleClick(Item(2));
    EXPECT_EQ(Items(), (std::vector<std::string>{"third:0", "o'second:0", "first:1"}));
    EXPECT_EQ(opened, (std::vector<std::string>{"o'second", "o'second", "first"}));
    EXPECT_EQ(ctrl.GetOpenItem(), Item(2));

    // An item of another kind and an empty spot open nothing.
    ZrProject project;
    // Added last, so Item(0) to Item(2) still mean the three sequences.
    HTREEITEM other = pane->m_tree.InsertItem("a project", TVI_ROOT, TVI_LAST);
    // The cast to IC_Object* comes before the integer cast, so that the stored address is that of
    // the base part.
    pane->m_tree.SetItemData(other, reinterpret_cast<DWORD_PTR>(static_cast<IC_Object*>(&project)));
    DoubleClick(other);
    ctrl.OnLButtonDblClk(0, QPoint(5, 270));
    EXPECT_EQ(opened.size(), 3u);
    EXPECT_EQ(ctrl.GetOpenItem(), Item(2));

    // A reload also drops the foreign item, whose data points at the local project.
    ctrl.Reload();
    EXPECT_EQ(Items(), (std::vector<std::string>{"third:0", "o'second:0", "first:0"}));
    EXPECT_EQ(ctrl.GetOpenItem(), nullptr);
}
