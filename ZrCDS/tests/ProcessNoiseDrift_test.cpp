// Widget test: one QApplication.
// The noise-and-drift page over a stored chromatogram: picked ranges and
// the noise method are stored with a reason and an audit record, show the
// chromatogram model's own noise and drift, and come back after a restart.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "support/ChromTestKit.h"
#include "support/LogInAs.h"
#include "support/ReasonAnswer.h"
#include "ZrCDS/ProcessView/ZrNoiseDriftMessages.h"
#include "ZrCDS/ProcessView/ZrProcessNoiseDriftWnd.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/ZrNoiseDriftData.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrTool/platform/ZrQueueWindow.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Report/CEditReport.h"

namespace {

// The tests drive the noise-and-drift page through its own widgets and check each result against
// the model, the database and the audit table. Signal() gives a synthetic trace that Stored()
// integrates and saves; the page works on that object, while Frame stands in for the main window
// and collects the messages the page sends. Range picking is split in two: a button only sends a
// request, and the test then hands the range to ReflushNoiseDrift itself. Reopen() loads a second
// object from the database, so what the page stored can be told from what it merely kept in
// memory.
constexpr int kHz = 5;  // 300 points a minute

// Noise of +-0.02 on a rising baseline, and two peaks.
std::vector<double> Signal()
{
    return chromkit::Sample(kHz, 6, [](double t) {
        // Turns minutes back into the sample index, 300 to the minute. Rounding matters:
        // truncating a product such as 28.9999 would give the wrong parity and break the strict
        // alternation of the noise.
        const int i = int(std::lround(t * kHz * 60));
        return 1.0 + (i % 2 ? 0.02 : -0.02) + 0.05 * t + chromkit::Gauss(t, 8, 3.0, 0.05) +
               chromkit::Gauss(t, 4, 4.5, 0.05);
    });
}

QString Text(QWidget& page, int id)
{
    // The object name of a control is its numeric id. The lookup is not checked for null, so id
    // must belong to a line edit of the page.
    return page.findChild<QLineEdit*>(QString::number(id))->text();
}

QString Six(double v)
{
    return QString::asprintf("%.6lf", v);
}

// The workstation frame: records what the page sends.
class Frame {
public:
    Frame() { ZrProjectMgr::GetInstance().SetMainWnd(m_wnd.GetHwnd()); }
    // Runs before m_wnd is destroyed, so the project manager is not left with the handle of a dead
    // window.
    ~Frame() { ZrProjectMgr::GetInstance().SetMainWnd(nullptr); }
    std::vector<UINT> Messages()
    {
        UINT m = 0;
        WPARAM w = 0;
        LPARAM l = 0;
        std::vector<UINT> out;
        // Drains the queue, so a later call reports only what was sent since this one.
        while (m_wnd.WaitMessage(m, w, l, 0))
            out.push_back(m);
        return out;
    }

private:
    ZrQueueWindow m_wnd;
};

class ProcessNoiseDrift : public chromkit::StoreTest {
protected:
    void SetUp() override
    {
        chromkit::StoreTest::SetUp();
        // Answers each message box with IDOK so that no test blocks on one, and keeps its text.
        // The hook captures this fixture, which is why TearDown puts the previous one back.
        previous = ZrSetMessageBoxHook([this](const QString& text, const QString&, UINT) {
            boxes.push_back(text.toStdString());
            return IDOK;
        });
    }
    void TearDown() override { ZrSetMessageBoxHook(previous); }

    // The caller owns the returned chromatogram. Its row is added first, and the integration runs
    // before SaveIntegral so that there are peaks to store.
    IC_Chromatogram* Stored()
    {
        IC_Chromatogram* c = chromkit::MakeChrom(Signal(), kHz);
        c->SetIds("P", "S", "T");
        EXPECT_TRUE(ZrDBTool::GetInstance().AddChrom(c));
        EXPECT_TRUE(ZrDBTool::GetInstance().UpdateStopInfo(c));
        c->PeakIntegral(false, false);
        EXPECT_TRUE(c->SaveIntegral());
        return c;
    }
    // Gives null when nothing could be loaded, so callers check the result before using it.
    std::unique_ptr<IC_Chromatogram> Reopen(const std::string& guid)
    {
        std::unique_ptr<IC_Chromatogram> c = chromkit::LoadStored(guid);
        if (c) {
            EXPECT_TRUE(c->InitData());
        }
        return c;
    }
    // Audit rows of processing changes: content, old, new, reason.
    std::vector<std::vector<std::string>> Records()
    {
        // Ordering by ID lets the tests index the records in the order the changes were made.
        return db.Rows("select Content, OldValue, NewValue, Reason from tb_useroperate where Content like "
                       "'谱图处理%' order by ID");
    }
    std::string StoredNoise(const std::string& guid)
    {
        // Both ranges and the method are joined into one string, so a single comparison notices a
        // change to any of them.
        return db.Value("select concat(NoiseStartIndex, ',', NoiseEndIndex, ',', NoiseName, ',', DriftStartIndex, "
                        "',', DriftEndIndex) from tb_noisedrift where ChromGuid = '" + guid + "'");
    }

