// Widget test: one QApplication.
// The result table over a quantified chromatogram: its rows, the column
// set-up and the calibrated-peaks switch kept in "processSetInfo.ini" and
// read back by a new table, and the forced name and internal-standard
// volume stored with the right, a reason and an audit record, the volume
// asked about outside the editor's commit and taken when its editor is ended.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/CalibTestKit.h"
#include "support/ChromTestKit.h"
#include "support/DialogScript.h"
#include "support/LogInAs.h"
#include "support/ReasonAnswer.h"
#include "ZrUI/ZrWnd/ZrCellEdits.h"
#include "ZrUI/tests/support/CellTyping.h"
#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/IC_CalibrateDataMgr.h"
#include "ZrCDS/Instrument/ZrProcessMessages.h"
#include "ZrCDS/ProcessView/ZrChromResultReportController.h"
#include "ZrCDS/ProcessView/ZrResultColSetDlg.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"
#include "ZrCDS/ZrChromatogram/ZrPeakResult.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrTool/platform/ZrQueueWindow.h"
#include "ZrUI/Dialog/ZrPopupMenu.h"
#include "ZrUI/Dialog/ZrSetNameDlg.h"
#include "ZrUI/Edit/CEditNumber.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CEditReportPane.h"

using calibkit::Compound;
using calibkit::Entry;

namespace {

// Answers every popup menu with the entry of that text (submenus included).
class MenuChoice {
public:
    explicit MenuChoice(const QString& text)
    {
        m_previous = ZrSetPopupMenuHook([text](QMenu& menu, const QPoint&) { return Find(menu, text); });
    }
    ~MenuChoice() { ZrSetPopupMenuHook(m_previous); }

private:
    static int Find(QMenu& menu, const QString& text)
    {
        for (QAction* a : menu.actions()) {
            if (a->menu())
                if (int id = Find(*a->menu(), text))
                    return id;
            if (a->text() == text)
                return int(ZrMenu::IdOf(a));
        }
        return 0;
    }
    ZrPopupMenuHook m_previous;
};

class Frame {
public:
    Frame() { ZrProjectMgr::GetInstance().SetMainWnd(m_wnd.GetHwnd()); }
    ~Frame() { ZrProjectMgr::GetInstance().SetMainWnd(nullptr); }
    std::vector<UINT> Messages()
    {
        UINT m = 0;
        WPARAM w = 0;
        LPARAM l = 0;
        std::vector<UINT> out;
        while (m_wnd.WaitMessage(m, w, l, 0))
            out.push_back(m);
        return out;
    }

private:
    ZrQueueWindow m_wnd;
};

// A result table in its pane, as the processing view shows it.
struct Table {
    explicit Table(IC_Chromatogram* chrom) : controller(chrom)
    {
        host.resize(1600, 400);
        pane.SetController(&controller);
        EXPECT_EQ(pane.CreatePaneWnd(QRect(0, 0, 1600, 400), &host), 1);
        host.show();
    }
    ~Table() { pane.SetController(nullptr); }
    CEditReport& Grid() { return *controller.GetEditReport(); }
    int Rows() { return Grid().GetRows()->GetCount(); }
    QString Cell(int row, int column)
    {
        CXTPReportRecord* rec = Grid().GetRows()->GetAt(row)->GetRecord();
        return rec->GetItem(column)->GetCaption(Grid().GetColumns()->Find(column));
    }
    void RowMenu(int row, const QString& entry)
    {
        MenuChoice choice(entry);
        const QRect cell = Grid().visualRect(Grid().IndexOf(Grid().GetRows()->GetAt(row), 0));
        Grid().DoRowMenu(cell.center());
    }
    void HeaderMenu(const QString& entry)
    {
        MenuChoice choice(entry);
        emit Grid().header()->customContextMenuRequested(QPoint(5, 5));
    }

    QWidget host;
    ZrChromResultReportController controller;
    CEditReportPane pane;
};

class ResultTable : public chromkit::StoreTest {
protected:
    void SetUp() override
    {
        chromkit::StoreTest::SetUp();
        ini = ZrTool::GetApplicationPath() + "/processSetInfo.ini";
        std::remove(ini.c_str());
        ZrResultColumnInfo::GetInstance()->SetFile(ini);
        ZrResultColumnInfo::GetInstance()->ReadHeaders();
    }

