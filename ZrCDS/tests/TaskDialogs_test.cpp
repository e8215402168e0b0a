// Widget test: one QApplication.
// The task editing dialogs: the numbered fill series, the fill and row
// dialogs refusing incomplete input, and the change dialogs asking a
// reason only when something changed, storing and recording what did.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/ChromTestKit.h"
#include "support/DialogScript.h"
#include "support/ReasonAnswer.h"
#include "testing/TestDatabase.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ProjectView/ZrChangeTaskDlg.h"
#include "ZrCDS/ProjectView/ZrFillSeries.h"
#include "ZrCDS/ProjectView/ZrFillTextDlg.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrUI/tests/support/ZrUITestHooks.h"

namespace {

// Scripts the task dialogs from inside their modal loops and compares the task, its chromatograms,
// the database rows and the operation records afterwards. A script is registered with OnNextDialog
// before the call that opens the dialog, because that call returns once the script has closed it.
// Plain tests cover the number series and the fill dialogs; a fixture with one finished task
// covers the change dialogs. The last two tests make the database refuse updates through triggers
// and check that memory and rows still agree. Controls are looked up by object name, and a wrong
// name or type gives null.
template <class W>
W* Child(QWidget& dlg, const char* id)
{
    return dlg.findChild<W*>(QString::fromLatin1(id));
}

// The script presses "1" for OK and "2" for Cancel. The name must belong to a push button, as the
// result is used unchecked.
void Click(QWidget& dlg, const char* id)
{
    Child<QPushButton>(dlg, id)->click();
}

// The value is the trailing number plus index times step, padded with zeros to the width it had.
// S009 with index 2 and step 1 gives 9 + 2 = 11, so S011; with step 500 it gives 1009, which
// outgrows three digits and is written in full. Text without digits counts from 0, so ABC gives
// ABC0.
TEST(ZrFillSeries, NumbersTheTrailingDigits)
{
    struct Case {
        const char* text;
        int index;
        int step;
        const char* want;
    };
    const Case cases[] = {
        {"S009", 2, 1, "S011"}, {"S009", 2, 500, "S1009"}, {"A10", 1, 1, "A11"}, {"ABC", 0, 1, "ABC0"},
        {"ABC", 1, 1, "ABC1"},  {"X000", 3, 2, "X006"},    {"7", 2, 3, "13"},    {"S99", 1, 1, "S100"},
    };
    for (const Case& c : cases) {
        ZrFillSeries series;
        series.Parse(QString::fromUtf8(c.text));
        EXPECT_EQ(series.GetAt(c.index, c.step), QString::fromUtf8(c.want)) << c.text << " " << c.index;
    }
    ZrFillSeries kept;
    kept.Parse("S009");
    kept.Parse("");
    EXPECT_EQ(kept.GetAt(0, 1), QString("S009")) << "an empty text changes nothing";
}

TEST(ZrFillDialogs, TextDialogRefusesIncompleteInput)
{
    ZrFillText result;
    // The odd starting value proves that the 3 read later was written by the dialog and not left
    // over.
    result.rows = -7;
    OnNextDialog<ZrFillTextDlg>([](ZrFillTextDlg& dlg) {
        EXPECT_EQ(Child<QLineEdit>(dlg, "1006")->text(), QString("S009"));
        EXPECT_TRUE(Child<QCheckBox>(dlg, "5008")->isVisible());
        // Rows and text are valid here, so the empty step field is the one reason for the first OK
        // to be refused.
        Child<QLineEdit>(dlg, "1005")->setText("3");
        Child<QCheckBox>(dlg, "5008")->setChecked(true);
        Child<QLineEdit>(dlg, "1007")->clear();
        Click(dlg, "1");
        EXPECT_TRUE(dlg.isVisible()) << "a step asked for and left empty";
        Child<QCheckBox>(dlg, "5008")->setChecked(false);
        Click(dlg, "1");
        EXPECT_FALSE(dlg.isVisible()) << "without the step box the step is not checked";
    });
    ASSERT_TRUE(ZrFillTextDlg::GetFillText(result, "S009", true));
    EXPECT_EQ(result.text, QString("S009"));
    EXPECT_EQ(result.rows, 3);
    EXPECT_FALSE(result.bStep);

    OnNextDialog<ZrFillTextDlg>([](ZrFillTextDlg& dlg) {
        EXPECT_FALSE(Child<QCheckBox>(dlg, "5008")->isVisible()) << "no steps offered";
        Child<QLineEdit>(dlg, "1006")->clear();
        Child<QLineEdit>(dlg, "1005")->setText("2");
        Click(dlg, "1");
        EXPECT_TRUE(dlg.isVisible()) << "an empty text";
        static_cast<QDialog&>(dlg).reject();
    });
    // A fresh result shows that a cancelled dialog writes no rows: the count stays at its initial
    // 0.
    ZrFillText untouched;
    EXPECT_FALSE(ZrFillTextDlg::GetFillText(untouched, "%s", false));
    EXPECT_EQ(untouched.rows, 0);
}

TEST(ZrFillDialogs, NumberDialogKeepsTheCallersRangeAndRowsDialogAcceptsZero)
{
    int rows = 0, step = 1;
    QString text = "58";
    OnNextDialog<ZrFillNumberDlg>([](ZrFillNumberDlg& dlg) {
        EXPECT_TRUE(Child<QLineEdit>(dlg, "1007")->isVisible());
        Child<QLineEdit>(dlg, "1005")->clear();
        Click(dlg, "1");
        EXPECT_TRUE(dlg.isVisible()) << "no rows";
        Child<QLineEdit>(dlg, "1005")->setText("5");
        // The range passed below is 1 to 60, so 75 is too high. OK still closes the dialog and
        // delivers the 5 rows, but the number stays at the caller's 58.
        Child<QLineEdit>(dlg, "1008")->setText("75");
        Click(dlg, "1");
    });
    ASSERT_TRUE(ZrFillNumberDlg::GetFillNumber(rows, text, step, 0, true, 1, 60, true));
    EXPECT_EQ(rows, 5);
    EXPECT_EQ(text.toInt(), 58) << "a value above the range is refused";

    OnNextDialog<ZrSetRowsDlg>([](ZrSetRowsDlg& dlg) {
        Child<QLineEdit>(dlg, "1005")->setText("0");
        Click(dlg, "1");
    });
    EXPECT_EQ(ZrSetRowsDlg::GetRows(), 0);
    OnNextDialog<ZrSetRowsDlg>([](ZrSetRowsDlg& dlg) {
        Child<QLineEdit>(dlg, "1005")->setText("12");
        Click(dlg, "1");
    });
    EXPECT_EQ(ZrSetRowsDlg::GetRows(), 12);
    OnNextDialog<ZrSetRowsDlg>([](ZrSetRowsDlg& dlg) {
        Child<QLineEdit>(dlg, "1005")->setText("12");
        Click(dlg, "2");
    });
    // Cancel returns 0 although 12 was typed. A typed 0 returns the same, so a caller cannot tell
    // the two apart and has to treat 0 as nothing to do.
    EXPECT_EQ(ZrSetRowsDlg::GetRows(), 0) << "cancel";
}

// Provides a project, a sequence and one finished task, stored in the test database, for the
// dialogs that change a task after its run. The helpers read back rows and records, so a test can
// compare the objects in memory with what was really written.
class TaskChangeDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.Ok()) << db.Error();
        // Made through the project manager: lists keep to the projects it shows.
        ZrProjectMgr::GetInstance().Reload();
        project = new ZrProject();
        project->m_name = "p";
        ASSERT_TRUE(ZrProjectMgr::GetInstance().AddProject(project));
        seq = new IC_Seq(project);
        seq->m_name = "s";
        ASSERT_EQ(project->AddSeq(seq), seq);
        task = new IC_Task(seq);
        task->m_name = "样品1";
        task->SampleID = "S1";
        task->ChromName = "%s";
        ASSERT_TRUE(seq->AddTask(task));
        // The state is set on the object after AddTask, so the dialogs meet a task whose run is
        // over without a run being made.
        task->State = TASK_FINISH;
    }
    std::string Stored(const char* column)
    {
        return db.Value(std::string("select ") + column + " from tb_Task where Guid = '" + task->m_guid + "'");
    }
    // A finished, stored chromatogram of the task's injection.
    IC_Chromatogram* Chrom(IC_Task* of, int injection)
    {
        // The injection number must be set before the chromatogram is created, because it goes
        // into the name: with two loops, injection 2 ends in "_2".
        of->CurIndex = injection;
        IC_Chromatogram* chrom = IC_ChromatogramMgr::GetInstance()->CreateChromatogram(of);
        // EXPECT and not ASSERT, since googletest's ASSERT macros return without a value and this
        // function has to return the chromatogram.
        EXPECT_TRUE(ZrDBTool::GetInstance().UpdateStopInfo(chrom));
        return chrom;
    }
    std::string StoredChrom(IC_Chromatogram* chrom, const char* column)
    {
        return db.Value(std::string("select ") + column + " from tb_chromatogram where Guid = '" + chrom->m_guid +
                        "'");
    }
    // The stored row read back passes its check code.
    static void ExpectIntact(IC_Chromatogram* chrom)
    {
        // A separate object is loaded from the row, so the check code is tested against the stored
        // fields and not those in memory.
        std::unique_ptr<IC_Chromatogram> loaded = chromkit::LoadStored(chrom->m_guid);
        ASSERT_NE(loaded, nullptr);
        EXPECT_FALSE(loaded->IsFalsified()) << chrom->m_name;
        EXPECT_EQ(loaded->m_name, chrom->m_name);
    }
    std::vector<std::string> Records()
    {
        std::vector<std::string> out;
        for (const auto& row : db.Rows("select Content, Reason from tb_useroperate order by ID"))
            out.push_back(row[0] + " | " + row[1]);
        return out;
    }

    enum Kind { NAME, TYPE, RATIO };
    // The change dialog of the kind over the task, given a change and
    // confirmed; one that stays open is then cancelled (stayedOpen).
    static int Change(Kind kind, IC_Task* t, bool& stayedOpen)
    {
        stayedOpen = false;
        // If OK leaves the dialog visible, Cancel must follow, or DoModal would not return. The
        // caller then gets IDCANCEL together with stayedOpen set; a dialog that closed on OK gives
        // IDOK and false.
        auto finish = [&stayedOpen](QWidget& d) {
            Click(d, "1");
            stayedOpen = d.isVisible();
            if (stayedOpen)
                Click(d, "2");
        };
        // Name and ratio each change two fields, which lets a test refuse the second and see what
        // became of the first.
        if (kind == NAME) {
            ZrChangeTaskNameDlg dlg(t);
            OnNextDialog<ZrChangeTaskNameDlg>([&](ZrChangeTaskNameDlg& d) {
                Child<QLineEdit>(d, "5001")->setText("S-9");
                Child<QLineEdit>(d, "5002")->setText("改名");
                finish(d);
            });
            return dlg.DoModal();
        }
        if (kind == TYPE) {
            ZrChangeSampleTypeDlg dlg(t);
            OnNextDialog<ZrChangeSampleTypeDlg>([&](ZrChangeSampleTypeDlg& d) {
                Child<QComboBox>(d, "5009")->setCurrentIndex(2);
                finish(d);
            });
            return dlg.DoModal();
        }
        ZrChangeTaskMassicDlg dlg(t);
        OnNextDialog<ZrChangeTaskMassicDlg>([&](ZrChangeTaskMassicDlg& d) {
            Child<QLineEdit>(d, "1000")->setText("2.5");
            Child<QLineEdit>(d, "1002")->setText("20");
            finish(d);
        });
        return dlg.DoModal();
    }

    TestDatabase db;
    ZrProject* project = nullptr;   // held by the project manager
    IC_Seq* seq = nullptr;
    IC_Task* task = nullptr;
};