    std::vector<std::string> boxes;
    ZrMessageBoxHook previous;
};

}  // namespace

TEST_F(ProcessNoiseDrift, PickedRangesShowTheModelsValuesAndSurviveARestart)
{
    LogInAs(ROLE_ADMIN);
    std::unique_ptr<IC_Chromatogram> c(Stored());
    Frame frame;
    ReasonAnswer reasons(QStringLiteral("baseline re-read"));
    // Declared after c and so destroyed before it; the page is given only a raw pointer to the
    // chromatogram.
    ZrProcessNoiseDriftWnd page(c.get(), nullptr);
    page.CreateWnd(nullptr);
    // Never measured: empty fields, P-P chosen.
    for (int id : {1113, 1002, 1003, 1004, 1005, 1006, 1007, 1008})
        EXPECT_EQ(Text(page, id), "") << id;
    EXPECT_TRUE(page.findChild<QCheckBox*>("1045")->isChecked());

    page.findChild<QPushButton*>("1086")->click();
    page.findChild<QPushButton*>("1001")->click();
    EXPECT_EQ(frame.Messages(), (std::vector<UINT>{WM_PICK_NOISE_RANGE, WM_PICK_DRIFT_RANGE}));

    // What the frame hands on for WM_NOISE_RANGE_PICKED and WM_DRIFT_RANGE_PICKED.
    page.ReflushNoiseDrift(30, 600, true);
    // The last argument selects drift. The ends arrive as 750 and 0 and are expected back in
    // ascending order, as 0 to 750.
    page.ReflushNoiseDrift(750, 0, false);  // picked right to left
    EXPECT_EQ(reasons.asked, 2);

    // The model's own computation over the same display points.
    std::vector<ZrPoint> points;
    c->GetPoints(points);
    ZrNoiseDriftData own;
    own.UpdateNoiseStartEnd(30, 600);
    own.UpdateDriftStartEnd(0, 750);
    // 300 is kHz * 60, the points per minute. Both ranges end by 2.5 minutes, ahead of the first
    // peak at 3.0.
    ASSERT_TRUE(own.DoNoise(points, 300));
    ASSERT_TRUE(own.DoDrift(points, 300));
    // A noise or drift of zero would make the comparisons below prove little.
    ASSERT_GT(own.NoiseP2P, 0);
    ASSERT_GT(own.Drift, 0);
    // Indices are shown as minutes: 30 / 300 = 0.1, 600 / 300 = 2.0 and 750 / 300 = 2.5.
    EXPECT_EQ(Text(page, 1113), Six(30 / 300.0));
    EXPECT_EQ(Text(page, 1002), Six(2.0));
    EXPECT_EQ(Text(page, 1003), "");  // point 0 is 0 minutes
    EXPECT_EQ(Text(page, 1004), Six(2.5));
    EXPECT_EQ(Text(page, 1006), Six(own.NoiseP2P));
    EXPECT_EQ(Text(page, 1005), Six(own.NoiseAstm));
    EXPECT_EQ(Text(page, 1007), Six(own.NoiseSigma6));
    EXPECT_EQ(Text(page, 1008), Six(own.Drift));

    // Another method: stored, only its box checked, the values unchanged.
    page.findChild<QCheckBox*>("1046")->click();
    EXPECT_EQ(reasons.asked, 3);
    EXPECT_TRUE(page.findChild<QCheckBox*>("1046")->isChecked());
    EXPECT_FALSE(page.findChild<QCheckBox*>("1045")->isChecked());
    EXPECT_FALSE(page.findChild<QCheckBox*>("1044")->isChecked());
    EXPECT_EQ(Text(page, 1006), Six(own.NoiseP2P));
    // GetNoise() follows the chosen method, so after box 1046 it gives the six-sigma value
    // although the P-P field still shows its own.
    EXPECT_DOUBLE_EQ(c->GetNoise(), own.NoiseSigma6);

    // The signal-to-noise table divides each height by the chosen noise.
    page.findChild<QCheckBox*>("1109")->click();
    EXPECT_TRUE(page.IsNSShown());
    CEditReport* grid = page.GetReportController()->GetEditReport();
    std::vector<ZrPeak*> peaks;
    c->GetAllPeaks(peaks);
    ASSERT_FALSE(peaks.empty());
    ASSERT_EQ(grid->GetRecords()->GetCount(), int(peaks.size()));
    auto* first = static_cast<ZrNSRecord*>(grid->GetRecords()->GetAt(0));
    EXPECT_EQ(first->GetItem(3)->GetCaption(nullptr), Six(first->m_pPeak->Height / c->GetNoise()));
    EXPECT_EQ(first->GetItem(4)->GetCaption(nullptr), "--");  // no calibration

    const auto records = Records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_NE(records[0][0].find("噪声区间"), std::string::npos);
    // The audit text gives the range in minutes, not indices: "0.100000 - 2.000000".
    EXPECT_EQ(records[0][2], (Six(0.1) + " - " + Six(2.0)).toStdString());
    EXPECT_NE(records[1][0].find("漂移区间"), std::string::npos);
    EXPECT_EQ(records[2][1], "pp");
    EXPECT_EQ(records[2][2], "sigma6");
    for (const auto& r : records)
        EXPECT_EQ(r[3], "baseline re-read");

    // A restart: the stored chromatogram on a new page shows the same.
    const QString shown[] = {Text(page, 1113), Text(page, 1002), Text(page, 1004), Text(page, 1005),
                             Text(page, 1006), Text(page, 1007), Text(page, 1008)};
    // Loaded by guid into a separate object, so the second page can show only what reached the
    // database.
    std::unique_ptr<IC_Chromatogram> back = Reopen(c->m_guid);
    ASSERT_TRUE(back);
    ZrProcessNoiseDriftWnd again(back.get(), nullptr);
    again.CreateWnd(nullptr);
    const QString reread[] = {Text(again, 1113), Text(again, 1002), Text(again, 1004), Text(again, 1005),
                              Text(again, 1006), Text(again, 1007), Text(again, 1008)};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(reread[i], shown[i]) << i;
    EXPECT_TRUE(again.findChild<QCheckBox*>("1046")->isChecked());
    EXPECT_FALSE(again.findChild<QCheckBox*>("1045")->isChecked());
    // The reloaded value is allowed a difference of 1e-6, unlike the in-memory comparison before
    // the restart.
    EXPECT_NEAR(back->GetNoise(), own.NoiseSigma6, 1e-6);
    EXPECT_TRUE(boxes.empty());
}