    // IS at 2 min (internal standard), A at 5 min, C at 8 min; the sample
    // has peaks at 2, 5 and 6.5 min and is quantified and stored.
    IC_Chromatogram* Quantified()
    {
        IC_CalibrateData* cal = IC_CalibrateDataMgr::GetInstance()->CreateCalibrateData();
        cal->m_name = "结果表方法";
        ZrCompoundInfo* is = Compound("IS", 2.0, 2, {4, 4});
        is->TargetType = TARGET_ISTD;
        ZrCompoundInfo* a = Compound("A", 5.0, 2, {1, 2});
        ZrCompoundInfo* c = Compound("C", 8.0, 2, {1, 2});
        for (int level : {1, 2}) {
            const std::string guid = "rt-std" + std::to_string(level);
            is->AddChrom(Entry(guid, level, 1, {{2.0, 20, 0, "", 0}}));
            a->AddChrom(Entry(guid, level, 1, {{5.0, 10.0 * level, 0, "", 0}}));
            c->AddChrom(Entry(guid, level, 1, {{8.0, 5.0 * level, 0, "", 0}}));
        }
        cal->AddCompound(is);
        cal->AddCompound(a);
        cal->AddCompound(c);
        EXPECT_TRUE(cal->Calc()) << cal->GetLastError();
        IC_Chromatogram* u = calibkit::Chrom("样品", 0, {{2.0, 20, 3, "", 4}, {5.0, 15, 2, "", 0}, {6.5, 7, 1, "", 0}});
        u->SetIds("P", "S", "T");
        EXPECT_TRUE(ZrDBTool::GetInstance().AddChrom(u));
        std::vector<ZrPeak*> peaks;
        u->GetAllPeaks(peaks);
        for (ZrPeak* p : peaks)
            p->SetChromGuid(u->m_guid);
        EXPECT_TRUE(ZrDBTool::GetInstance().AddPeaks(u->m_guid, peaks));
        u->SetCalibrateGuid(cal->m_guid);
        cal->CalcUnstd({u}, false);
        return u;
    }
    std::vector<std::vector<std::string>> Records()
    {
        return db.Rows("select Content, OldValue, NewValue, Reason from tb_useroperate where Content like "
                       "'谱图处理%' order by ID");
    }
    std::string PeakRow(IC_Chromatogram* c, const char* column, double rt)
    {
        ZrPeak* p = c->GetPeak(rt);
        return p ? db.Value(std::string("select ") + column + " from tb_peaks where ChromGuid = '" + c->m_guid +
                            "' and abs(RetainTime - " + std::to_string(rt) + ") < 1e-6")
                 : "";
    }

    std::string ini;
};

}  // namespace

// Peaks and not-found compounds in retention order; "ND" in every number
// column of a compound that was not found, never a zero.
TEST_F(ResultTable, RowsListPeaksAndCompoundsNotFoundByRetentionTime)
{
    IC_Chromatogram* u = Quantified();
    Table t(u);
    ASSERT_EQ(t.Rows(), 4);
    const QString names[] = {"IS", "A", "", "C"};
    const QString times[] = {"2.000000", "5.000000", "6.500000", "8.000000"};
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(t.Cell(r, 0), names[r]) << r;
        EXPECT_EQ(t.Cell(r, 1), r == 3 ? QString("ND") : times[r]) << r;
    }
    for (int column : {2, 5, 6, 7, 8, 10, 15, 18})
        EXPECT_EQ(t.Cell(3, column), "ND") << column;
    // Only the internal standard's volume can be edited.
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(t.Grid().GetRows()->GetAt(r)->GetRecord()->GetItem(18)->IsEditable(), r == 0) << r;

    // Below the last row there is no menu at all.
    int menus = 0;
    const ZrPopupMenuHook before = ZrSetPopupMenuHook([&menus](QMenu&, const QPoint&) { return ++menus, 0; });
    t.Grid().DoRowMenu(QPoint(5, t.Grid().viewport()->height() - 2));
    ZrSetPopupMenuHook(before);
    EXPECT_EQ(menus, 0);

    // Calibrated peaks only: the uncalibrated peak at 6.5 min goes.
    t.RowMenu(0, QStringLiteral("仅显示校准目标峰"));
    EXPECT_TRUE(t.controller.IsShowCaliPeak());
    ASSERT_EQ(t.Rows(), 3);
    EXPECT_EQ(t.Cell(2, 0), "C");
    EXPECT_EQ(ZrTool::GetIniInt("ProcessView", "bShowCaliPeak", "0", ini), 1);
    Table fresh(u);
    EXPECT_TRUE(fresh.controller.IsShowCaliPeak());
    EXPECT_EQ(fresh.Rows(), 3);
}

