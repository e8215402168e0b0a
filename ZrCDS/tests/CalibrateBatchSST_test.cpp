// Batch calibration and the system-suitability page and dialogs, against
// the test database (operation records) with a logged-in user.
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "support/CalibTestKit.h"
#include "support/DialogScript.h"
#include "ZrDevicePlus/tests/support/UiTestApp.h"
#include "testing/TestDatabase.h"
#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/IC_CalibrateDataMgr.h"
#include "ZrCDS/Calibration/ZrSST.h"
#include "ZrCDS/Calibration/ui/IC_CalibrateChromDlg.h"
#include "ZrCDS/Calibration/ui/IC_Calibrate_BatchWnd.h"
#include "ZrCDS/Calibration/ui/IC_Calibrate_ProcessWnd.h"
#include "ZrDevicePlus/ui/ZrModifyReasonDlg.h"
#include "ZrUI/Dialog/ZrSetNameDlg.h"
#include "ZrCDS/Calibration/ui/IC_SSTChooseDlg.h"
#include "ZrCDS/Calibration/ui/ZrProcessSSTWnd.h"
#include "ZrCDS/Instrument/ZrProcessMessages.h"
#include "ZrCDS/ProcessView/IC_ChromChooseDlg.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrTool/platform/ZrQueueWindow.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CXTPToolBar.h"
#include "ZrUI/tests/support/DesktopScreen.h"
#include "ZrUI/tests/support/GridFollowsWindow.h"
#include "ZrUser/DBTool/ZrUserDBTool.h"
#include "ZrUser/ZrUser/ZrUserInfo.h"
#include "ZrUser/ZrUser/ZrUserInfoMgr.h"

using calibkit::Compound;
using calibkit::Entry;

namespace {

// googletest builds a fresh fixture for each test, so db is constructed again each time and a test
// sees the operation records made through its own object. Tests call LogInAs first because rights
// and operation records depend on who is logged in.
class CalibDbTest : public ::testing::Test {
protected:
    // Creates the user before logging in, since LogIn needs an account with the same name and
    // password. The role goes into the name, so the account is calib plus the role's number. An
    // ASSERT that fails here leaves only this helper: the calling test goes on without a login.
    void LogInAs(int role)
    {
        ASSERT_TRUE(db.Ok()) << db.Error();
        ZrUserInfo user;
        user.m_userName = "calib" + std::to_string(role);
        user.m_name = user.m_userName;
        user.m_pwd = "pw-" + user.m_userName;
        user.m_roleType = role;
        ASSERT_TRUE(ZrUserDBTool::GetInstance().AddUser(&user));
        ASSERT_TRUE(ZrUserInfoMgr::GetInstance()->LogIn(user.m_userName, user.m_pwd));
    }
    // Reads the operation records back in the order of their IDs, so tests can compare the whole
    // list, order included. Records whose text starts with 登录 are left out, which keeps the login
    // made by LogInAs from showing up in the expected lists.
    std::vector<std::string> Contents()
    {
        std::vector<std::string> out;
        for (const auto& row : db.Rows("select Content from tb_useroperate where Content not like '登录%' order by ID"))
            out.push_back(row[0]);
        return out;
    }

    TestDatabase db;
};

// The workstation frame while alive: the messages posted to it.
class Frame {
public:
    Frame() { ZrProjectMgr::GetInstance().SetMainWnd(m_wnd.GetHwnd()); }
    // The destructor body runs before m_wnd is destroyed, so the project manager lets go of the
    // handle while the window still exists.
    ~Frame() { ZrProjectMgr::GetInstance().SetMainWnd(nullptr); }
    // Drains the queue with a wait of 0, so only messages already posted are seen. The pairs are
    // added to m_posted, which is not cleared: a second call returns the earlier messages again,
    // followed by the new ones. The LPARAM is dropped.
    std::vector<std::pair<UINT, WPARAM>> Posted()
    {
        UINT m = 0;
        WPARAM w = 0;
        LPARAM l = 0;
        while (m_wnd.WaitMessage(m, w, l, 0))
            m_posted.emplace_back(m, w);
        return m_posted;
    }

private:
    ZrQueueWindow m_wnd;
    std::vector<std::pair<UINT, WPARAM>> m_posted;
};

// Calibration "A" at 4 min (y = 2x + 1) and "B" at 6 min.
IC_CalibrateData* MakeCalibration(const std::string& name)
{
    IC_CalibrateData* cal = IC_CalibrateDataMgr::GetInstance()->CreateCalibrateData();
    cal->m_name = name;
    // Amounts 1 and 2 with areas 3 and 5 give the line y = 2x + 1. A peak of area 7 at 4 min
    // therefore comes out as (7 - 1) / 2 = 3, the arithmetic the tests below rely on.
    ZrCompoundInfo* a = Compound("A", 4.0, 2, {1, 2});
    a->AddChrom(Entry(name + "-s1", 1, 1, {{4.0, 3}}));
    a->AddChrom(Entry(name + "-s2", 2, 1, {{4.0, 5}}));
    ZrCompoundInfo* b = Compound("B", 6.0, 1, {1});
    b->AddChrom(Entry(name + "-s1", 1, 1, {{6.0, 10}}));
    // B goes in before A on purpose for the order checks: the suitability page is expected to show
    // A first even so.
    cal->AddCompound(b);
    cal->AddCompound(a);
    // EXPECT rather than ASSERT, because an ASSERT cannot be used in a function that returns a
    // value. After a failed Calc the calibration is still returned.
    EXPECT_TRUE(cal->Calc());
    return cal;
}

// A suitability test of the chromatograms against cal, built and kept by
// the manager as the workstation makes one.
ZrSST* MakeSST(const std::string& name, const std::vector<IC_Chromatogram*>& chroms, IC_CalibrateData* cal)
{
    // The link between test and chromatogram is kept on both sides: the chromatogram holds the
    // test's GUID, and the test maps the chromatogram's GUID to that of the calibration. Init
    // comes after the loop so that it works on the full set. The tests that use this end with
    // DelSST.
    auto* sst = new ZrSST;
    sst->m_name = name;
    for (IC_Chromatogram* c : chroms) {
        c->SetSSTGuid(sst->m_guid);
        sst->AddChrom(c->m_guid, cal->m_guid);
    }
    sst->Init();
    ZrSSTManager::GetInstance()->AddSST(sst);
    return sst;
}

}  // namespace