// Without the modify right of chromatogram processing, or with the reason
// dialog cancelled, nothing is stored and the page shows what is stored.
TEST_F(ProcessNoiseDrift, ChangesNeedTheRightAndAReason)
{
    LogInAs(ROLE_ADMIN);
    std::unique_ptr<IC_Chromatogram> c(Stored());
    Frame frame;
    ZrProcessNoiseDriftWnd page(c.get(), nullptr);
    page.CreateWnd(nullptr);
    const std::string before = StoredNoise(c->m_guid);
    {
        // A null string stands for the cancelled dialog. The braces end this answer before the
        // next ReasonAnswer is set up.
        ReasonAnswer cancel{QString()};
        page.ReflushNoiseDrift(30, 600, true);
        page.findChild<QCheckBox*>("1044")->click();
        EXPECT_EQ(cancel.asked, 2);
    }
    EXPECT_EQ(StoredNoise(c->m_guid), before);
    EXPECT_EQ(Text(page, 1006), "");
    // A click toggles a check box by itself, so after the cancel the page has to set the boxes
    // back to the stored method.
    EXPECT_TRUE(page.findChild<QCheckBox*>("1045")->isChecked());
    EXPECT_FALSE(page.findChild<QCheckBox*>("1044")->isChecked());

    // The page stays open while the user changes, so the right has to be checked at each action
    // and not just when the page is created.
    LogInAs(ROLE_VISITOR);
    ReasonAnswer reasons;
    page.findChild<QPushButton*>("1086")->click();
    page.ReflushNoiseDrift(30, 600, true);
    page.ReflushNoiseDrift(30, 600, false);
    page.findChild<QCheckBox*>("1046")->click();
    // The right is checked before the reason is asked for, so a refused user never sees the
    // dialog.
    EXPECT_EQ(reasons.asked, 0);
    EXPECT_TRUE(frame.Messages().empty());
    // One refusal for each action: the pick button, the noise range, the drift range and the
    // method box.
    EXPECT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes.front(), "没有权限进行谱图修改！");
    EXPECT_EQ(StoredNoise(c->m_guid), before);
    EXPECT_EQ(c->GetNoiseDrift().NoiseName, "pp");
    EXPECT_TRUE(page.findChild<QCheckBox*>("1045")->isChecked());
    EXPECT_FALSE(page.findChild<QCheckBox*>("1046")->isChecked());
    // Covers both halves of the test: neither the cancelled changes nor the refused ones leave an
    // audit record.
    EXPECT_TRUE(Records().empty());
}