// Hiding a column and changing decimals are written to the settings file
// at once; a table made afterwards (as after a restart) reads them back.
TEST_F(ResultTable, ColumnSetUpIsSavedInTheSettingsAndReadBack)
{
    IC_Chromatogram* u = Quantified();
    Frame frame;
    {
        Table t(u);
        EXPECT_EQ(t.controller.GetIniPath(), ini);
        EXPECT_EQ(t.controller.GetHeaders(), "11100111111000010000000");
        t.HeaderMenu(QStringLiteral("峰高"));       // hide "height"
        t.HeaderMenu(QStringLiteral("拖尾因子"));   // show "Tf"
        EXPECT_FALSE(t.Grid().GetColumns()->GetAt(8)->IsVisible());
        EXPECT_TRUE(t.Grid().GetColumns()->GetAt(20)->IsVisible());
        EXPECT_EQ(ZrTool::GetIniString("ProcessView", "Headers", "", ini), "11100111011000010000100");

        // "设置列": retention time with 2 decimals.
        OnNextDialog<ZrResultColSetDlg>([](ZrResultColSetDlg& dlg) {
            EXPECT_TRUE(dlg.GetNumber()->isReadOnly());  // "name" has no decimals
            dlg.GetList()->setCurrentRow(1);
            dlg.GetNumber()->setText("2");
            EXPECT_EQ(dlg.GetSample()->text(), "1.12");
            dlg.findChild<QPushButton*>("1")->click();
        });
        t.HeaderMenu(QStringLiteral("设置列"));
        EXPECT_EQ(ZrTool::GetIniString("ProcessView", "Decimals", "", ini),
                  "-1,2,6,6,6,6,-1,6,6,-1,6,6,6,6,6,6,6,6,6,6,6,6,6");
        EXPECT_EQ(t.Cell(1, 1), "5.00");
        EXPECT_EQ(frame.Messages(), (std::vector<UINT>{WM_INTEGRAL_DONE}));

        // Closing without OK changes nothing.
        OnNextDialog<ZrResultColSetDlg>([](ZrResultColSetDlg& dlg) {
            dlg.GetList()->setCurrentRow(2);
            dlg.GetNumber()->setText("1");
            static_cast<QDialog&>(dlg).reject();
        });
        t.HeaderMenu(QStringLiteral("设置列"));
        EXPECT_EQ(ZrTool::GetIniString("ProcessView", "Decimals", "", ini),
                  "-1,2,6,6,6,6,-1,6,6,-1,6,6,6,6,6,6,6,6,6,6,6,6,6");
    }
    // A restart: the settings read from the file again.
    ZrResultColumnInfo::GetInstance()->m_decimals.fill(6);
    ZrResultColumnInfo::GetInstance()->SetFile(ini);
    Table again(u);
    EXPECT_EQ(again.controller.GetHeaders(), "11100111011000010000100");
    EXPECT_EQ(again.controller.GetDecimals(), "-1,2,6,6,6,6,-1,6,6,-1,6,6,6,6,6,6,6,6,6,6,6,6,6");
    EXPECT_FALSE(again.Grid().GetColumns()->GetAt(8)->IsVisible());
    EXPECT_TRUE(again.Grid().GetColumns()->GetAt(20)->IsVisible());
    EXPECT_EQ(again.Cell(1, 1), "5.00");
}

// A forced name and an internal-standard volume are stored with a reason
// and recorded; the stored chromatogram holds them after a reload.
TEST_F(ResultTable, ForcedNameAndIstdVolumeAreStoredWithReasonAndRecord)
{
    LogInAs(ROLE_ADMIN);
    IC_Chromatogram* u = Quantified();
    Frame frame;
    Table t(u);
    ReasonAnswer reasons(QStringLiteral("peak identified by hand"));
    OnNextDialog<ZrSetNameDlg>([](ZrSetNameDlg& dlg) {
        dlg.GetEdit()->setText(QStringLiteral("Br-"));
        dlg.findChild<QPushButton*>("1")->click();
    });
    t.RowMenu(2, QStringLiteral("强制峰命名"));  // the peak at 6.5 min
    EXPECT_EQ(reasons.asked, 1);
    EXPECT_EQ(u->GetPeak(6.5)->ForceName, "Br-");
    EXPECT_EQ(PeakRow(u, "ForceName", 6.5), "Br-");
    EXPECT_EQ(frame.Messages(), (std::vector<UINT>{WM_INTEGRAL_DONE}));

    t.Grid().CommitEdit(t.Grid().GetRows()->GetAt(0), t.Grid().GetColumns()->Find(18), "3.5");
    EXPECT_EQ(reasons.asked, 2);
    EXPECT_DOUBLE_EQ(u->GetPeak(2.0)->ISTDVol, 3.5);
    EXPECT_DOUBLE_EQ(std::stod(PeakRow(u, "ISTDVol", 2.0)), 3.5);

    const auto records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0][1], "");
    EXPECT_EQ(records[0][2], "Br-");
    EXPECT_EQ(records[1][1], "4.000000");
    EXPECT_EQ(records[1][2], "3.500000");
    for (const auto& r : records)
        EXPECT_EQ(r[3], "peak identified by hand");

    std::unique_ptr<IC_Chromatogram> back = chromkit::LoadStored(u->m_guid);
    ASSERT_TRUE(back);
    ASSERT_TRUE(back->InitData());
    ASSERT_NE(back->GetPeak(6.5), nullptr);
    EXPECT_EQ(back->GetPeak(6.5)->ForceName, "Br-");
    EXPECT_DOUBLE_EQ(back->GetPeak(2.0)->ISTDVol, 3.5);
}