TEST_F(CalibDbTest, BatchCalibrationQuantifiesIntegratedChromatogramsAndRecordsIt)
{
    LogInAs(ROLE_ADMIN);
    calibkit::Messages boxes;
    IC_CalibrateData* own = MakeCalibration("自带方法");
    IC_CalibrateData* chosen = MakeCalibration("批处理方法");
    // A peak is given as retention time, area and height. Areas 7 and 9 at 4 min fall on compound
    // A and quantify to 3 and 4. The third chromatogram has no peaks and stands for one not
    // integrated yet.
    IC_Chromatogram* u1 = calibkit::Chrom("u1", 0, {{4.0, 7, 1}});
    IC_Chromatogram* u2 = calibkit::Chrom("u2", 0, {{4.0, 9, 1}});
    IC_Chromatogram* raw = calibkit::Chrom("未积分", 0, {});
    for (IC_Chromatogram* c : {u1, u2, raw}) {
        // Stored, as every chromatogram the window lists: the results name
        // their calibration in the chromatogram's row.
        ASSERT_TRUE(ZrDBTool::GetInstance().AddChrom(c) && ZrDBTool::GetInstance().UpdateStopInfo(c));
        // All three start out with the calibration "own", which is what the window is expected to
        // preselect. It also makes a later change to "chosen" visible.
        c->SetCalibrateGuid(own->m_guid);
    }

    std::vector<IC_Chromatogram*> list{u1, u2, raw};
    Frame frame;
    IC_Calibrate_BatchWnd wnd(list, nullptr);
    wnd.EnsureInitDialog();
    EXPECT_EQ(wnd.GetCurCalibrateData(), own);
    EXPECT_EQ(wnd.GetCombo()->currentText(), QStringLiteral("自带方法"));
    ASSERT_EQ(wnd.GetController()->GetEditReport()->GetRecords()->GetCount(), 3);

    // Adding a listed chromatogram again adds nothing.
    wnd.GetController()->AddChroms({u2});
    EXPECT_EQ(wnd.GetController()->m_chroms.size(), 3u);

    const int index = wnd.GetCombo()->findText(QStringLiteral("批处理方法"));
    wnd.GetCombo()->setCurrentIndex(index);
    // The handler is called directly after the index is set, so the check below does not depend on
    // which combo signal is connected to it.
    wnd.OnSelChanged();
    EXPECT_EQ(wnd.GetCurCalibrateData(), chosen);
    // Child widgets are found by their control ID as object name; "1001" is the button that starts
    // the calculation. The click is handled before mouseClick returns, so the results can be
    // checked at once.
    QTest::mouseClick(static_cast<QPushButton*>(wnd.findChild<QWidget*>("1001")), Qt::LeftButton);

    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"计算完毕"}));
    // The workstation frame refreshes its processing views.
    EXPECT_EQ(frame.Posted(), (std::vector<std::pair<UINT, WPARAM>>{{WM_CALIBRATE_DONE, 0}}));
    for (IC_Chromatogram* c : {u1, u2}) {
        IC_CalibrateData_Chrom* entry = chosen->GetCalibrateChromUnStd(c->m_guid);
        ASSERT_NE(entry, nullptr) << c->m_name;
        IC_CalibrateData_Chrom_Peak* a = entry->GetPeakByName("A");
        ASSERT_NE(a, nullptr);
        // Solves area = 2Y + 1 for Y: u1 gives (7 - 1) / 2 = 3 and u2 gives (9 - 1) / 2 = 4.
        EXPECT_NEAR(a->Y, (a->Area - 1) / 2, 1e-9);
        EXPECT_EQ(c->GetCalibrateGuid(), chosen->m_guid);
    }
    // The chromatogram without peaks gets no entry in the chosen calibration and keeps its old
    // one. It causes no message and no record either, as the exact lists compared here show.
    EXPECT_EQ(chosen->GetCalibrateChromUnStd(raw->m_guid), nullptr);
    EXPECT_EQ(raw->GetCalibrateGuid(), own->m_guid);
    EXPECT_EQ(Contents(), (std::vector<std::string>{"定量计算：方法‘批处理方法’ 谱图‘u1’",
                                                    "定量计算：方法‘批处理方法’ 谱图‘u2’"}));
}