TEST_F(TaskChangeDialogs, NameDialogAsksOnlyForARealChange)
{
    ReasonAnswer reasons("typo");
    {
        ZrChangeTaskNameDlg dlg(task);
        OnNextDialog<ZrChangeTaskNameDlg>([](ZrChangeTaskNameDlg& d) { Click(d, "1"); });
        EXPECT_EQ(dlg.DoModal(), IDOK);
    }
    {
        ZrChangeTaskNameDlg dlg(task);
        OnNextDialog<ZrChangeTaskNameDlg>([](ZrChangeTaskNameDlg& d) {
            // The name is changed and put back before OK. Asking nothing then means the dialog
            // compares final values and does not go by the field having been edited.
            Child<QLineEdit>(d, "5002")->setText("other");
            Child<QLineEdit>(d, "5002")->setText("样品1");
            Click(d, "1");
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
    }
    EXPECT_EQ(reasons.asked, 0);
    EXPECT_TRUE(Records().empty());

    ZrChangeTaskNameDlg dlg(task);
    MenuAnswer vial(1);
    OnNextDialog<ZrChangeTaskNameDlg>([](ZrChangeTaskNameDlg& d) {
        Child<QLineEdit>(d, "5001")->setText("S-2");
        Child<QLineEdit>(d, "5002")->setText("it's 谱");
        Child<QLineEdit>(d, "5003")->setText("x_");
        // The button opens a menu, answered here by the MenuAnswer above. The chosen entry adds
        // its placeholder to the text already there, turning "x_" into "x_%#".
        Child<QToolButton>(d, "5004")->click();
        EXPECT_EQ(Child<QLineEdit>(d, "5003")->text(), QString("x_%#"));
        Click(d, "1");
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(vial.entries.size(), 13u);
    // Three fields changed, yet one reason is asked and one record written. The quote in the name
    // also has to pass through the SQL unharmed.
    EXPECT_EQ(reasons.asked, 1);
    EXPECT_EQ(Stored("SampleID"), "S-2");
    EXPECT_EQ(Stored("Name"), "it's 谱");
    EXPECT_EQ(Stored("ChromName"), "x_%#");
    EXPECT_EQ(Records(), (std::vector<std::string>{"序列任务修改名称‘it's 谱’ | typo"}));
}

TEST_F(TaskChangeDialogs, ARefusedReasonKeepsTheDialogOpenAndTheTaskAsItWas)
{
    ReasonAnswer reasons("");
    ZrChangeTaskMassicDlg dlg(task);
    OnNextDialog<ZrChangeTaskMassicDlg>([&reasons](ZrChangeTaskMassicDlg& d) {
        EXPECT_EQ(Child<QLineEdit>(d, "1000")->text(), QString("1.0000"));
        Child<QLineEdit>(d, "1000")->setText("2.5");
        Click(d, "1");
        EXPECT_TRUE(PumpUntil([&] { return reasons.asked == 1; }));
        EXPECT_TRUE(d.isVisible());
        EXPECT_DOUBLE_EQ(d.findChild<QLineEdit*>("1000")->text().toDouble(), 2.5);
        // The same object gives a reason from now on. The second OK works on the 2.5 still in the
        // field, so the refusal cost the user no input.
        reasons.Answer("weighed again");
        Click(d, "1");
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(reasons.asked, 2);
    EXPECT_DOUBLE_EQ(task->Massic, 2.5);
    EXPECT_EQ(Stored("Massic"), "2.5");
    EXPECT_EQ(Records(), (std::vector<std::string>{"序列任务修改配比‘样品1’ | weighed again"}));
}

TEST_F(TaskChangeDialogs, SampleTypeBackToTheSameAsksNothing)
{
    ReasonAnswer reasons;
    {
        ZrChangeSampleTypeDlg dlg(task);
        OnNextDialog<ZrChangeSampleTypeDlg>([](ZrChangeSampleTypeDlg& d) {
            QComboBox* type = Child<QComboBox>(d, "5009");
            EXPECT_EQ(type->count(), 4);
            EXPECT_EQ(type->currentIndex(), 0);
            // The selection goes to 2 and back to 0, which must count as no change, like the
            // retyped name in the test above.
            type->setCurrentIndex(2);
            type->setCurrentIndex(0);
            Click(d, "1");
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
    }
    EXPECT_EQ(reasons.asked, 0);
    ZrChangeSampleTypeDlg dlg(task);
    OnNextDialog<ZrChangeSampleTypeDlg>([](ZrChangeSampleTypeDlg& d) {
        Child<QComboBox>(d, "5009")->setCurrentIndex(1);
        Click(d, "1");
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(reasons.asked, 1);
    EXPECT_EQ(task->SampleType, 1);
    EXPECT_EQ(Stored("SampleType"), "1");
    EXPECT_EQ(Records(), (std::vector<std::string>{"序列任务修改样品类型‘样品1’ | why"}));
}

TEST_F(TaskChangeDialogs, RenamingTheTaskRenamesItsStoredChromatograms)
{
    task->LoopCount = 2;
    // The pattern puts the sample ID for %i and the task name for %s, and the injection number is
    // added: S1, 样品1 and injection 1 give "S1-样品1_1".
    task->ChromName = "%i-%s";
    IC_Chromatogram* first = Chrom(task, 1);
    IC_Chromatogram* second = Chrom(task, 2);
    EXPECT_EQ(first->m_name, "S1-样品1_1");
    // Another task of the sequence already holds the first new name.
    auto* other = new IC_Task(seq);
    other->m_name = "other";
    // This pattern has no placeholder and yields exactly the name the first chromatogram will want
    // after the rename, S-2 and new with "_1". That name is taken, so the first one must become
    // "S-2-new_1(2)", while the second gets "S-2-new_2" unhindered.
    other->ChromName = "S-2-new_1";
    ASSERT_TRUE(seq->AddTask(other));
    IC_Chromatogram* taken = Chrom(other, 1);
    ASSERT_EQ(taken->m_name, "S-2-new_1");

    ReasonAnswer reasons("relabelled");
    ZrChangeTaskNameDlg dlg(task);
    OnNextDialog<ZrChangeTaskNameDlg>([](ZrChangeTaskNameDlg& d) {
        Child<QLineEdit>(d, "5001")->setText("S-2");
        Child<QLineEdit>(d, "5002")->setText("new");
        Click(d, "1");
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // The names expected after the rename. The last row belongs to the other task and must keep
    // its own name, its empty sample ID and its sample name.
    struct Row {
        IC_Chromatogram* chrom;
        const char* name;
        const char* sampleID;
        const char* sampleName;
    };
    const Row rows[] = {
        {first, "S-2-new_1(2)", "S-2", "new"},
        {second, "S-2-new_2", "S-2", "new"},
        {taken, "S-2-new_1", "", "other"},
    };
    auto expectRows = [&] {
        for (const Row& r : rows) {
            SCOPED_TRACE(r.name);
            EXPECT_EQ(r.chrom->m_name, r.name);
            EXPECT_EQ(StoredChrom(r.chrom, "Name"), r.name);
            EXPECT_EQ(StoredChrom(r.chrom, "SampleID"), r.sampleID);
            EXPECT_EQ(StoredChrom(r.chrom, "SampleName"), r.sampleName);
            ExpectIntact(r.chrom);
        }
    };
    expectRows();
    // Two chromatograms were renamed along with the task, but the change counts as one operation
    // with one record.
    EXPECT_EQ(Records(), (std::vector<std::string>{"序列任务修改名称‘new’ | relabelled"}));

    // Naming again keeps the names: a chromatogram does not clash with itself.
    IC_ChromatogramMgr::GetInstance()->UpdateChromName(task);
    expectRows();
}

TEST_F(TaskChangeDialogs, RatioAndSampleTypeReachTheStoredChromatograms)
{
    IC_Chromatogram* chrom = Chrom(task, 1);
    ReasonAnswer reasons;
    {
        ZrChangeTaskMassicDlg dlg(task);
        OnNextDialog<ZrChangeTaskMassicDlg>([](ZrChangeTaskMassicDlg& d) {
            Child<QLineEdit>(d, "1000")->setText("2.5");
            Child<QLineEdit>(d, "1001")->setText("50");
            Child<QLineEdit>(d, "1002")->setText("10");
            Click(d, "1");
        });
        ASSERT_EQ(dlg.DoModal(), IDOK);
    }
    {
        ZrChangeSampleTypeDlg dlg(task);
        OnNextDialog<ZrChangeSampleTypeDlg>([](ZrChangeSampleTypeDlg& d) {
            Child<QComboBox>(d, "5009")->setCurrentIndex(3);
            Click(d, "1");
        });
        ASSERT_EQ(dlg.DoModal(), IDOK);
    }
    EXPECT_EQ(reasons.asked, 2);
    // The ratio columns are compared as numbers, since the text the database returns may carry
    // trailing zeros.
    EXPECT_DOUBLE_EQ(std::stod(StoredChrom(chrom, "SampleVol")), 2.5);
    EXPECT_DOUBLE_EQ(std::stod(StoredChrom(chrom, "MateVol")), 50);
    EXPECT_DOUBLE_EQ(std::stod(StoredChrom(chrom, "DilFactor")), 10);
    EXPECT_EQ(StoredChrom(chrom, "SampleType"), "3");
    // Two dialogs have updated this row one after the other, and its check code must match the
    // latest contents.
    ExpectIntact(chrom);
}

} // namespace

namespace {

// What a task and its chromatogram show, and what their rows hold, field by
// field: names, sample type and ratio (to four decimals).
std::vector<std::string> Shown(IC_Task* t, IC_Chromatogram* c)
{
    // Seven values of the task are followed by seven of the chromatogram, in the order in which
    // held selects its columns below. The two lists are compared element by element, so a field
    // added to one has to be added to the other at the same place.
    auto four = [](double v) { return QString::asprintf("%.4f", v).toStdString(); };
    return {t->SampleID, QString::fromStdWString(t->GetName()).toStdString(), t->ChromName,
            std::to_string(t->SampleType), four(t->Massic), four(t->MateVol), four(t->Dilute),
            c->m_name, c->GetSampleID(), c->GetSampleName(), std::to_string(c->GetSampleType()),
            four(c->GetMassic()), four(c->GetMateVol()), four(c->GetDilute())};
}

} // namespace

// A change dialog whose store is refused. Refused by the task's row: the
// dialog says so and stays open, nothing is recorded. Refused by the
// chromatogram's row: the task keeps the change and it is recorded, the
// dialog names the chromatogram. Either way the task and the chromatogram
// show what their rows hold.
TEST_F(TaskChangeDialogs, ARefusedStoreIsToldAndTheTaskAndChromatogramShowWhatIsStored)
{
    struct Case {
        Kind kind;
        const char* what;
        const char* table;
    };
    // Each of the three dialogs is refused once by the task's table and once by the
    // chromatogram's.
    const Case cases[] = {
        {NAME, "名称", "tb_Task"},  {NAME, "名称", "tb_chromatogram"},  {TYPE, "样品类型", "tb_Task"},
        {TYPE, "样品类型", "tb_chromatogram"}, {RATIO, "配比", "tb_Task"}, {RATIO, "配比", "tb_chromatogram"},
    };
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.what) + " refused by " + k.table);
        // Each case gets its own task and chromatogram, because a case refused by the
        // chromatogram's table leaves its task changed.
        auto* t = new IC_Task(seq);
        t->m_name = "任务" + std::to_string(++n);
        t->SampleID = "S";
        t->ChromName = "%i-%s";
        ASSERT_TRUE(seq->AddTask(t));
        t->State = TASK_FINISH;
        IC_Chromatogram* c = Chrom(t, 1);
        // Copied before the change, because the box is expected to list the chromatogram under the
        // name it had then.
        const std::string chromName = c->m_name;
        auto held = [&] {
            const auto task = db.Rows("select SampleID, Name, ChromName, SampleType, Massic, MateVol, Dilute "
                                      "from tb_Task where Guid = '" + t->m_guid + "'");
            const auto chrom = db.Rows("select Name, SampleID, SampleName, SampleType, SampleVol, MateVol, "
                                       "DilFactor from tb_chromatogram where Guid = '" + c->m_guid + "'");
            std::vector<std::string> out;
            // An empty list stands for a missing or doubled row. It cannot equal the 14 values of
            // Shown, so the comparison fails instead of reading past the end.
            if (task.size() != 1 || chrom.size() != 1)
                return out;
            // In both queries columns 0 to 3 are names and the sample type, taken as text, and 4
            // to 6 are numbers, brought to four decimals as in Shown.
            for (const auto* row : {&task[0], &chrom[0]})
                for (size_t i = 0; i < row->size(); ++i)
                    out.push_back(i >= 4 ? QString::asprintf("%.4f", std::stod((*row)[i])).toStdString()
                                         : (*row)[i]);
            return out;
        };
        const std::vector<std::string> before = held();
        ASSERT_EQ(Shown(t, c), before);
        const size_t records = Records().size();
        // The trigger raises an error on an update of this table, while reads and inserts still
        // work. It is created after the task and chromatogram are stored and agree with their
        // rows.
        ASSERT_TRUE(db.Exec(std::string("create trigger refuse_change before update on ") + k.table +
                            " for each row signal sqlstate '45000' set message_text = 'refused by the test'"));
        MessageBoxRecorder boxes;
        ReasonAnswer reasons("改错了");
        bool stayedOpen = false;
        const int answer = Change(k.kind, t, stayedOpen);
        // Dropped before the checks, so that the next case can create it again under the same name
        // and store its own rows.
        ASSERT_TRUE(db.Exec("drop trigger refuse_change"));
        EXPECT_EQ(reasons.asked, 1);
        const bool taskRefused = std::string(k.table) == "tb_Task";
        EXPECT_EQ(stayedOpen, taskRefused);
        // Refused by the task, the dialog stays open and Change cancels it, hence IDCANCEL.
        // Refused by the chromatogram, it closes with OK, as the task itself is saved.
        EXPECT_EQ(answer, taskRefused ? IDCANCEL : IDOK);
        const QString told = taskRefused ? QString::fromUtf8(k.what) + QStringLiteral("保存失败")
                                         : QStringLiteral("以下谱图") + QString::fromUtf8(k.what) +
                                               QStringLiteral("保存失败：\n") + QString::fromStdString(chromName);
        EXPECT_EQ(boxes.texts, std::vector<QString>{told});
        const std::vector<std::string> after = held();
        EXPECT_EQ(Shown(t, c), after);
        // The task's row took the change only where the chromatogram's refused.
        EXPECT_EQ(after == before, taskRefused);
        // Records pile up over the cases, so the count is compared with the one taken before the
        // change: one more if the task was saved, else the same.
        EXPECT_EQ(Records().size(), records + (taskRefused ? 0 : 1));
        ExpectIntact(c);
    }
}

// A change dialog whose later field the task's row refuses stores none of
// its fields: the first one typed is not kept unrecorded behind the
// dialog that stays open.
TEST_F(TaskChangeDialogs, ADialogWhoseLaterFieldIsRefusedStoresNoneOfItsFields)
{
    struct Case {
        Kind kind;
        const char* what;
        const char* refused;  // the column whose change the row refuses
    };
    // In both dialogs Change fills in another field too, the sample ID or the first ratio value,
    // and the row would accept that one. The column named here is the one it refuses.
    const Case cases[] = {{NAME, "名称", "Name"}, {RATIO, "配比", "Dilute"}};
    auto held = [this] {
        return std::vector<std::string>{Stored("SampleID"), Stored("Name"), Stored("Massic"), Stored("Dilute")};
    };
    auto shown = [this] {
        return task->SampleID + "|" + task->m_name + "|" + std::to_string(task->Massic) + "|" +
               std::to_string(task->Dilute);
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::vector<std::string> before = held();
        const std::string shownBefore = shown();
        // The operator <=> is MySQL's equality that also holds for two nulls, so the trigger
        // raises its error just when this column changes. If the dialog stored its fields in
        // separate updates, the one for the sample ID would pass, and the comparison with before
        // would show it.
        ASSERT_TRUE(db.Exec(std::string("create trigger refuse_later before update on tb_Task for each row begin "
                                        "if not (new.") + k.refused + " <=> old." + k.refused +
                            ") then signal sqlstate '45000' set message_text = 'refused by the test'; end if; end"));
        MessageBoxRecorder boxes;
        ReasonAnswer reasons("改错了");
        bool stayedOpen = false;
        EXPECT_EQ(Change(k.kind, task, stayedOpen), IDCANCEL);
        ASSERT_TRUE(db.Exec("drop trigger refuse_later"));
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(boxes.texts, std::vector<QString>{QString::fromUtf8(k.what) + QStringLiteral("保存失败")});
        EXPECT_EQ(held(), before);
        EXPECT_EQ(shown(), shownBefore);
        // Both cases share one task and one record table. That works because a refused dialog
        // leaves values and records as they were, so the second case starts like the first.
        EXPECT_TRUE(Records().empty());
    }
}