// A forced name whose new quantitation the store refuses: the name is
// stored, the refused quantitation is told.
TEST_F(ResultTable, AForcedNameWhoseQuantitationWasNotStoredIsTold)
{
    LogInAs(ROLE_ADMIN);
    IC_Chromatogram* u = Quantified();
    Frame frame;
    Table t(u);
    ReasonAnswer reasons(QStringLiteral("peak identified by hand"));
    ASSERT_TRUE(db.Exec("create trigger refuse_chrom before update on tb_chromatogram for each row "
                        "signal sqlstate '45000' set message_text = 'refused by the test'"));
    calibkit::Messages boxes;
    OnNextDialog<ZrSetNameDlg>([](ZrSetNameDlg& dlg) {
        dlg.GetEdit()->setText(QStringLiteral("Br-"));
        dlg.findChild<QPushButton*>("1")->click();
    });
    t.RowMenu(2, QStringLiteral("强制峰命名"));
    ASSERT_TRUE(db.Exec("drop trigger refuse_chrom"));
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"定量结果保存失败"});
    EXPECT_EQ(PeakRow(u, "ForceName", 6.5), "Br-");
}

// Without the modify right, or with the reason cancelled, neither is stored.
TEST_F(ResultTable, ForcedNameAndIstdVolumeNeedTheRightAndAReason)
{
    LogInAs(ROLE_ADMIN);
    IC_Chromatogram* u = Quantified();
    Frame frame;
    Table t(u);
    calibkit::Messages boxes;
    {
        ReasonAnswer cancel{QString()};
        OnNextDialog<ZrSetNameDlg>([](ZrSetNameDlg& dlg) {
            dlg.GetEdit()->setText(QStringLiteral("Br-"));
            dlg.findChild<QPushButton*>("1")->click();
        });
        t.RowMenu(2, QStringLiteral("强制峰命名"));
        t.Grid().CommitEdit(t.Grid().GetRows()->GetAt(0), t.Grid().GetColumns()->Find(18), "3.5");
        EXPECT_EQ(cancel.asked, 2);
    }
    LogInAs(ROLE_VISITOR);
    ReasonAnswer reasons;
    t.RowMenu(2, QStringLiteral("强制峰命名"));
    t.Grid().CommitEdit(t.Grid().GetRows()->GetAt(0), t.Grid().GetColumns()->Find(18), "7");
    EXPECT_EQ(reasons.asked, 0);
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"没有权限进行谱图修改！", "没有权限进行谱图修改！"}));
    EXPECT_EQ(u->GetPeak(6.5)->ForceName, "");
    EXPECT_EQ(PeakRow(u, "ForceName", 6.5), "");
    EXPECT_DOUBLE_EQ(u->GetPeak(2.0)->ISTDVol, 4);
    EXPECT_DOUBLE_EQ(std::stod(PeakRow(u, "ISTDVol", 2.0)), 4);
    EXPECT_EQ(t.Cell(0, 18), "4.000000");
    EXPECT_TRUE(Records().empty());
    EXPECT_TRUE(frame.Messages().empty());
}