TEST_F(CalibDbTest, BatchWindowAddsChromatogramsChosenFromTheProject)
{
    LogInAs(ROLE_ADMIN);
    calibkit::Messages boxes;
    IC_Chromatogram* u1 = calibkit::Chrom("u1", 0, {{4.0, 7, 1}});
    IC_Chromatogram* u2 = calibkit::Chrom("u2", 0, {{4.0, 9, 1}});
    // The choosing dialog offers the chromatograms of the current sequence, so both must be in it
    // before the button is executed.
    calibkit::CurrentSeq({u1, u2});

    std::vector<IC_Chromatogram*> list{u1};
    IC_Calibrate_BatchWnd wnd(list, nullptr);
    wnd.EnsureInitDialog();
    CXTPControlButton* add = wnd.GetPane().GetToolBar().FindButton(ZrBatchCalibrateChromReportController::ID_ADD);
    ASSERT_NE(add, nullptr);
    EXPECT_TRUE(add->GetEnabled());
    // Nothing checked: refused, the dialog stays; then u2 is checked beside
    // the listed (preselected) u1.
    OnNextDialog<IC_ChromChooseDlg>([&](IC_ChromChooseDlg& dlg) {
        CEditReport& grid = dlg.GetPane().m_report;
        // The one top-level record is the sequence; the chromatograms are its children.
        ASSERT_EQ(grid.GetRecords()->GetCount(), 1);
        CXTPReportRecords* rows = grid.GetRecords()->GetAt(0)->GetChilds();
        ASSERT_EQ(rows->GetCount(), 2);
        for (int i = 0; i < rows->GetCount(); ++i) {
            auto* rec = dynamic_cast<ZrAllChromRecord2*>(rows->GetAt(i));
            ASSERT_NE(rec, nullptr);
            // On opening, only the chromatogram already in the batch window is checked. The check
            // is cleared right after it is read, so the first click on the button "1" happens with
            // nothing selected.
            EXPECT_EQ(rec->GetItem(0)->IsChecked(), rec->m_pChrom == u1);
            grid.ToggleCheck(grid.GetRows()->Find(rec), grid.GetColumns()->Find(0), false);
        }
        QTest::mouseClick(dlg.findChild<QPushButton*>("1"), Qt::LeftButton);
        EXPECT_TRUE(dlg.isVisible());
        // Both are checked, u1 included, so that accepting hands the window a chromatogram it
        // already lists.
        for (int i = 0; i < rows->GetCount(); ++i)
            grid.ToggleCheck(grid.GetRows()->Find(rows->GetAt(i)), grid.GetColumns()->Find(0), true);
        QTest::mouseClick(dlg.findChild<QPushButton*>("1"), Qt::LeftButton);
    });
    add->Execute();
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"请至少选择一个谱图"}));
    // The listed u1 is not added twice.
    EXPECT_EQ(wnd.GetController()->m_chroms, (std::vector<IC_Chromatogram*>{u1, u2}));
    EXPECT_EQ(wnd.GetController()->GetEditReport()->GetRecords()->GetCount(), 2);
}

TEST_F(CalibDbTest, BatchCalibrationNeedsTheProcessingModifyRight)
{
    LogInAs(ROLE_VISITOR);
    calibkit::Messages boxes;
    IC_CalibrateData* cal = MakeCalibration("只读方法");
    IC_Chromatogram* u = calibkit::Chrom("u", 0, {{4.0, 7, 1}});
    u->SetCalibrateGuid(cal->m_guid);
    std::vector<IC_Chromatogram*> list{u};
    IC_Calibrate_BatchWnd wnd(list, nullptr);
    wnd.EnsureInitDialog();
    // The right is tested at two levels: the button is disabled, and the handler called directly,
    // past the button, does nothing either. Both matter, since a handler can be reached by other
    // ways than a click.
    EXPECT_FALSE(wnd.findChild<QWidget*>("1001")->isEnabled());
    wnd.OnClickCalc();
    EXPECT_EQ(cal->GetCalibrateChromUnStd(u->m_guid), nullptr);
    EXPECT_TRUE(Contents().empty());
}