// 内标量 typed into its cell and taken with Return is asked about once its
// editor is closed, outside the grid's commit; a table refreshed while the
// reason is asked stores the volume on its own peak and shows it. Left in
// the open editor, the ending of the editors every command of the frame
// runs first takes it, asked about and stored, or refuses it with the
// cell's words, the editor open again with the text.
TEST_F(ResultTable, AnIstdVolumeIsAskedAboutOutsideTheCommitAndTakenWhenItsEditorIsEnded)
{
    LogInAs(ROLE_ADMIN);
    IC_Chromatogram* u = Quantified();
    Frame frame;
    Table t(u);
    t.HeaderMenu(QStringLiteral("内标量"));   // the column shown
    CEditReport& grid = t.Grid();
    ReasonOutsideCommit reasons(grid, QStringLiteral("by hand"));
    reasons.meanwhile = [&t] { t.controller.ReFreshReport(); };   // as a finished integration refreshes it
    const std::vector<std::pair<bool, bool>>& asked = reasons.asked;

    ASSERT_TRUE(CellTyping::Type(grid, 0, 18, QStringLiteral("3.5")));
    ASSERT_TRUE(PumpUntil([&] { return u->GetPeak(2.0)->ISTDVol == 3.5; }));
    EXPECT_EQ(asked, (std::vector<std::pair<bool, bool>>{{false, false}}));
    EXPECT_DOUBLE_EQ(std::stod(PeakRow(u, "ISTDVol", 2.0)), 3.5);
    EXPECT_EQ(t.Cell(0, 18), "3.500000");

    QLineEdit* edit = CellTyping::OpenCellEditor(grid, 0, 18);
    ASSERT_NE(edit, nullptr);
    CellTyping::Enter(*edit, QStringLiteral("2.25"), true);
    EXPECT_TRUE(ZrCellEdits::EndAll(&grid));
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_DOUBLE_EQ(u->GetPeak(2.0)->ISTDVol, 2.25);
    EXPECT_DOUBLE_EQ(std::stod(PeakRow(u, "ISTDVol", 2.0)), 2.25);
    EXPECT_EQ(t.Cell(0, 18), "2.250000");

    edit = CellTyping::OpenCellEditor(grid, 0, 18);
    ASSERT_NE(edit, nullptr);
    CellTyping::Enter(*edit, QStringLiteral("2.2x"), true);
    {
        calibkit::Messages boxes;
        EXPECT_FALSE(ZrCellEdits::EndAll(&grid));
        EXPECT_EQ(boxes.texts, std::vector<std::string>{"内标量 \"2.2x\" 不是 0 及以上的数字（至多 6 位小数）"});
    }
    QLineEdit* again = CellTyping::OpenLineEditor(grid);
    ASSERT_NE(again, nullptr) << "the editor is open again";
    EXPECT_EQ(again->text(), "2.2x");
    QApplication::processEvents();
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_DOUBLE_EQ(u->GetPeak(2.0)->ISTDVol, 2.25);

    // A negative amount is refused, as the sample's and the levels' are.
    CellTyping::Enter(*again, QStringLiteral("-1"), true);
    {
        calibkit::Messages boxes;
        EXPECT_FALSE(ZrCellEdits::EndAll(&grid));
        EXPECT_EQ(boxes.texts, std::vector<std::string>{"内标量 -1 不在 0 及以上的范围内"});
    }
    again = CellTyping::OpenLineEditor(grid);
    ASSERT_NE(again, nullptr) << "the editor is open again";
    EXPECT_EQ(again->text(), "-1");
    EXPECT_DOUBLE_EQ(u->GetPeak(2.0)->ISTDVol, 2.25);

    // Taken by Return (Qt's commit, which the delegate runs next), its
    // reason waits for the editor to be closed; a command coming before
    // that asks it first.
    CellTyping::Enter(*again, QStringLiteral("1.75"), true);
    QTest::keyClick(again, Qt::Key_Return);
    QCoreApplication::sendPostedEvents(grid.itemDelegate(), QEvent::MetaCall);
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_TRUE(ZrCellEdits::EndAll(&grid));
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_DOUBLE_EQ(u->GetPeak(2.0)->ISTDVol, 1.75);
    EXPECT_DOUBLE_EQ(std::stod(PeakRow(u, "ISTDVol", 2.0)), 1.75);

    const auto records = Records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0], (std::vector<std::string>{records[0][0], "4.000000", "3.500000", "by hand"}));
    EXPECT_EQ(records[1], (std::vector<std::string>{records[1][0], "3.500000", "2.250000", "by hand"}));
    EXPECT_EQ(records[2], (std::vector<std::string>{records[2][0], "2.250000", "1.750000", "by hand"}));

    // Stored without the table, a negative amount is not taken either.
    EXPECT_FALSE(u->UpdatePeakIstdvol(2.0, -0.5));
    EXPECT_DOUBLE_EQ(u->GetPeak(2.0)->ISTDVol, 1.75);
    EXPECT_DOUBLE_EQ(std::stod(PeakRow(u, "ISTDVol", 2.0)), 1.75);
}