TEST_F(CalibDbTest, SuitabilityPageTablesCopyAndChromatogramRemoval)
{
    LogInAs(ROLE_ADMIN);
    // The manager loads the stored tests once: before this test stores its own.
    ZrSSTManager::GetInstance();
    calibkit::Messages boxes;
    IC_CalibrateData* cal = MakeCalibration("SST方法");
    // At 4 min the areas 101, 103 and 105 have a mean of 103 and quantify to 50, 51 and 52. Only
    // S1 has a peak at 6 min, so B's statistics rest on a single value.
    std::vector<IC_Chromatogram*> chroms{
        calibkit::Chrom("S1", 0, {{4.0, 101, 10}, {6.0, 20, 2}}),
        calibkit::Chrom("S2", 0, {{4.0, 103, 11}}),
        calibkit::Chrom("S3", 0, {{4.0, 105, 12}}),
    };
    std::time_t t = 1700000000;
    for (IC_Chromatogram* c : chroms) {
        // Creation times one second apart give the chromatograms a definite order, S1 to S3, which
        // the row checks below depend on.
        c->SetCreateTime(t++);
        c->SetUnit(1, "μS/cm");
        // Stored: the page stores a chromatogram's leaving the test.
        ASSERT_TRUE(ZrDBTool::GetInstance().AddChrom(c) && ZrDBTool::GetInstance().UpdateStopInfo(c));
        c->SetCalibrateGuid(cal->m_guid);
    }
    // Quantified before the suitability test is built, because its tables show the concentrations
    // along with the areas and heights.
    cal->CalcUnstd(chroms, false);
    ZrSST* sst = MakeSST("日常SST", chroms, cal);

    QWidget host;
    ZrProcessSSTWnd page(chroms[0], &host);
    page.CreateWnd(&host);
    host.show();
    page.resize(1000, 300);
    // The pane geometry is read only once the host is on screen and the layout has settled.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    const int w = page.width(), h = page.height();
    CXTPReportRecords* compounds = page.GetCompoundController()->GetEditReport()->GetRecords();
    ASSERT_EQ(compounds->GetCount(), 2);
    EXPECT_EQ(compounds->GetAt(0)->GetItem(1)->GetCaption(nullptr), QStringLiteral("A"));
    // The compound pane is a square as high as the page, and the result pane takes a strip of 70
    // at the bottom of what remains. At 1000 by 300 that gives the chromatogram pane 700 by 230 at
    // x = 300, with the results under it at y = 230.
    EXPECT_EQ(page.GetCompoundPane().geometry(), QRect(0, 0, h, h));
    EXPECT_EQ(page.GetChromPane().geometry(), QRect(h, 0, w - h, h - 70));
    EXPECT_EQ(page.GetResultPane().geometry(), QRect(h, h - 70, w - h, 70));

    CXTPReportRecords* rows = page.GetChromController()->GetEditReport()->GetRecords();
    ASSERT_EQ(rows->GetCount(), 3);
    EXPECT_EQ(rows->GetAt(0)->GetItem(1)->GetCaption(nullptr), QStringLiteral("S1"));
    EXPECT_EQ(rows->GetAt(0)->GetItem(4)->GetCaption(nullptr), QStringLiteral("101.000000"));
    EXPECT_TRUE(rows->GetAt(0)->GetItem(0)->IsChecked());
    std::vector<std::string> ticked;
    page.GetSelChromGuids(ticked);
    EXPECT_EQ(ticked.size(), 3u);
    CXTPReportRecords* stats = page.GetResultController()->GetEditReport()->GetRecords();
    ASSERT_EQ(stats->GetCount(), 3);
    EXPECT_EQ(stats->GetAt(0)->GetItem(2)->GetCaption(nullptr), QStringLiteral("平均值"));
    EXPECT_EQ(stats->GetAt(2)->GetItem(2)->GetCaption(nullptr), QStringLiteral("RSD(%)"));
    // The order of the two results is not assumed: A is looked up by name. The pointer is used
    // again below to see its IsCalc change.
    ZrSSTResult* a = sst->GetResult(0)->CompoundName == "A" ? sst->GetResult(0) : sst->GetResult(1);
    EXPECT_NEAR(a->AvgArea, 103, 1e-9);
    // The middle row is compared through its displayed text, so the tolerance allows for the
    // rounding of the caption.
    EXPECT_NEAR(stats->GetAt(1)->GetItem(4)->GetCaption(nullptr).toDouble(), a->RSDArea, 1e-3);

    const QString text = page.GetCopyText();
    const QStringList lines = text.split("\r\n");
    // Stops the test before lines is indexed. A's block takes the first eight lines: name, header,
    // three chromatograms, then mean, standard deviation and RSD, which puts the mean at index 5
    // and the RSD at index 7.
    ASSERT_GE(lines.size(), 8);
    EXPECT_EQ(lines[0], QStringLiteral("A"));
    EXPECT_EQ(lines[1], QStringLiteral("谱图名称\t保留时间[min]\t峰面积[(μS/cm)*min]\t峰高[μS/cm]\t浓度"));
    // The last column is the concentration, (101 - 1) / 2 = 50. The units in the header above come
    // from SetUnit.
    EXPECT_EQ(lines[2], QStringLiteral("S1\t4.000000\t101.000000\t10.000000\t50.000000"));
    EXPECT_TRUE(lines[5].startsWith(QStringLiteral("平均值\t4.000000\t103.000000\t")));
    // All three peaks of A lie at exactly 4 min, so the retention time does not scatter and its
    // RSD is 0.
    EXPECT_TRUE(lines[7].startsWith(QStringLiteral("RSD(%)\t0.000000\t")));
    // B's standard deviation of one chromatogram is 0, its RSD is a number;
    // a mean of 0 has no RSD.
    EXPECT_TRUE(text.contains(QStringLiteral("B\r\n")));

    // Removing a chromatogram is recorded and leaves two.
    CEditReport& grid = *page.GetChromController()->GetEditReport();
    grid.SetFocusedRow(grid.GetRows()->GetAt(2));
    {
        // The frame lives only for the removal, so Posted() holds just what OnDelete sent. The
        // message carries the suitability test itself as its WPARAM.
        Frame frame;
        page.GetChromController()->OnDelete();
        EXPECT_EQ(frame.Posted(), (std::vector<std::pair<UINT, WPARAM>>{
                                      {WM_SST_SHOW_CHROM, reinterpret_cast<WPARAM>(sst)}}));
    }
    // The removal has to clear both sides of the link: the test's map loses the entry, and the
    // chromatogram's own GUID of the test becomes empty.
    EXPECT_EQ(sst->GetChromCalibrate().size(), 2u);
    EXPECT_TRUE(chroms[2]->GetSSTGuid().empty());
    EXPECT_EQ(page.GetChromController()->GetEditReport()->GetRecords()->GetCount(), 2);
    EXPECT_EQ(Contents(), (std::vector<std::string>{"SST‘日常SST’删除谱图‘S3’"}));

    // Unticking a compound is recorded.
    CEditReport& cgrid = *page.GetCompoundController()->GetEditReport();
    // Row 0 is A, as checked above, and a is the result that belongs to it.
    cgrid.ToggleCheck(cgrid.GetRows()->GetAt(0), cgrid.GetColumns()->Find(0), false);
    EXPECT_EQ(a->IsCalc, 0);
    EXPECT_EQ(Contents().back(), "SST‘日常SST’化合物‘A’不参与计算");

    // The chooser lists the test; the name dialog refuses a used name.
    IC_SSTChooseDlg chooser;
    chooser.EnsureInitDialog();
    EXPECT_EQ(chooser.GetSelSST(), sst);
    EXPECT_EQ(chooser.GetChromController()->GetEditReport()->GetRecords()->GetCount(), 2);
    ZrSSTName_Dlg name(nullptr);
    name.EnsureInitDialog();
    EXPECT_EQ(name.GetEdit()->maxLength(), 32);
    // First an empty name, then the one in use; the two messages are expected in that order. Only
    // the last two texts are compared, as boxes has been collecting since the start of the test.
    for (const char* n : {"", "日常SST"}) {
        name.GetEdit()->setText(QString::fromUtf8(n));
        name.OnOK();
    }
    EXPECT_EQ(std::vector<std::string>(boxes.texts.end() - 2, boxes.texts.end()),
              (std::vector<std::string>{"SST名字不能为空", "SST名称已存在"}));
    // The manager is a singleton that outlives this test, so the suitability test is taken out
    // again and does not show up in later ones.
    ZrSSTManager::GetInstance()->DelSST(sst);
}

// The calibration page of the processing view: a refused "作为未知样计算"
// or quantitation store is told and recorded as nothing.
TEST_F(CalibDbTest, ProcessPageTellsARefusedSettingOrResultAndRecordsNeither)
{
    LogInAs(ROLE_ADMIN);
    IC_CalibrateData* cal = MakeCalibration("过程页方法");
    IC_Chromatogram* c = calibkit::Chrom("P1", 1, {{4.0, 5}});
    ASSERT_TRUE(ZrDBTool::GetInstance().AddChrom(c));
    ASSERT_TRUE(c->SetCalibrateGuid(cal->m_guid));
    QWidget host;
    IC_Calibrate_ProcessWnd page(c, &host);
    page.CreateWnd(&host);
    auto* calcStd = page.findChild<QCheckBox*>("5008");
    auto* calc = page.findChild<QPushButton*>("1001");
    ASSERT_TRUE(calcStd && calc);
    const std::string stored = "select CalcStd from tb_chromatogramext where ChromGuid = '" + c->m_guid + "'";
    calibkit::Messages boxes;
    // This click is made before the triggers exist, so it succeeds: the row then holds 1 and one
    // record is written. That stored 1 is what the refused click has to fall back to.
    calcStd->click();
    EXPECT_EQ(db.Value(stored), "1");
    // From here the database itself refuses the writes: this trigger stops the setting, the next
    // one the quantitation result. SIGNAL with SQLSTATE 45000 makes the statement fail as a real
    // error would. The setting is refused by an insert trigger even though a value was stored
    // before.
    ASSERT_TRUE(db.Exec("create trigger refuse_ext before insert on tb_chromatogramext for each row "
                        "signal sqlstate '45000' set message_text = 'refused by the test'"));
    ASSERT_TRUE(db.Exec("create trigger refuse_chrom before update on tb_chromatogram for each row "
                        "signal sqlstate '45000' set message_text = 'refused by the test'"));
    calcStd->click();
    EXPECT_EQ(db.Value(stored), "1");
    EXPECT_TRUE(c->IsCalcStd()) << "the chromatogram keeps what its row holds";
    // The click has already unticked the box by itself, so the page must tick it again after the
    // refusal to match the row and the chromatogram.
    EXPECT_TRUE(calcStd->isChecked());
    calc->click();
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"设置保存失败", "定量结果保存失败"}));
    // Three clicks, one record: only the change that reached the database is written down.
    EXPECT_EQ(Contents(), (std::vector<std::string>{"定量计算：谱图‘P1’改为作为未知样计算"}));
}

namespace {

// A trigger that refuses every update of the chromatogram's row.
std::string RefuseUpdatesOf(const std::string& name, IC_Chromatogram* c)
{
    // The trigger fires for each updated row but fails only the one with this GUID, so other
    // chromatograms can still be stored. Trigger names must be unique within the database, hence
    // the name as a parameter.
    return "create trigger " + name + " before update on tb_chromatogram for each row begin if new.Guid = '" +
           c->m_guid + "' then signal sqlstate '45000' set message_text = 'refused by the test'; end if; end";
}

}  // namespace

// The batch calibration window quantifies one chromatogram at a time: the
// one whose results the store refused is named and not recorded.
TEST_F(CalibDbTest, BatchCalibrationNamesTheChromatogramsWhoseResultsWereNotStored)
{
    LogInAs(ROLE_ADMIN);
    calibkit::Messages boxes;
    IC_CalibrateData* chosen = MakeCalibration("批处理方法");
    IC_Chromatogram* u1 = calibkit::Chrom("u1", 0, {{4.0, 7, 1}});
    IC_Chromatogram* u2 = calibkit::Chrom("u2", 0, {{4.0, 9, 1}});
    // Both rows are written before the trigger is created; afterwards any update of u2's row
    // fails.
    for (IC_Chromatogram* c : {u1, u2})
        ASSERT_TRUE(ZrDBTool::GetInstance().AddChrom(c) && ZrDBTool::GetInstance().UpdateStopInfo(c));
    ASSERT_TRUE(db.Exec(RefuseUpdatesOf("refuse_u2", u2)));

    std::vector<IC_Chromatogram*> list{u1, u2};
    Frame frame;
    IC_Calibrate_BatchWnd wnd(list, nullptr);
    wnd.EnsureInitDialog();
    wnd.GetCombo()->setCurrentIndex(wnd.GetCombo()->findText(QStringLiteral("批处理方法")));
    wnd.OnSelChanged();
    QTest::mouseClick(static_cast<QPushButton*>(wnd.findChild<QWidget*>("1001")), Qt::LeftButton);

    // The refused chromatograms are named first and the closing message still follows, so one
    // failure does not end the batch: u1 is stored and recorded as usual.
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"以下谱图定量结果保存失败：\nu2", "计算完毕"}));
    EXPECT_EQ(Contents(), (std::vector<std::string>{"定量计算：方法‘批处理方法’ 谱图‘u1’"}));
    const std::string stored = "select CalibrateGuid from tb_chromatogram where Guid = ";
    EXPECT_EQ(db.Value(stored + "'" + u1->m_guid + "'"), chosen->m_guid);
    EXPECT_NE(db.Value(stored + "'" + u2->m_guid + "'"), chosen->m_guid);
    // After the refusal the object in memory must agree with its row, and not keep the calibration
    // that could not be stored.
    EXPECT_EQ(u2->GetCalibrateGuid(), db.Value(stored + "'" + u2->m_guid + "'"));
}

// The suitability page's "添加谱图" and "删除谱图" where the chromatogram's
// row refuses the test's GUID: told, the chromatogram stays where its row
// says, nothing is recorded.
TEST_F(CalibDbTest, SuitabilityPageTellsARefusedChromatogramAndKeepsItWhereItsRowSays)
{
    LogInAs(ROLE_ADMIN);
    ZrSSTManager::GetInstance();
    calibkit::Messages boxes;
    IC_CalibrateData* cal = MakeCalibration("SST方法");
    std::vector<IC_Chromatogram*> chroms{
        calibkit::Chrom("S1", 0, {{4.0, 101, 10}}),
        calibkit::Chrom("S2", 0, {{4.0, 103, 11}}),
        calibkit::Chrom("S3", 0, {{4.0, 105, 12}}),
    };
    calibkit::CurrentSeq(chroms);
    for (IC_Chromatogram* c : chroms) {
        ASSERT_TRUE(ZrDBTool::GetInstance().AddChrom(c) && ZrDBTool::GetInstance().UpdateStopInfo(c));
        ASSERT_TRUE(c->SetCalibrateGuid(cal->m_guid));
    }
    cal->CalcUnstd(chroms, false);
    // Only S1 and S2 belong to the test. S3 stays outside so that it can be added through the
    // dialog, and S2 serves for the refused removal.
    ZrSST* sst = MakeSST("拒存SST", {chroms[0], chroms[1]}, cal);

    QWidget host;
    ZrProcessSSTWnd page(chroms[0], &host);
    page.CreateWnd(&host);
    CXTPToolBar& bar = page.GetChromPane().GetToolBar();
    const std::string sstOf = "select sstGuid from tb_chromatogram where Guid = ";

    ASSERT_TRUE(db.Exec(RefuseUpdatesOf("refuse_s3", chroms[2])));
    OnNextDialog<IC_ChromChooseDlg>([&](IC_ChromChooseDlg& dlg) {
        CEditReport& grid = dlg.GetPane().m_report;
        // The chromatograms sit below their sequence, so the tree is expanded to have them among
        // the grid's rows. Rows with another kind of record give a null pointer in the cast and
        // are skipped.
        grid.expandAll();
        for (int r = 0; r < grid.GetRows()->GetCount(); ++r) {
            auto* rec = dynamic_cast<ZrAllChromRecord2*>(grid.GetRows()->GetAt(r)->GetRecord());
            if (rec != nullptr && rec->m_pChrom == chroms[2])
                grid.ToggleCheck(grid.GetRows()->GetAt(r), grid.GetColumns()->Find(0), true);
        }
        QTest::mouseClick(dlg.findChild<QPushButton*>("1"), Qt::LeftButton);
    });
    bar.FindButton(ZrSSTChromSelReportController::ID_ADD)->Execute();
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"以下谱图SST保存失败：\nS3"}));
    // Checked on both sides again: the test has not taken S3 into its map, and S3 holds what its
    // row holds, not the test's GUID.
    EXPECT_EQ(sst->GetChromCalibrate().count(chroms[2]->m_guid), 0u);
    EXPECT_EQ(chroms[2]->GetSSTGuid(), db.Value(sstOf + "'" + chroms[2]->m_guid + "'"));
    EXPECT_NE(chroms[2]->GetSSTGuid(), sst->m_guid);

    // Cleared so that the next comparison sees only the message of the removal.
    boxes.texts.clear();
    ASSERT_TRUE(db.Exec(RefuseUpdatesOf("refuse_s2", chroms[1])));
    CEditReport& grid = *page.GetChromController()->GetEditReport();
    // The row of S2 is found by the caption in column 1, so the test does not depend on how the
    // page sorts. The focused row is the one the delete button acts on.
    for (int r = 0; r < grid.GetRows()->GetCount(); ++r)
        if (grid.GetRows()->GetAt(r)->GetRecord()->GetItem(1)->GetCaption(nullptr) == QStringLiteral("S2"))
            grid.SetFocusedRow(grid.GetRows()->GetAt(r));
    bar.FindButton(ZrSSTChromSelReportController::ID_DELETE)->Execute();
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"SST保存失败"}));
    // A refused removal leaves everything as it was: the map entry, the chromatogram's GUID and
    // the stored one still name this test.
    EXPECT_EQ(sst->GetChromCalibrate().count(chroms[1]->m_guid), 1u);
    EXPECT_EQ(chroms[1]->GetSSTGuid(), sst->m_guid);
    EXPECT_EQ(db.Value(sstOf + "'" + chroms[1]->m_guid + "'"), sst->m_guid);
    for (const std::string& record : Contents()) {
        EXPECT_EQ(record.find("添加谱图‘S3’"), std::string::npos) << record;
        EXPECT_EQ(record.find("删除谱图‘S2’"), std::string::npos) << record;
    }
    ZrSSTManager::GetInstance()->DelSST(sst);
}

TEST(ZrProcessSSTWnd, RelativeStandardDeviationOfAZeroMeanIsADash)
{
    struct Case {
        double sd, mean;
        const char* text;
    };
    // The RSD is sd / mean * 100: 1 and 50 give 2.00, 0 and 5 give 0.00. With a mean of 0 the
    // quotient is undefined, so a dash is expected whatever the deviation, 0 included.
    const Case cases[] = {{1, 50, "2.00"}, {0, 5, "0.00"}, {1, 0, "—"}, {0, 0, "—"}};
    for (const Case& c : cases)
        EXPECT_EQ(ZrProcessSSTWnd::RsdText(c.sd, c.mean, "%.2lf"), QString::fromUtf8(c.text)) << c.sd << " " << c.mean;
}

namespace {

// Searches only the direct children for the button "1", so that the same ID in a dialog nested
// inside dlg is not clicked by mistake.
void TypeAndOk(QWidget& dlg, QLineEdit* edit, const QString& text)
{
    edit->setText(text);
    QTest::mouseClick(dlg.findChild<QPushButton*>("1", Qt::FindDirectChildrenOnly), Qt::LeftButton);
}

// Only registers the script; the reason is typed when the dialog opens, after this function has
// returned. The text is therefore captured by value. Call it before the action that asks for the
// reason.
void GiveReason(const QString& reason)
{
    OnNextDialog<ZrModifyReasonDlg>([reason](ZrModifyReasonDlg& dlg) { TypeAndOk(dlg, dlg.GetEdit(), reason); });
}

// Returns the first row whose caption in column 0 equals the name, or nullptr if there is none.
// Tests use the null result to show that a method has left the grid.
CXTPReportRow* RowNamed(CEditReport& grid, const QString& name)
{
    for (int i = 0; i < grid.GetRows()->GetCount(); ++i)
        if (grid.GetRows()->GetAt(i)->GetRecord()->GetItem(0)->GetCaption(nullptr) == name)
            return grid.GetRows()->GetAt(i);
    return nullptr;
}

}  // namespace

TEST_F(CalibDbTest, MethodsAreRenamedAndDeletedWithRightReasonAndRecord)
{
    LogInAs(ROLE_ADMIN);
    calibkit::Messages boxes;
    IC_CalibrateData* first = MakeCalibration("甲方法");
    MakeCalibration("乙方法");
    IC_CalibrateChromDlg dlg;
    dlg.EnsureInitDialog();
    ZrCalibrateController* methods = dlg.GetController();
    CEditReport& grid = *methods->GetEditReport();
    EXPECT_TRUE(dlg.GetPane().GetToolBar().FindButton(ZrCalibrateController::ID_DELETE)->GetEnabled());

    grid.SetFocusedRow(RowNamed(grid, "甲方法"));
    // The first name belongs to the other method, so it is refused and the dialog stays open. The
    // reason is scripted just before the second OK, because that click is what brings up the
    // reason dialog.
    OnNextDialog<ZrSetNameDlg>([](ZrSetNameDlg& names) {
        TypeAndOk(names, names.GetEdit(), "乙方法");
        EXPECT_TRUE(names.isVisible());
        GiveReason("统一命名");
        TypeAndOk(names, names.GetEdit(), "丙方法");
    });
    methods->OnRename();
    EXPECT_EQ(first->m_name, "丙方法");
    EXPECT_NE(RowNamed(grid, "丙方法"), nullptr);

    // Looked up again under the new name, since the rename has changed the grid.
    grid.SetFocusedRow(RowNamed(grid, "丙方法"));
    GiveReason("作废");
    // Asks for confirmation, then for the reason. From here on the test does not touch first, and
    // searches the remaining methods by name instead.
    methods->OnDelete();
    EXPECT_EQ(RowNamed(grid, "丙方法"), nullptr);
    std::vector<IC_CalibrateData*> left;
    IC_CalibrateDataMgr::GetInstance()->GetChromDatas(left);
    EXPECT_TRUE(std::none_of(left.begin(), left.end(), [](IC_CalibrateData* d) { return d->m_name == "丙方法"; }));
    EXPECT_EQ(Contents(), (std::vector<std::string>{"重命名校准方法：‘甲方法’改为‘丙方法’", "删除校准方法‘丙方法’"}));
    EXPECT_EQ(db.Value("select Reason from tb_useroperate where Content like '删除校准方法%'"), "作废");
    // The duplicate name caused the first message and the delete confirmation the second; the
    // accepted rename shows none.
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"名称已存在", "确定要删除吗"}));
}

TEST_F(CalibDbTest, MethodCommandsNeedTheirRights)
{
    LogInAs(ROLE_VISITOR);
    calibkit::Messages boxes;
    IC_CalibrateData* data = MakeCalibration("受保护方法");
    IC_CalibrateChromDlg dlg;
    dlg.EnsureInitDialog();
    for (int id : {ZrCalibrateController::ID_DELETE, ZrCalibrateController::ID_RENAME})
        EXPECT_FALSE(dlg.GetPane().GetToolBar().FindButton(id)->GetEnabled()) << id;
    CEditReport& grid = *dlg.GetController()->GetEditReport();
    grid.SetFocusedRow(RowNamed(grid, "受保护方法"));
    // Called directly, past the disabled button. No message is expected at all, so the right is
    // checked before the user is asked to confirm.
    dlg.GetController()->OnDelete();
    EXPECT_EQ(IC_CalibrateDataMgr::GetInstance()->GetCalibrateData(data->m_guid), data);
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_TRUE(Contents().empty());
}

// Maximized and restored, the method chooser's grid takes what the window
// gains or gives back, and the hint and 确定 stay under it, inside the window.
TEST_F(CalibDbTest, MethodChooserGridFollowsTheWindowWhenItIsMaximizedAndRestored)
{
    LogInAs(ROLE_ADMIN);
    // Forty methods give the grid plenty of rows to show while the window changes size.
    for (int i = 0; i < 40; ++i)
        IC_CalibrateDataMgr::GetInstance()->CreateCalibrateData()->m_name = "方法" + std::to_string(i);
    bool scripted = false;
    OnNextDialog<IC_CalibrateChromDlg>([&](IC_CalibrateChromDlg& dlg) {
        auto* hint = dlg.findChild<QLabel*>("0", Qt::FindDirectChildrenOnly);
        ASSERT_NE(hint, nullptr);
        ExpectGridFollowsTheWindow(dlg, dlg.GetPane(), {hint, dlg.GetDlgItem(1)});
        // Set only after the checks have run. An ASSERT that fails in the script leaves just the
        // lambda, so the flag tells the test whether the script got this far.
        scripted = true;
        // Closes the modal dialog from inside its own loop; without it DoModal would not return.
        // Rejecting is what yields the IDCANCEL expected below.
        static_cast<QDialog&>(dlg).reject();
    });
    IC_CalibrateChromDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(scripted);
}
