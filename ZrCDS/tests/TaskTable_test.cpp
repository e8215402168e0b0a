// Widget test: one QApplication.
// The task table of a sequence on a fresh database: its columns, the cell
// edits stored at once with their limits and a reason, the rights and run
// states that lock rows, new and inserted tasks, deletion, fills, paste,
// clearing and the reset of a stopped task.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QToolButton>
#include <QPushButton>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "support/DialogScript.h"
#include "support/ModelDevice.h"
#include "support/ReasonAnswer.h"
#include "support/LogInAs.h"
#include "testing/TestDatabase.h"
#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrInstrumentMgr.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ProjectView/CICTaskReportControler.h"
#include "ZrCDS/ProjectView/IC_TaskSelMedDlg.h"
#include "ZrCDS/Calibration/IC_CalibrateDataMgr.h"
#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/ProjectView/ZrChangeTaskDlg.h"
#include "ZrCDS/ProjectView/ZrFillTextDlg.h"
#include "ZrCDS/IntegralInfo/IntegralInfo.h"
#include "ZrCDS/IntegralInfo/ZrIntegralMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrCDS/Instrument/ui/ZrMethodTabController.h"
#include "ZrDeviceFamily/ZrMethod_Valve6VQ7Plus.h"
#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrDevicePlus/ui/ZrMethodPropertyBaseDlg.h"
#include "ZrUI/Edit/CEditNumber.h"
#include "ZrUI/Report/CEditReportPane.h"
#include "ZrUI/Tab/CTabCtrlPane.h"
#include "ZrUI/ZrWnd/ZrCellEdits.h"
#include "ZrUI/tests/support/CellTyping.h"
#include "ZrUI/tests/support/ReportView.h"
#include "ZrUI/tests/support/ZrUITestHooks.h"
#include "ZrUser/ZrUser/ZrUserInfoMgr.h"
#include "ZrUser/ZrUser/ZrUserRole.h"
#include "ZrTool/platform/ZrWindow.h"

namespace {

using C = CICTaskRecord;

// Finds a control by its object name, which in these dialogs is a number written as text. The
// result is null if no child of type W has that name.
template <class W>
W* Child(QWidget& dlg, const char* id)
{
    return dlg.findChild<W*>(QString::fromLatin1(id));
}

// Each test sets up its tasks, calls Show and then works through the grid or the controller,
// comparing three places that must agree: the cell, the task in memory and the row in the store.
// The instrument and the project are handed to process-wide managers, while the host, controller
// and pane belong to the fixture.
class TaskTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.Ok()) << db.Error();
        // The rights of the current user decide what the table lets through, so the administrator
        // is logged in before a table is built.
        LogInAs(ROLE_ADMIN);
        instrument = new ZrInstrument;
        instrument->m_name = "ic";
        ZrInstrumentMgr::GetInstance()->AddInstrument(instrument);
        method = instrument->CreateAnalyseMed();
        method->m_name = "M1";
        instrument->AddMed(method);
        // Made through the project manager: lists keep to the projects it shows.
        ZrProjectMgr::GetInstance().Reload();
        project = new ZrProject();
        project->m_name = "p";
        ASSERT_TRUE(ZrProjectMgr::GetInstance().AddProject(project));
        seq = new IC_Seq(project);
        seq->m_name = "s";
        seq->InstrumentGuid = instrument->m_guid;
        // The sequence's defaults. A new task without a predecessor is expected to take the method
        // and these GUIDs from here.
        seq->ChromMedGuid = method->m_guid;
        seq->IntegralGuid = "INT-1";
        seq->CalibrateGuid = "CAL-1";
        seq->PrintTemplateGuid = "PT-1";
        ASSERT_EQ(project->AddSeq(seq), seq);
    }
    // The pane goes first because it uses the controller and was created inside the host. The
    // instrument leaves the manager's list before it is deleted, so the list never holds a dead
    // pointer; the database member goes last, after this function.
    void TearDown() override
    {
        pane.reset();
        table.reset();
        host.reset();
        auto& list = ZrInstrumentMgr::GetInstance()->GetInstruments();
        std::erase(list, instrument);
        delete instrument;
    }
    // Stored tasks with a method, then the table over the sequence.
    void AddTasks(int count)
    {
        // Gives tasks named t1, t2 and so on, with vial numbers from 1 and a copy of the fixture's
        // current method. Tests call it before Show, so the table is filled from a complete list.
        for (int i = 0; i < count; ++i) {
            auto* task = new IC_Task(seq);
            task->m_name = "t" + std::to_string(i + 1);
            task->VialNum = i + 1;
            task->SetMed(method);
            ASSERT_TRUE(seq->AddTask(task));
        }
    }
    void Show(IC_Seq* shown = nullptr, bool readOnly = false)
    {
        // The old pane is dropped before its controller is replaced. The read-only flag is set
        // before CreatePaneWnd builds the view, which matters because a read-only table is
        // expected without any tool bar. A new Show also starts with no focused row, on which the
        // insert test relies.
        pane.reset();
        table = std::make_unique<CICTaskReportControler>(shown ? shown : seq);
        table->m_bReadOnly = readOnly;
        host = std::make_unique<QWidget>();
        host->resize(900, 500);
        pane = std::make_unique<CEditReportPane>();
        pane->SetController(table.get());
        ASSERT_EQ(pane->CreatePaneWnd(QRect(0, 0, 880, 480), host.get()), 1);
    }
    CEditReport& Grid() { return pane->GetReport(); }
    CXTPReportRow* Row(int i) { return Grid().GetRows()->GetAt(i); }
    CICTaskRecord* Rec(int i) { return dynamic_cast<CICTaskRecord*>(Row(i)->GetRecord()); }
    // Takes the task from the sequence's list and not from the grid. Rows and tasks go by the same
    // index, which is what lets a test compare Cell(i, ...) with Task(i).
    IC_Task* Task(int i) { return seq->GetTasks()[i]; }
    // The text as the column displays it, with its format applied: a weight of 2.5 reads "2.5000".
    QString Cell(int row, int column) { return Rec(row)->GetItem(column)->GetCaption(table->GetColumn(column)); }
    // Commits straight to the grid without opening an editor, so nothing the editor does with keys
    // takes part. Tests about typing use CellTyping instead.
    void Edit(int row, int column, const QString& text)
    {
        Grid().CommitEdit(Row(row), Grid().GetColumns()->GetAt(column), text);
    }
    // Asks the model's flags, which are what a Qt view consults before it opens an editor.
    bool Editable(int row, int column)
    {
        return Grid().model()->flags(Grid().IndexOf(Row(row), column)) & Qt::ItemIsEditable;
    }
    // Reads the row anew on each call, as text, so it shows what was really written and not what
    // the task object holds.
    std::string Stored(IC_Task* task, const std::string& column)
    {
        return db.Value("select " + column + " from tb_Task where Guid = '" + task->m_guid + "'");
    }
    // The recorded task changes in the order they were made, as "content | reason", or the content
    // alone if no reason was stored. The table on which a test runs is fresh, so the list holds
    // that test's records only.
    std::vector<std::string> Records()
    {
        std::vector<std::string> out;
        for (const auto& row : db.Rows("select Content, Reason from tb_useroperate where OperateModule = 6 order by ID"))
            out.push_back(row[0] + (row[1].empty() ? "" : " | " + row[1]));
        return out;
    }
    std::vector<QString> Column(int column)
    {
        std::vector<QString> out;
        for (int i = 0; i < Grid().GetRows()->GetCount(); ++i)
            out.push_back(Cell(i, column));
        return out;
    }
    // Clicks the in-place button of a cell as the user does; the click is
    // queued, so a dialog it opens is scripted in afterClick.
    void ClickCellButton(int row, int column, const std::function<void()>& afterClick = {})
    {
        // EditItem opens the cell's in-place controls, and the button may appear only after events
        // have run, so it is searched for until it is there.
        XTP_REPORTRECORDITEM_ARGS args(&Grid(), Row(row), Grid().GetColumns()->GetAt(column));
        args.pItem = Rec(row)->GetItem(column);
        Grid().EditItem(&args);
        QToolButton* button = nullptr;
        ASSERT_TRUE(PumpUntil([&] { return (button = Grid().findChild<QToolButton*>("InplaceButton")); }));
        button->click();
        if (afterClick)
            afterClick();
    }
    // Builds the menu for the centre of the cell without opening it, so no answer has to be
    // scripted. An empty list means that a right click there offers nothing.
    QStringList Menu(int row, int column)
    {
        QMenu menu;
        const QPoint at = Grid().visualRect(Grid().IndexOf(Row(row), column)).center();
        table->CreateRClickMenus(menu, at);
        QStringList out;
        for (QAction* a : menu.actions())
            out << a->text();
        return out;
    }

    TestDatabase db;
    ZrInstrument* instrument = nullptr;
    ZrMethod_Analyse* method = nullptr;
    ZrProject* project = nullptr;   // held by the project manager
    IC_Seq* seq = nullptr;
    std::unique_ptr<QWidget> host;
    std::unique_ptr<CICTaskReportControler> table;
    std::unique_ptr<CEditReportPane> pane;
};

TEST_F(TaskTable, FourteenColumnsOverTasksLoadedOnFirstFill)
{
    AddTasks(2);
    // A second object for the stored sequence, with no tasks of its own. It needs the GUID to find
    // the tasks and the instrument's GUID for the table to know its instrument.
    IC_Seq reread(project);
    reread.m_guid = seq->m_guid;
    reread.InstrumentGuid = instrument->m_guid;
    Show(&reread);
    QStringList captions;
    for (int i = 0; i < Grid().GetColumns()->GetCount(); ++i)
        captions << Grid().GetColumns()->GetAt(i)->GetCaption();
    EXPECT_EQ(captions, QString("选择,样品ID,样品名称,循环次数,重量[g],定容体积[mL],稀释倍数,进样体积[μL],"
                                "进样时间[min],进样盘编号,谱图名称,样品类型,选择方法,状态").split(','));
    ASSERT_EQ(Grid().GetRows()->GetCount(), 2) << "loaded from the store";
    // Without an autosampler the vial column offers a fixed 60 places; the tray test below shows
    // the count changing with the device.
    EXPECT_EQ(table->GetColumn(C::COL_VIAL)->GetEditOptions()->GetConstraints()->GetCount(), 60);
    EXPECT_EQ(table->GetColumn(C::COL_LOOP)->GetEditOptions()->GetConstraints()->GetCount(), 99);
    // Apart from name, vial and method, which AddTasks sets, these are the values of a newly made
    // task. Later tests count on them, such as the volume of 25, the time of 10 and the amounts of
    // 1.
    const std::vector<QString> first = {"1", "", "t1", "1", "1.0000", "1.0000", "1.0000", "25", "10", "1",
                                        "", "未知样品", "M1", "等待"};
    for (int c = 0; c < C::COL_COUNT; ++c)
        EXPECT_EQ(Cell(0, c), first[c]) << "column " << c;
    EXPECT_EQ(Cell(1, C::COL_CHECK), "2");
    EXPECT_EQ(Rec(0)->GetItem(C::COL_STATE)->GetBackgroundColor(), QColor(181, 230, 29));
}

TEST_F(TaskTable, ColumnsFillTheTableAndShowTheirTextWhole)
{
    AddTasks(3);
    const char* ids[] = {"STD-01", "SMP-0042", "BLK-7"};
    for (int i = 0; i < 3; ++i) {
        // Set in memory only: the table reads the task objects, so nothing needs storing for a
        // test of the layout.
        Task(i)->SampleID = ids[i];
        Task(i)->m_name = "水样 " + std::to_string(i + 1);
    }
    Show();
    host->show();
    for (int width : {900, 1280}) {
        host->resize(width + 20, 500);
        pane->resize(width, 480);
        // Resizing takes effect through events, so they are run before anything is measured.
        QApplication::processEvents();
        CEditReport& grid = Grid();
        const int room = grid.viewport()->width();
        // Makes sure that the viewport really has about the width asked for, within 30 pixels.
        // Otherwise columns filling a collapsed view would satisfy the next check.
        EXPECT_GT(room, width - 30);
        EXPECT_EQ(ReportView::ShownColumnsWidth(grid), room) << "the columns fill the table at " << width;
        EXPECT_EQ(ReportView::ShownCaptions(grid).size(), C::COL_COUNT);
        EXPECT_EQ(ReportView::RowsInView(grid), 3);
        // The cut cells are joined into one text so that a failure lists them, instead of only
        // giving their number.
        EXPECT_EQ(ReportView::CutCells(grid).join(" | "), QString()) << "at " << width;
        EXPECT_EQ(Cell(0, C::COL_SAMPLEID), "STD-01");
        const std::string name = "task-table-" + std::to_string(width) + ".png";
        ReportView::Screenshot(*pane, name.c_str());
    }
    // Headers are checked after the loop, and so at its last width only; cells must show whole at
    // both widths.
    EXPECT_EQ(ReportView::CutHeaders(Grid()).join(" | "), QString()) << "at 1280";
}

TEST_F(TaskTable, EveryRunStateShowsWholeInTheStateCell)
{
    AddTasks(2);
    Show();
    host->show();
    Task(0)->State = TASK_RUNNING;
    for (int width : {900, 1280}) {
        host->resize(width + 20, 500);
        pane->resize(width, 480);
        QApplication::processEvents();
        // Starts at 1 because a step's text follows the dash only when a step is set; a running
        // task without one shows just "运行中". Changing m_runState alone does not touch the grid, so
        // UpdateRunStates has to follow each change.
        for (int code = 1; code < IC_TASK_RUN_STATE_COUNT; ++code) {
            Task(0)->m_runState = code;
            table->UpdateRunStates();
            QApplication::processEvents();
            ASSERT_EQ(Cell(0, C::COL_STATE), QString::fromStdWString(L"运行中-" + IC_Task::GetRunStateText(code)));
            EXPECT_EQ(ReportView::CutCells(Grid()).join(" | "), QString()) << "at " << width;
        }
        // A longer state text must not push the columns wider than the view, so the total is
        // checked again after all steps have been shown.
        EXPECT_EQ(ReportView::ShownColumnsWidth(Grid()), Grid().viewport()->width());
        ReportView::Screenshot(*pane, ("task-table-running-" + std::to_string(width) + ".png").c_str());
    }
}

TEST_F(TaskTable, AFailedCheckShowsItsMessageInRedAndStaysEditable)
{
    // A task without a method can be stored, but it fails the check made before a run. It stays
    // editable because choosing a method in this row is how the user repairs it.
    auto* bare = new IC_Task(seq);
    ASSERT_TRUE(seq->AddTask(bare));
    Show();
    EXPECT_EQ(Cell(0, C::COL_STATE), "方法不能为空");
    EXPECT_EQ(Rec(0)->GetItem(C::COL_STATE)->GetBackgroundColor(), QColor(237, 28, 36));
    EXPECT_TRUE(Editable(0, C::COL_NAME));
}

TEST_F(TaskTable, CellEditsAreStoredWithTheirLimitsAndFormats)
{
    AddTasks(1);
    Show();
    ReasonAnswer reasons("fix");
    struct Case {
        int column;
        QString text;
        const char* stored;
        const char* storedValue;
        const char* shown;
        const char* box = "";
    };
    // The cases run in order on one task and build on each other. The 51-character sample ID is
    // refused and so must leave "S-01" from the case before; the times 121 and 0 must leave 10
    // until 30 is taken.
    const Case cases[] = {
        {C::COL_SAMPLEID, "S-01", "SampleID", "S-01", "S-01"},
        {C::COL_SAMPLEID, QString(51, 'a'), "SampleID", "S-01", "S-01"},
        {C::COL_NAME, "it's 谱", "Name", "it's 谱", "it's 谱"},
        {C::COL_LOOP, "5", "LoopCount", "5", "5"},
        {C::COL_MASSIC, "2.5", "Massic", "2.5", "2.5000"},
        {C::COL_DILUTE, "10.1235", "Dilute", "10.1235", "10.1235"},
        {C::COL_INJECTVOL, "50", "InjectVol", "50", "50"},
        {C::COL_INJECTTIME, "121", "InjectTime", "10", "10", "进样时间 121 不在 1-120 内"},
        {C::COL_INJECTTIME, "0", "InjectTime", "10", "10", "进样时间 0 不在 1-120 内"},
        {C::COL_INJECTTIME, "30", "InjectTime", "30", "30"},
        {C::COL_VIAL, "7", "VialNum", "7", "7"},
        {C::COL_CHROMNAME, "%s_%#", "ChromName", "%s_%#", "%s_%#"},
        {C::COL_SAMPLETYPE, "标准样品", "SampleType", "1", "标准样品"},
    };
    int stores = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // The store is read before and after each edit, so the number of changes is counted from
        // the database and not from what the table reports. Of the thirteen cases ten change their
        // column, and there must be just as many reasons and records.
        const std::string before = Stored(Task(0), c.stored);
        MessageBoxRecorder boxes;
        Edit(0, c.column, c.text);
        EXPECT_EQ(Stored(Task(0), c.stored), c.storedValue);
        EXPECT_EQ(Cell(0, c.column), QString::fromUtf8(c.shown));
        EXPECT_EQ(QStringList(boxes.texts.begin(), boxes.texts.end()).join('\n'), QString::fromUtf8(c.box));
        if (before != c.storedValue)
            ++stores;
        EXPECT_EQ(reasons.asked, stores) << "a reason for each stored change, none for a refused one";
    }
    const std::vector<std::string> records = Records();
    ASSERT_EQ(records.size(), static_cast<size_t>(stores));
    // The record names the task as it was called at that moment; the rename comes later in the
    // list.
    EXPECT_EQ(records[0], "序列任务修改样品ID‘t1’ | fix");
    // The two refused times must leave no record, so this query has one row to find, from 10 to
    // 30.
    EXPECT_EQ(db.Value("select concat(OldValue, '>', NewValue) from tb_useroperate where Content like '%进样时间%'"),
              "10>30");

    // The check mark is toggled through its own call rather than as a text edit, and it too has to
    // reach the store at once.
    Grid().ToggleCheck(Row(0), Grid().GetColumns()->GetAt(C::COL_CHECK), false);
    EXPECT_EQ(Stored(Task(0), "bCheck"), "0");
}

// Keys typed into the cells' editors after Ctrl+A, or a text set whole into
// them: a number is stored as typed, or refused with what was typed and
// the range while the task and the store keep their value.
TEST_F(TaskTable, ANumberTypedIsStoredAsTypedOrRefusedWithAWord)
{
    AddTasks(1);
    Show();
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    ReasonAnswer reasons("typed");
    struct Case {
        int column;
        const char* text;
        bool keys;           // typed key by key, else set whole
        const char* stored;  // the store's column
        const char* value;   // its value and the cell's text after; null: as before
        const char* shown;
        const char* box;
    };
    // All cases act on one task, so a null value means "as the previous case left it". The keys a,
    // b and c are expected to raise no box, unlike "1.5", which can be typed but is no whole
    // number. 25.7 must be refused and not cut to 25 or rounded to 26.
    const Case cases[] = {
        {C::COL_INJECTTIME, "1.5", true, "InjectTime", nullptr, nullptr, "进样时间 \"1.5\" 不是 1-120 内的整数"},
        {C::COL_INJECTTIME, "abc", true, "InjectTime", nullptr, nullptr, ""},
        {C::COL_INJECTTIME, "25", true, "InjectTime", "25", "25", ""},
        {C::COL_INJECTVOL, "25.7", true, "InjectVol", nullptr, nullptr,
         "进样体积 \"25.7\" 不是 1-1000000 内的整数"},
        {C::COL_INJECTVOL, "12x3", false, "InjectVol", nullptr, nullptr,
         "进样体积 \"12x3\" 不是 1-1000000 内的整数"},
        {C::COL_INJECTVOL, "0", true, "InjectVol", nullptr, nullptr, "进样体积 0 不在 1-1000000 内"},
        {C::COL_INJECTVOL, "40", true, "InjectVol", "40", "40", ""},
        {C::COL_DILUTE, "10.12345", true, "Dilute", nullptr, nullptr,
         "稀释倍数 \"10.12345\" 不是 0 及以上的数字（至多 4 位小数）"},
        {C::COL_DILUTE, "2,5", false, "Dilute", nullptr, nullptr, "稀释倍数 \"2,5\" 不是 0 及以上的数字（至多 4 位小数）"},
        {C::COL_DILUTE, "", true, "Dilute", nullptr, nullptr, "稀释倍数 \"\" 不是 0 及以上的数字（至多 4 位小数）"},
        {C::COL_DILUTE, "2.5", true, "Dilute", "2.5", "2.5000", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.keys ? "typed " : "set ") + c.text);
        // Both the stored value and the shown text are noted first, since a refused entry has to
        // leave the two as they were.
        const std::string before = Stored(Task(0), c.stored);
        const QString shown = Cell(0, c.column);
        MessageBoxRecorder boxes;
        ASSERT_TRUE(CellTyping::Type(Grid(), 0, c.column, QString::fromUtf8(c.text), c.keys));
        EXPECT_EQ(Stored(Task(0), c.stored), c.value ? c.value : before);
        EXPECT_EQ(Cell(0, c.column), c.shown ? QString::fromUtf8(c.shown) : shown);
        EXPECT_EQ(QStringList(boxes.texts.begin(), boxes.texts.end()).join('\n'), QString::fromUtf8(c.box));
    }
    // The three are 25, 40 and 2.5. A refused entry must not lead to a question about its reason.
    EXPECT_EQ(reasons.asked, 3) << "a reason for each number taken";
    EXPECT_EQ(Task(0)->InjectTime, 25);
    EXPECT_EQ(Task(0)->InjectVol, 40);
    EXPECT_DOUBLE_EQ(Task(0)->Dilute, 2.5);
}

// A value taken by Return: its reason is asked once the editor is closed,
// outside Qt's commit; the table rebuilt while it is asked (a run's
// message) stores the value on its own task and shows it. A task that
// starts while its reason is asked keeps what it runs with, and the user
// is told. Taken by Return and a command following at once, the ending of
// the editors the command runs first asks the reason before it goes on.
TEST_F(TaskTable, AReasonIsAskedOnceTheEditorIsClosed)
{
    AddTasks(2);
    Show();
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    ReasonOutsideCommit reasons(Grid(), QStringLiteral("typed"));
    // A reference, so later checks see the questions that have been added since.
    const std::vector<std::pair<bool, bool>>& asked = reasons.asked;

    // Runs while the question is open. Refreshing replaces the grid's rows, so a change that kept
    // hold of its old row would end up nowhere; it has to find its task again.
    reasons.meanwhile = [this] { table->ReFreshReport(); };
    ASSERT_TRUE(CellTyping::Type(Grid(), 0, C::COL_INJECTTIME, QStringLiteral("30")));
    ASSERT_TRUE(PumpUntil([&] { return Stored(Task(0), "InjectTime") == "30"; }));
    EXPECT_EQ(asked, (std::vector<std::pair<bool, bool>>{{false, false}}));
    EXPECT_EQ(Task(0)->InjectTime, 30);
    EXPECT_EQ(Cell(0, C::COL_INJECTTIME), "30");

    // The second task starts while its reason is asked.
    reasons.meanwhile = [this] {
        Task(1)->StartRun();
        table->StartRun(Task(1));
    };
    MessageBoxRecorder boxes;
    ASSERT_TRUE(CellTyping::Type(Grid(), 1, C::COL_INJECTVOL, QStringLiteral("12")));
    // The wait ends once the question has been asked; the events run after it let the refused
    // change finish before the checks.
    ASSERT_TRUE(PumpUntil([&] { return asked.size() == 2; }));
    QApplication::processEvents();
    EXPECT_EQ(boxes.texts, std::vector<QString>{QStringLiteral("当前任务已开始运行，修改未保存！")});
    EXPECT_EQ(Task(1)->InjectVol, 25);
    EXPECT_EQ(Stored(Task(1), "InjectVol"), "25");
    EXPECT_EQ(Cell(1, C::COL_INJECTVOL), "25");

    // Return (Qt's commit, which the delegate runs next), then a command
    // before the event loop runs again.
    reasons.meanwhile = nullptr;
    QLineEdit* edit = CellTyping::OpenCellEditor(Grid(), 0, C::COL_INJECTTIME);
    ASSERT_NE(edit, nullptr);
    CellTyping::Enter(*edit, QStringLiteral("45"), true);
    QTest::keyClick(edit, Qt::Key_Return);
    // Delivers only the calls queued for the delegate. The editor thereby closes and the value is
    // taken, while the question about the reason is still waiting, and the next four checks catch
    // just that moment.
    QCoreApplication::sendPostedEvents(Grid().itemDelegate(), QEvent::MetaCall);
    EXPECT_FALSE(Grid().IsEditing());
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(Stored(Task(0), "InjectTime"), "30");
    // A command calls this before it reads the table. It must not return before the waiting change
    // has its reason and is stored, here 45 in place of 30.
    EXPECT_TRUE(ZrCellEdits::EndAll(host.get()));
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_EQ(Stored(Task(0), "InjectTime"), "45");
    const std::vector<std::string> records = Records();
    // The two records are those for 30 and 45. The volume given up because its task had started
    // leaves none.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], "序列任务修改进样时间[min]‘t1’ | typed");
}

// A tool button takes no focus: clicked with a number left in an open
// editor, the bar ends the editor before its command reads the table. 0 is
// refused with its box and 新建 adds nothing, the editor open again with
// the text; 40 is asked about and stored, and the new task copies it.
TEST_F(TaskTable, AToolBarButtonTakesOrRefusesTheTextLeftInAnOpenEditorFirst)
{
    AddTasks(1);
    Show();
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    ReasonAnswer reasons("bar");
    // The real button widget is looked up so that the click travels the way of a user's mouse, and
    // with it the rule that a tool button takes no focus from the editor.
    QWidget* newButton = pane->GetToolBar().widgetForAction(pane->GetToolBar().FindButton(111)->GetAction());
    ASSERT_NE(newButton, nullptr);

    QLineEdit* edit = CellTyping::OpenCellEditor(Grid(), 0, C::COL_INJECTVOL);
    ASSERT_NE(edit, nullptr);
    CellTyping::Enter(*edit, QStringLiteral("0"), true);
    {
        // The recorder lives in this block only, so it holds the boxes of the first click and no
        // others.
        MessageBoxRecorder boxes;
        QTest::mouseClick(newButton, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(boxes.texts, std::vector<QString>{QStringLiteral("进样体积 0 不在 1-1000000 内")});
    }
    EXPECT_EQ(seq->GetCount(), 1);
    EXPECT_EQ(reasons.asked, 0);
    EXPECT_EQ(Stored(Task(0), "InjectVol"), "25");
    // Looks for an editor that is already open and does not open one, so finding it proves that
    // the table brought it back.
    QLineEdit* again = CellTyping::OpenLineEditor(Grid());
    ASSERT_NE(again, nullptr) << "the editor is open again";
    EXPECT_EQ(again->text(), "0");

    CellTyping::Enter(*again, QStringLiteral("40"), true);
    QTest::mouseClick(newButton, Qt::LeftButton);
    // The new task appears only after the editor's value has been dealt with, so the count is
    // awaited rather than checked right after the click.
    ASSERT_TRUE(PumpUntil([&] { return seq->GetCount() == 2; }));
    EXPECT_EQ(reasons.asked, 1);
    EXPECT_EQ(Stored(Task(0), "InjectVol"), "40");
    // New tasks copy the one before them. 40 instead of 25 shows that the edit was complete before
    // the command ran.
    EXPECT_EQ(Task(1)->InjectVol, 40);
    EXPECT_EQ(CellTyping::OpenLineEditor(Grid()), nullptr);
}

TEST_F(TaskTable, ARefusedReasonPutsTheCellBack)
{
    AddTasks(1);
    Show();
    // With this answer the question counts as declined. The change has then to be undone in the
    // cell and the task, and neither the store nor the trail may see it.
    ReasonAnswer reasons("");
    Edit(0, C::COL_NAME, "renamed");
    EXPECT_EQ(reasons.asked, 1);
    EXPECT_EQ(Cell(0, C::COL_NAME), "t1");
    EXPECT_EQ(Task(0)->m_name, "t1");
    EXPECT_EQ(Stored(Task(0), "Name"), "t1");
    EXPECT_TRUE(Records().empty());
}

TEST_F(TaskTable, OnlyTasksThatCanRunAreEditable)
{
    AddTasks(6);
    struct Case {
        int state;
        int curIndex;
        bool editable;
        const char* shown;
    };
    // All six tasks get two loops. A waiting task can be edited, and so can a paused one at loop 1
    // of 2; a paused task at 3 has passed its last loop and is locked like a running, finished or
    // stopped one.
    const Case cases[] = {
        {TASK_WAIT, 1, true, "等待"},  {TASK_RUNNING, 1, false, "运行中"}, {TASK_PAUSE, 1, true, "暂停"},
        {TASK_PAUSE, 3, false, "暂停"}, {TASK_FINISH, 3, false, "完成"},  {TASK_STOP, 1, false, "终止"},
    };
    for (int i = 0; i < 6; ++i) {
        Task(i)->LoopCount = 2;
        Task(i)->State = cases[i].state;
        Task(i)->CurIndex = cases[i].curIndex;
    }
    Show();
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Editable(i, C::COL_NAME), cases[i].editable);
        EXPECT_EQ(Cell(i, C::COL_STATE), QString::fromUtf8(cases[i].shown));
    }
    // The state is shown only and never edited, not even in a row whose other cells are open.
    EXPECT_FALSE(Editable(0, C::COL_STATE));

    // The frame starts the first task: its row locks and shows the run step.
    Task(0)->StartRun();
    Task(0)->m_runState = 5;
    EXPECT_TRUE(table->StartRun(Task(0)));
    EXPECT_TRUE(table->UpdateRunState(Task(0)));
    EXPECT_FALSE(Editable(0, C::COL_NAME));
    EXPECT_EQ(Cell(0, C::COL_STATE), "运行中-正在进样");
    EXPECT_EQ(Rec(0)->GetItem(C::COL_STATE)->GetBackgroundColor(), QColor(255, 201, 14));
}

TEST_F(TaskTable, RightsDecideEditingMenusAndButtons)
{
    AddTasks(1);
    Show();
    CXTPToolBar& bar = pane->GetToolBar();
    ASSERT_EQ(bar.GetButtonCount(), 6);
    for (int id : {111, 115, 112, 116, 113, 114})
        EXPECT_TRUE(bar.FindButton(id)->GetEnabled()) << id;
    EXPECT_FALSE(Menu(0, C::COL_NAME).isEmpty());

    // The operator may look and add but neither change nor delete. Each of the checks below
    // follows from one of these four points.
    ZrUserRole::GetInstance()->SetRoleRight(ROLE_OPERATOR, MODULE_TASK, RIGHT_VIEW | RIGHT_ADD);
    LogInAs(ROLE_OPERATOR);
    // The table is built again after the login, so its buttons and cells follow the operator's
    // rights.
    Show();
    EXPECT_FALSE(Editable(0, C::COL_NAME));
    EXPECT_TRUE(Menu(0, C::COL_NAME).isEmpty());
    EXPECT_TRUE(pane->GetToolBar().FindButton(111)->GetEnabled());
    EXPECT_FALSE(pane->GetToolBar().FindButton(113)->GetEnabled());
    MessageBoxRecorder boxes;
    // A row is selected so that the refusal comes from the missing right and not from an empty
    // selection.
    Grid().selectionModel()->select(Grid().IndexOf(Row(0), 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_FALSE(table->OnDel()) << "the command checks the right too";
    EXPECT_EQ(seq->GetCount(), 1);

    LogInAs(ROLE_ADMIN);
    // The administrator has every right needed here, so whatever is closed now is closed by the
    // read-only flag alone.
    Show(nullptr, true);
    EXPECT_EQ(pane->GetToolBar().GetButtonCount(), 0) << "read-only: no tool bar";
    EXPECT_FALSE(Editable(0, C::COL_NAME));
}

TEST_F(TaskTable, ContextMenuFollowsTheTaskStateAndColumn)
{
    AddTasks(2);
    // One row of each kind: the waiting task is offered fills and pastes, the stopped one only the
    // corrections that have dialogs of their own.
    Task(1)->State = TASK_STOP;
    Show();
    struct Case {
        int row;
        int column;
        const char* entries;
    };
    // The entries are joined by commas, and an empty text stands for no menu. Pasting is offered
    // for the sample ID and the weight, but not where a value is chosen from a list or built from
    // placeholders.
    const Case cases[] = {
        {0, C::COL_SAMPLEID, "填充,从excel粘贴"}, {0, C::COL_CHROMNAME, "填充"},
        {0, C::COL_MASSIC, "填充,从excel粘贴"},  {0, C::COL_VIAL, "填充"},
        {0, C::COL_MED, "填充"},                 {0, C::COL_STATE, ""},
        {1, C::COL_STATE, "设置为等待"},         {1, C::COL_NAME, "修改名称"},
        {1, C::COL_DILUTE, "修改配比"},          {1, C::COL_SAMPLETYPE, "修改样品类型"},
        {1, C::COL_LOOP, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Menu(c.row, c.column).join(','), QString::fromUtf8(c.entries)) << c.row << "/" << c.column;
}

TEST_F(TaskTable, NewTasksTakeTheSequenceDefaultsThenCopyThePrevious)
{
    // The sequence is still empty, so the first new task has no predecessor and must take the
    // sequence's defaults.
    Show();
    ASSERT_TRUE(table->OnNew());
    IC_Task* first = Task(0);
    EXPECT_EQ(first->m_name, "样品1");
    EXPECT_EQ(first->MedGuid, method->m_guid);
    EXPECT_NE(first->GetAnalyseMed(), method) << "a copy of the sequence's method";
    EXPECT_EQ(first->IntegralGuid, "INT-1");
    EXPECT_EQ(first->PrintTemplateGuid, "PT-1");
    EXPECT_EQ(first->VialNum, 1);

    // Changed in memory only. The next new task copies the object and not its row, so it still
    // gets "S1", with the vial one further: 59 becomes 60, and the task after that stays at 60.
    first->SampleID = "S1";
    first->VialNum = 59;
    ASSERT_TRUE(table->OnNew());
    ASSERT_TRUE(table->OnNew());
    EXPECT_EQ(Task(1)->m_name, "样品2");
    EXPECT_NE(Task(1)->m_guid, first->m_guid);
    EXPECT_EQ(Task(1)->SampleID, "S1");
    EXPECT_EQ(Task(1)->VialNum, 60);
    EXPECT_EQ(Task(2)->VialNum, 60) << "never past the vial count";
    EXPECT_EQ(Column(C::COL_CHECK), (std::vector<QString>{"1", "2", "3"}));
    EXPECT_EQ(Grid().GetFocusedRow()->GetIndex(), 2);

    // Inserting at the top takes no previous task.
    Grid().SetFocusedRow(Row(0));
    ASSERT_TRUE(table->OnInsert());
    EXPECT_EQ(Task(0)->m_name, "样品4");
    EXPECT_EQ(Task(0)->SampleID, "");
    EXPECT_EQ(Task(0)->VialNum, 1);
    EXPECT_EQ(Column(C::COL_NAME), (std::vector<QString>{"样品4", "样品1", "样品2", "样品3"}));
    EXPECT_EQ(Column(C::COL_CHECK), (std::vector<QString>{"1", "2", "3", "4"}));
    // The focus stays with the same task, which the insertion has moved from row 0 to row 1.
    EXPECT_EQ(Grid().GetFocusedRow()->GetIndex(), 1);
    // The order is kept in SortIndex. An insertion has to renumber the rows behind it, or the list
    // would come back in another order after a reload.
    EXPECT_EQ(db.Value("select group_concat(Name order by SortIndex) from tb_Task where bDel = 0"),
              "样品4,样品1,样品2,样品3");

    // The script is set before the command, because the command does not return until its dialog
    // is closed. Two rows are asked for.
    OnNextDialog<ZrSetRowsDlg>([](ZrSetRowsDlg& d) {
        Child<QLineEdit>(d, "1005")->setText("2");
        d.findChild<QPushButton*>("1")->click();
    });
    ASSERT_TRUE(table->OnInsertMulti());
    EXPECT_EQ(Column(C::COL_NAME), (std::vector<QString>{"样品4", "样品5", "样品6", "样品1", "样品2", "样品3"}));
    // The focused task moves down by the two inserted rows, from 1 to 3.
    EXPECT_EQ(Grid().GetFocusedRow()->GetIndex(), 3) << "the row focused before";
    EXPECT_EQ(Records().front(), "新建序列任务‘样品1’");
    EXPECT_EQ(Records().back(), "插入序列任务‘样品6’");

    MessageBoxRecorder boxes;
    // A rebuilt table has no focused row and so no place to insert at; the user is told to select
    // one.
    Show();
    ASSERT_EQ(Grid().GetFocusedRow(), nullptr);
    EXPECT_FALSE(table->OnInsert());
    EXPECT_EQ(boxes.texts, (std::vector<QString>{"请选中行插入"}));
}

TEST_F(TaskTable, DeletingStopsAtARunningTask)
{
    AddTasks(4);
    Task(2)->State = TASK_RUNNING;
    Show();
    // t2, t3 and t4 are selected, with the running t3 in the middle. The deletion goes through
    // them in order: t2 is removed, t3 stops it, and t4 stays although it was selected.
    for (int i : {1, 2, 3})
        Grid().selectionModel()->select(Grid().IndexOf(Row(i), 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Noted now, because after the deletion index 1 is another task.
    const std::string gone = Task(1)->m_guid;
    MessageBoxRecorder boxes;
    ReasonAnswer reasons("dup");
    // The answer is false although one task is gone: it tells that the selection was not deleted
    // in full, not that nothing happened.
    EXPECT_FALSE(table->OnDel());
    EXPECT_EQ(boxes.texts, (std::vector<QString>{"确定删除吗，删除后不可撤销！", "当前任务正在运行，不可删除！"}));
    EXPECT_EQ(Column(C::COL_NAME), (std::vector<QString>{"t1", "t3", "t4"}));
    EXPECT_EQ(Column(C::COL_CHECK), (std::vector<QString>{"1", "2", "3"}));
    // Deleting marks the row and leaves it in the table, so queries for live tasks have to test
    // bDel.
    EXPECT_EQ(db.Value("select bDel from tb_Task where Guid = '" + gone + "'"), "1");
    EXPECT_EQ(Records(), (std::vector<std::string>{"删除序列任务‘t2’ | dup"}));

    // Cancelling the confirmation deletes nothing.
    MessageBoxRecorder no(IDCANCEL);
    Grid().selectionModel()->select(Grid().IndexOf(Row(0), 0),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_FALSE(table->OnDel());
    EXPECT_EQ(seq->GetCount(), 3);

    // The grid's own row delete asks and records the same way.
    MessageBoxRecorder yes;
    EXPECT_TRUE(table->DeleteItemData(Row(0)));
    EXPECT_EQ(Column(C::COL_NAME), (std::vector<QString>{"t3", "t4"}));
    EXPECT_EQ(Records().back(), "删除序列任务‘t1’ | dup");
    // Row 0 is now the running t3, as t1 has just gone from above it.
    EXPECT_FALSE(table->DeleteItemData(Row(0)));
    EXPECT_EQ(yes.texts.back(), "当前任务正在运行，不可删除！");
    EXPECT_EQ(seq->GetCount(), 2);
}

TEST_F(TaskTable, RenamingAFinishedTaskShowsTheNewNames)
{
    AddTasks(1);
    // A finished task cannot be edited in its cells; its names are changed through this dialog
    // instead.
    Task(0)->State = TASK_FINISH;
    Show();
    ReasonAnswer reasons;
    OnNextDialog<ZrChangeTaskNameDlg>([](ZrChangeTaskNameDlg& d) {
        d.findChild<QLineEdit*>("5001")->setText("S-9");
        d.findChild<QLineEdit*>("5002")->setText("renamed");
        d.findChild<QPushButton*>("1")->click();
    });
    ASSERT_TRUE(table->RClickChangeName(Row(0)));
    EXPECT_EQ(Cell(0, C::COL_SAMPLEID), "S-9");
    EXPECT_EQ(Cell(0, C::COL_NAME), "renamed");
    EXPECT_EQ(Stored(Task(0), "Name"), "renamed");
    // Two fields were changed, but the dialog is one change and asks once.
    EXPECT_EQ(reasons.asked, 1);
}

TEST_F(TaskTable, FillsNumberTheRowsAndSkipTasksThatCannotRun)
{
    AddTasks(5);
    Task(2)->State = TASK_FINISH;
    Show();
    ReasonAnswer reasons;
    // Four rows from "S009" in steps of 1. The digits keep their width, so 010 follows 009, and
    // the finished third task uses up its number without taking it: the fourth row gets S012 and
    // the fifth nothing.
    OnNextDialog<ZrFillTextDlg>([](ZrFillTextDlg& d) {
        Child<QLineEdit>(d, "1006")->setText("S009");
        Child<QLineEdit>(d, "1005")->setText("4");
        d.findChild<QCheckBox*>("5008")->setChecked(true);
        Child<QLineEdit>(d, "1007")->setText("1");
        d.findChild<QPushButton*>("1")->click();
    });
    ASSERT_TRUE(table->FillStringInfo(C::COL_SAMPLEID, Row(0)));
    EXPECT_EQ(Column(C::COL_SAMPLEID), (std::vector<QString>{"S009", "S010", "", "S012", ""}));
    EXPECT_EQ(Stored(Task(3), "SampleID"), "S012");
    EXPECT_EQ(reasons.asked, 1) << "one reason for the whole fill";

    // The third task can run again, so the next fills must reach it as well. The table is rebuilt
    // because the state was changed behind its back.
    Task(2)->State = TASK_WAIT;
    Show();
    // Five rows from 58 would run to 62. The numbers stop at the vial count, so the last three
    // rows share 60.
    OnNextDialog<ZrFillNumberDlg>([](ZrFillNumberDlg& d) {
        Child<QLineEdit>(d, "1008")->setText("58");
        Child<QLineEdit>(d, "1005")->setText("5");
        d.findChild<QPushButton*>("1")->click();
    });
    ASSERT_TRUE(table->FillNumberInfo(C::COL_VIAL, Row(0)));
    EXPECT_EQ(Column(C::COL_VIAL), (std::vector<QString>{"58", "59", "60", "60", "60"}));
    EXPECT_EQ(db.Value("select group_concat(VialNum order by SortIndex) from tb_Task"), "58,59,60,60,60");

    // Nine rows are asked for, but only two are left from row 3 on. The fill ends with the last
    // row and is no failure.
    OnNextDialog<ZrFillNumberDlg>([](ZrFillNumberDlg& d) {
        EXPECT_FALSE(Child<QLineEdit>(d, "1007")->isVisible()) << "no increments for weights";
        Child<QLineEdit>(d, "1008")->setText("0.25");
        Child<QLineEdit>(d, "1005")->setText("9");
        d.findChild<QPushButton*>("1")->click();
    });
    ASSERT_TRUE(table->FillNumberInfo(C::COL_MASSIC, Row(3)));
    EXPECT_EQ(Column(C::COL_MASSIC), (std::vector<QString>{"1.0000", "1.0000", "1.0000", "0.2500", "0.2500"}));
}

TEST_F(TaskTable, PasteTakesEveryLineEndingAndTheLastLine)
{
    AddTasks(4);
    // Stands in the middle of the pasted range: its line of the clipboard is passed over, not
    // moved on to the next task.
    Task(2)->State = TASK_FINISH;
    Task(3)->State = TASK_PAUSE;
    // The only loop of this task is the current one, so it can still run and takes the paste.
    Task(3)->CurIndex = 1;
    Show();
    ReasonAnswer reasons;
    struct Case {
        const char* clip;
        std::vector<QString> names;
    };
    // Pasting starts at the second row. In the first case "a" goes to t2, "b" falls on the
    // finished t3 and is dropped, and "c" goes to t4. Only the text before the tab counts, and the
    // ending after the last line adds no empty line.
    const Case cases[] = {
        {"a\tx\r\nb\r\nc\r\n", {"t1", "a", "t3", "c"}},
        {"d\ne\nf", {"t1", "d", "t3", "f"}},
        {"g", {"t1", "g", "t3", "f"}},
    };
    for (const Case& c : cases) {
        QApplication::clipboard()->setText(QString::fromUtf8(c.clip));
        ASSERT_TRUE(table->CopyFromExcelString(C::COL_NAME, Row(1))) << c.clip;
        EXPECT_EQ(Column(C::COL_NAME), c.names) << c.clip;
    }
    // The second line is empty and counts as 0, so it overwrites the second row. The newline after
    // it only ends it, and the third row keeps 1.
    QApplication::clipboard()->setText("2.5\tz\n\n");
    ASSERT_TRUE(table->CopyFromExcelNumber(C::COL_MATEVOL, Row(0)));
    EXPECT_EQ(Column(C::COL_MATEVOL), (std::vector<QString>{"2.5000", "0.0000", "1.0000", "1.0000"}));
    EXPECT_EQ(Stored(Task(1), "MateVol"), "0");
    EXPECT_FALSE(table->CopyFromExcelNumber(C::COL_NAME, Row(0))) << "not a number column";
}

TEST_F(TaskTable, PastedNumbersAreStoredAsWrittenOrAllRefusedBeforeTheReason)
{
    AddTasks(3);
    Show();
    host->show();
    ReasonAnswer reasons;
    MessageBoxRecorder boxes;
    struct Case {
        const char* clip;
        const char* stored;   // MateVol of the tasks in order
        const char* box;      // the refusal, or none
    };
    // Only the first case is taken; the others must leave its values in place. "4" alone would be
    // valid, but a bad second line refuses the whole paste, so no task is changed before every
    // line has been read.
    const Case cases[] = {
        {"2.5\r\n3\r\n", "2.5,3,1", nullptr},
        {"4\r\n12abc\r\n", "2.5,3,1", "定容体积 \"12abc\" 不是 0 及以上的数字（至多 4 位小数）"},
        {"2,5x\r\n", "2.5,3,1", "定容体积 \"2,5x\" 不是 0 及以上的数字（至多 4 位小数）"},
        {"0.12345\r\n", "2.5,3,1", "定容体积 \"0.12345\" 不是 0 及以上的数字（至多 4 位小数）"},
        {"4\r\n-1\r\n", "2.5,3,1", "定容体积 -1 不在 0 及以上的范围内"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        const int asked = reasons.asked;
        const size_t records = Records().size();
        boxes.texts.clear();
        QApplication::clipboard()->setText(QString::fromUtf8(c.clip));
        // The answer 2 takes the paste entry. Going through a real right click shows that the
        // check also holds on the way a user pastes.
        MenuAnswer menu(2);
        const QPoint at = Grid().visualRect(Grid().IndexOf(Row(0), C::COL_MATEVOL)).center();
        QTest::mouseClick(Grid().viewport(), Qt::RightButton, Qt::NoModifier, at);
        ASSERT_EQ(menu.entries, (std::vector<QString>{"填充", "从excel粘贴"}));
        EXPECT_EQ(db.Value("select group_concat(MateVol order by SortIndex) from tb_Task"), c.stored);
        EXPECT_EQ(Column(C::COL_MATEVOL), (std::vector<QString>{"2.5000", "3.0000", "1.0000"}));
        if (c.box) {
            EXPECT_EQ(boxes.texts, std::vector<QString>{QString::fromUtf8(c.box)});
            EXPECT_EQ(reasons.asked, asked) << "no reason asked for a refused paste";
            EXPECT_EQ(Records().size(), records);
        } else {
            EXPECT_TRUE(boxes.texts.empty());
            EXPECT_EQ(reasons.asked, asked + 1);
            // One question covers the whole paste, but each of the two changed tasks gets its own
            // record.
            EXPECT_EQ(Records().size(), records + 2);
        }
    }
}

TEST_F(TaskTable, ClearWaitsForTasksToRunAndResetAsksAReason)
{
    AddTasks(2);
    // A single task that is not waiting is enough to refuse the clearing, before any reason is
    // asked.
    Task(1)->State = TASK_STOP;
    Show();
    MessageBoxRecorder boxes;
    ReasonAnswer reasons("again");
    EXPECT_FALSE(table->OnRemoveAll());
    EXPECT_EQ(boxes.texts, (std::vector<QString>{"当前序列非等待状态任务，不可清空！"}));

    // The reset makes the stopped task wait again, in memory, in its row and in its cell. This is
    // what lets the same clearing succeed afterwards.
    ASSERT_TRUE(table->RClickReset(Row(1)));
    EXPECT_EQ(Task(1)->State, TASK_WAIT);
    EXPECT_EQ(Stored(Task(1), "State"), "0");
    EXPECT_TRUE(Editable(1, C::COL_NAME));
    EXPECT_EQ(Cell(1, C::COL_STATE), "等待");

    ASSERT_TRUE(table->OnRemoveAll());
    EXPECT_EQ(Grid().GetRows()->GetCount(), 0);
    EXPECT_EQ(db.Value("select count(*) from tb_Task where bDel = 0"), "0");
    EXPECT_EQ(reasons.asked, 2);
    // Clearing leaves one record that names the sequence, and not one for each task.
    EXPECT_EQ(Records(), (std::vector<std::string>{"序列任务设置为等待‘t2’ | again", "清空序列任务‘s’ | again"}));
}

TEST_F(TaskTable, AnAutosamplerTrayPicksTheVials)
{
    ZrDevice* as = MakeDevice("ASK8");
    ASSERT_NE(as, nullptr);
    // The device has to be part of the instrument before Show, because the table takes its vial
    // list and the vials' texts from the autosampler it finds.
    instrument->AddDevice(as);
    AddTasks(1);
    Show();
    ASSERT_NE(table->GetAS(), nullptr);
    const int count = table->GetVialCount();
    EXPECT_GT(count, 60);
    EXPECT_EQ(table->GetColumn(C::COL_VIAL)->GetEditOptions()->GetConstraints()->GetCount(), count);
    EXPECT_EQ(Cell(0, C::COL_VIAL), "R 1") << "the model's vial text";
    EXPECT_TRUE(Editable(0, C::COL_NAME));

    // The tray's click lands in the focused row.
    ReasonAnswer reasons;
    // UpdateSampleNo names no row, so the one to change must be focused first. The last vial is
    // taken, and the number after it is ignored without touching the store.
    Grid().SetFocusedRow(Row(0));
    table->UpdateSampleNo(count);
    EXPECT_EQ(Stored(Task(0), "VialNum"), std::to_string(count));
    table->UpdateSampleNo(count + 1);
    EXPECT_EQ(Stored(Task(0), "VialNum"), std::to_string(count)) << "no vial past the tray";
}

TEST_F(TaskTable, ChromNameButtonAppendsAPlaceholder)
{
    AddTasks(2);
    // Existing text, to show that a chosen placeholder is put behind it and does not replace it.
    Task(0)->ChromName = "x_";
    Task(1)->State = TASK_FINISH;
    Show();
    ReasonAnswer reasons;
    // The answer 1 brings "%#", while the first entry listed stands for "%s", so the number is not
    // to be read as the first line of the menu.
    MenuAnswer vial(1);
    ClickCellButton(0, C::COL_CHROMNAME);
    // The click is only queued, so the stored name is awaited.
    ASSERT_TRUE(PumpUntil([&] { return Stored(Task(0), "ChromName") == "x_%#"; }));
    EXPECT_EQ(Cell(0, C::COL_CHROMNAME), "x_%#");
    ASSERT_EQ(vial.entries.size(), 13u);
    EXPECT_EQ(vial.entries.front(), "样品名称(%s)");
    EXPECT_EQ(vial.entries.back(), "进样体积(μL%v)");
    EXPECT_FALSE(table->ChooseChromNameToken(Rec(1))) << "a finished task opens no menu";
    // Still the single menu from the first row: the finished task was turned away before one was
    // built.
    EXPECT_EQ(vial.shown, 1);
}

TEST_F(TaskTable, MethodButtonAndMethodFillChooseAnotherMethod)
{
    auto* second = instrument->CreateAnalyseMed();
    second->m_name = "M2";
    instrument->AddMed(second);
    AddTasks(3);
    Show();
    ReasonAnswer reasons("switch");
    // The script for the dialog is set after the click; this works because the click is handled
    // only when events run again.
    ClickCellButton(0, C::COL_MED, [] {
        OnNextDialog<IC_TaskSelMedDlg>([](IC_TaskSelMedDlg& d) {
            QComboBox* methods = d.findChild<QComboBox*>("1126");
            // The dialog has to open on the method the task has now, or accepting it unchanged
            // would switch the method.
            EXPECT_EQ(methods->currentText(), QString("M1"));
            methods->setCurrentIndex(methods->findText("M2"));
            d.findChild<QPushButton*>("1")->click();
        });
    });
    ASSERT_TRUE(PumpUntil([&] { return Task(0)->MedName == "M2"; }));
    EXPECT_EQ(Stored(Task(0), "MedName"), "M2");
    EXPECT_EQ(Cell(0, C::COL_MED), "M2");
    EXPECT_EQ(Records(), (std::vector<std::string>{"序列任务修改选择方法‘t1’ | switch"}));

    OnNextDialog<ZrFillMedDlg>([](ZrFillMedDlg& d) {
        QComboBox* methods = d.findChild<QComboBox*>("1126");
        methods->setCurrentIndex(methods->findText("M2"));
        d.findChild<QLineEdit*>("1005")->setText("2");
        d.findChild<QPushButton*>("1")->click();
    });
    ASSERT_TRUE(table->FillMedInfo(C::COL_MED, Row(1)));
    EXPECT_EQ(Column(C::COL_MED), (std::vector<QString>{"M2", "M2", "M2"}));
    EXPECT_EQ(db.Value("select group_concat(MedName order by SortIndex) from tb_Task"), "M2,M2,M2");
    // One reason for the button and one for the fill, although the fill changed two tasks.
    EXPECT_EQ(reasons.asked, 2);
}

TEST_F(TaskTable, TheMethodChoiceReprocessesTheChromatogramsOnlyWhenAsked)
{
    // The method's GUID in the name keeps it apart from other entries of the shared manager, since
    // the dialog's entry is found by its text.
    IntegralInfo* steep = ZrIntegralMgr::GetInstance()->AddIntegral(std::string("steep ") + method->m_guid);
    ASSERT_NE(steep, nullptr);
    // The slope marks the method: a chromatogram showing 0.25 was processed anew, one showing the
    // default was left alone.
    steep->Slope = 0.25;
    AddTasks(2);
    // A paused task with an injection made and one to go.
    std::vector<IC_Chromatogram*> chroms;
    for (int i = 0; i < 2; ++i) {
        Task(i)->LoopCount = 2;
        Task(i)->CurIndex = 1;
        Task(i)->State = TASK_PAUSE;
        // Gives each task a chromatogram of its own, made before the choice, so there is something
        // to recalculate.
        chroms.push_back(IC_ChromatogramMgr::GetInstance()->CreateChromatogram(Task(i)));
        ASSERT_TRUE(ZrDBTool::GetInstance().UpdateStopInfo(chroms.back()));
    }
    Show();
    ReasonAnswer reasons;
    // The two rows differ only in the check box. Both tasks take the new integration method for
    // what is still to be injected, but only the second row's chromatogram may change.
    for (int row : {0, 1}) {
        const bool recalc = row == 1;
        SCOPED_TRACE(recalc ? "recalculated" : "kept");
        OnNextDialog<IC_TaskSelMedDlg>([recalc, steep](IC_TaskSelMedDlg& d) {
            QComboBox* integrals = Child<QComboBox>(d, "1116");
            integrals->setCurrentIndex(integrals->findText(QString::fromStdString(steep->m_name)));
            if (recalc)
                Child<QCheckBox>(d, "5008")->click();
            Child<QPushButton>(d, "1")->click();
        });
        ASSERT_TRUE(table->ClickBtnSelMed(Rec(row)));
        EXPECT_EQ(Task(row)->IntegralGuid, steep->m_guid);
        EXPECT_EQ(Stored(Task(row), "IntegralGuid"), steep->m_guid);
        EXPECT_DOUBLE_EQ(chroms[row]->GetIntegral()->Slope, recalc ? 0.25 : IntegralInfo().Slope);
    }
    EXPECT_EQ(reasons.asked, 2);
}

// A task whose row refuses a new integration method or calibration keeps
// the ones its row holds; the method fill names it, the method button says
// the setting was not stored.
TEST_F(TaskTable, ATaskWhoseRowRefusedTheMethodChoiceKeepsItsOwnAndIsNamed)
{
    IntegralInfo* steep = ZrIntegralMgr::GetInstance()->AddIntegral(std::string("refused ") + method->m_guid);
    ASSERT_NE(steep, nullptr);
    IC_CalibrateData* cal = IC_CalibrateDataMgr::GetInstance()->CreateCalibrateData();
    cal->m_name = "拒存校准";
    AddTasks(3);
    Show();
    ReasonAnswer reasons;
    // The database itself refuses each update of the third task's row and lets the others through,
    // so one fill meets a success and a failure.
    ASSERT_TRUE(db.Exec("create trigger refuse_task before update on tb_Task for each row begin if new.Guid = '" +
                        Task(2)->m_guid +
                        "' then signal sqlstate '45000' set message_text = 'refused by the test'; end if; end"));
    // Shared by the two dialogs, which use the same object names for these lists.
    auto choose = [steep](QDialog& d) {
        QComboBox* integrals = d.findChild<QComboBox*>("1116");
        integrals->setCurrentIndex(integrals->findText(QString::fromStdString(steep->m_name)));
        QComboBox* cals = d.findChild<QComboBox*>("1033");
        cals->setCurrentIndex(cals->findText(QStringLiteral("拒存校准")));
    };
    // Compares the task with its own row, whatever that holds, so it serves the stored change as
    // well as the refused one.
    auto keptAsStored = [&](int row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(Task(row)->IntegralGuid, Stored(Task(row), "IntegralGuid"));
        EXPECT_EQ(Task(row)->CalibrateGuid, Stored(Task(row), "CalibrateGuid"));
    };
    {
        MessageBoxRecorder boxes;
        OnNextDialog<ZrFillMedDlg>([&](ZrFillMedDlg& d) {
            choose(d);
            d.findChild<QLineEdit*>("1005")->setText("2");
            d.findChild<QPushButton*>("1")->click();
        });
        // The fill counts as done even though one task refused it. The box with the task's name is
        // the only sign of the failure, so the return value alone does not show it.
        ASSERT_TRUE(table->FillMedInfo(C::COL_MED, Row(1)));
        EXPECT_EQ(boxes.texts, std::vector<QString>{QStringLiteral("以下任务设置保存失败：\nt3")});
    }
    // Only the task whose change was stored stands in the trail.
    EXPECT_EQ(Records(), (std::vector<std::string>{"序列任务修改选择方法‘t2’ | why"}));
    EXPECT_EQ(Stored(Task(1), "IntegralGuid"), steep->m_guid);
    EXPECT_EQ(Stored(Task(1), "CalibrateGuid"), cal->m_guid);
    keptAsStored(1);
    keptAsStored(2);
    EXPECT_NE(Task(2)->IntegralGuid, steep->m_guid);
    EXPECT_NE(Task(2)->CalibrateGuid, cal->m_guid);
    {
        MessageBoxRecorder boxes;
        OnNextDialog<IC_TaskSelMedDlg>([&](IC_TaskSelMedDlg& d) {
            choose(d);
            d.findChild<QPushButton*>("1")->click();
        });
        // The same refusal through the button: the answer is again true and the failure is told in
        // a box, here without a name because a single task is concerned.
        ASSERT_TRUE(table->ClickBtnSelMed(Rec(2)));
        EXPECT_EQ(boxes.texts, std::vector<QString>{QStringLiteral("设置保存失败")});
    }
    keptAsStored(2);
    EXPECT_EQ(Records().size(), 1u) << "a refused choice is no change";
    EXPECT_NE(Task(2)->CalibrateGuid, cal->m_guid);
    ASSERT_TRUE(db.Exec("drop trigger refuse_task"));
}

// An analysis method the task's row refuses: the task keeps the method its
// row names (its copy, GUID, name and cell) and the table says so, from
// the method button and from the method fill.
TEST_F(TaskTable, ATaskWhoseRowRefusedAnotherAnalysisMethodKeepsItsOwn)
{
    auto* second = instrument->CreateAnalyseMed();
    second->m_name = "M2";
    instrument->AddMed(second);
    AddTasks(2);
    Show();
    ReasonAnswer reasons;
    // The operator <=> also compares nulls, so the trigger fires only when the method GUID really
    // changes; other updates of the row still pass.
    ASSERT_TRUE(db.Exec("create trigger refuse_method before update on tb_Task for each row begin "
                        "if not (new.MedGuid <=> old.MedGuid) then signal sqlstate '45000' "
                        "set message_text = 'refused by the test'; end if; end"));
    auto chooseM2 = [](QDialog& d) {
        QComboBox* methods = d.findChild<QComboBox*>("1126");
        methods->setCurrentIndex(methods->findText("M2"));
    };
    struct Case {
        const char* what;
        std::function<void()> choose;
        QString told;
    };
    // The same refusal on both ways to another method. The second case relies on the first having
    // left both tasks on M1, which the checks after each case make sure of.
    const Case cases[] = {
        {"method button",
         [&] {
             OnNextDialog<IC_TaskSelMedDlg>([&](IC_TaskSelMedDlg& d) {
                 chooseM2(d);
                 d.findChild<QPushButton*>("1")->click();
             });
             ASSERT_TRUE(table->ClickBtnSelMed(Rec(0)));
         },
         QStringLiteral("设置保存失败")},
        {"method fill",
         [&] {
             // Two rows from the top, so both tasks are refused and both names must stand in the
             // box, one to a line.
             OnNextDialog<ZrFillMedDlg>([&](ZrFillMedDlg& d) {
                 chooseM2(d);
                 d.findChild<QLineEdit*>("1005")->setText("2");
                 d.findChild<QPushButton*>("1")->click();
             });
             ASSERT_TRUE(table->FillMedInfo(C::COL_MED, Row(0)));
         },
         QStringLiteral("以下任务设置保存失败：\nt1\nt2")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        MessageBoxRecorder boxes;
        k.choose();
        EXPECT_EQ(boxes.texts, std::vector<QString>{k.told});
        for (int row : {0, 1}) {
            SCOPED_TRACE(row);
            EXPECT_EQ(Stored(Task(row), "MedName"), "M1");
            EXPECT_EQ(Task(row)->MedName, "M1");
            EXPECT_EQ(Task(row)->MedGuid, method->m_guid);
            // The copy is checked beside the name and the GUID, because a half-undone choice could
            // leave the task showing M1 while it runs M2.
            ASSERT_NE(Task(row)->GetAnalyseMed(), nullptr);
            EXPECT_EQ(Task(row)->GetAnalyseMed()->m_name, "M1");
            EXPECT_EQ(Cell(row, C::COL_MED), "M1");
        }
        EXPECT_TRUE(Records().empty()) << "a refused method is no change";
    }
    ASSERT_TRUE(db.Exec("drop trigger refuse_method"));
}

// A calibration chosen with "重新计算" whose new quantitation the store
// refuses: the table says the setting was not stored, and the chromatogram
// keeps the calibration its row holds.
TEST_F(TaskTable, ARefusedRequantitationOfTheChosenCalibrationIsTold)
{
    AddTasks(1);
    Task(0)->LoopCount = 2;
    Task(0)->CurIndex = 1;
    Task(0)->State = TASK_PAUSE;
    IC_Chromatogram* chrom = IC_ChromatogramMgr::GetInstance()->CreateChromatogram(Task(0));
    // Has to come before the trigger below, which refuses every update of a chromatogram.
    ASSERT_TRUE(ZrDBTool::GetInstance().UpdateStopInfo(chrom));
    IC_CalibrateData* cal = IC_CalibrateDataMgr::GetInstance()->CreateCalibrateData();
    cal->m_name = "拒存校准";
    Show();
    ReasonAnswer reasons;
    // Only chromatograms are refused. The task's own row can still take the new calibration, so
    // the two tables part ways here.
    ASSERT_TRUE(db.Exec("create trigger refuse_chrom before update on tb_chromatogram for each row "
                        "signal sqlstate '45000' set message_text = 'refused by the test'"));
    MessageBoxRecorder boxes;
    OnNextDialog<IC_TaskSelMedDlg>([](IC_TaskSelMedDlg& d) {
        QComboBox* cals = Child<QComboBox>(d, "1033");
        cals->setCurrentIndex(cals->findText(QStringLiteral("拒存校准")));
        Child<QCheckBox>(d, "5008")->click();
        Child<QPushButton>(d, "1")->click();
    });
    // The result is not checked; the outcome is judged by the box and by what the rows hold.
    table->ClickBtnSelMed(Rec(0));
    ASSERT_TRUE(db.Exec("drop trigger refuse_chrom"));
    EXPECT_EQ(boxes.texts, std::vector<QString>{QStringLiteral("设置保存失败")});
    EXPECT_EQ(Stored(Task(0), "CalibrateGuid"), cal->m_guid);
    // Memory is compared with the row, so the object must not keep a calibration that the store
    // turned down.
    EXPECT_EQ(chrom->GetCalibrateGuid(),
              db.Value("select CalibrateGuid from tb_chromatogram where Guid = '" + chrom->m_guid + "'"));
    EXPECT_NE(chrom->GetCalibrateGuid(), cal->m_guid);
}

// Weight, make-up volume and dilution are never negative: typed or pasted,
// a negative is refused with the field, the value and the range, and
// neither the task, the store nor the trail take it, nor is a reason
// asked; 0 (counted as 1) is taken. The change dialog of a finished task
// refuses the minus key.
TEST_F(TaskTable, NegativeAmountsAreRefusedWhereTypedOrPasted)
{
    AddTasks(2);
    // The finished task cannot take edits in its cells; it serves the change dialog at the end and
    // must keep its values until then.
    Task(1)->State = TASK_FINISH;
    Show();
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    ReasonAnswer reasons;
    struct Case {
        int column;
        const char* stored;
        const char* name;
    };
    const Case cases[] = {
        {C::COL_MASSIC, "Massic", "重量"},
        {C::COL_MATEVOL, "MateVol", "定容体积"},
        {C::COL_DILUTE, "Dilute", "稀释倍数"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        {
            MessageBoxRecorder boxes;
            ASSERT_TRUE(CellTyping::Type(Grid(), 0, c.column, "-2"));
            EXPECT_EQ(boxes.texts, std::vector<QString>{name + " -2 不在 0 及以上的范围内"});
        }
        {
            MessageBoxRecorder boxes;
            // The second line is valid, but the negative first one refuses the paste as a whole.
            QApplication::clipboard()->setText("-0.5\r\n3\r\n");
            MenuAnswer menu(2);
            const QPoint at = Grid().visualRect(Grid().IndexOf(Row(0), c.column)).center();
            QTest::mouseClick(Grid().viewport(), Qt::RightButton, Qt::NoModifier, at);
            ASSERT_EQ(menu.entries, (std::vector<QString>{"填充", "从excel粘贴"}));
            EXPECT_EQ(boxes.texts, std::vector<QString>{name + " -0.5 不在 0 及以上的范围内"});
        }
        EXPECT_EQ(Stored(Task(0), c.stored), "1");
        EXPECT_EQ(Stored(Task(1), c.stored), "1");
        EXPECT_EQ(Cell(0, c.column), "1.0000");
        // Stays at zero through all three columns, since nothing has been accepted yet. The 0
        // typed after the loop brings the first question.
        EXPECT_EQ(reasons.asked, 0);
        EXPECT_TRUE(Records().empty());
    }
    // 0 stands for 1 in the results: taken as typed.
    ASSERT_TRUE(CellTyping::Type(Grid(), 0, C::COL_DILUTE, "0"));
    EXPECT_EQ(Stored(Task(0), "Dilute"), "0");
    EXPECT_EQ(reasons.asked, 1);

    MessageBoxRecorder boxes;
    OnNextDialog<ZrChangeTaskMassicDlg>([](ZrChangeTaskMassicDlg& d) {
        // Each of the three fields is emptied first, so the minus would be its first character.
        // The key leaves the field empty and raises one box, which makes the three boxes counted
        // below.
        for (const char* id : {"1000", "1001", "1002"}) {
            auto* edit = Child<CEditNumber>(d, id);
            edit->clear();
            QTest::keyClick(edit, Qt::Key_Minus);
            EXPECT_EQ(edit->text(), QString()) << id;
        }
        // Leaves the dialog without accepting it, which is why the call answers false and the row
        // keeps its three values.
        d.findChild<QPushButton*>("2")->click();
    });
    EXPECT_FALSE(table->RClickChangeMassic(Row(1)));
    EXPECT_EQ(boxes.texts, std::vector<QString>(3, QStringLiteral("不能为负值")));
    EXPECT_EQ(db.Value("select concat(Massic, ',', MateVol, ',', Dilute) from tb_Task where Guid = '" +
                       Task(1)->m_guid + "'"),
              "1,1,1");
}

// The injection volume cell takes the range of the instrument's injection:
// the per-pump's loading at the flow set on the method page (a VQ7Plus
// without autosampler), or the loop of the autosampler under the page's
// mode. A volume outside it is refused where typed or filled, with the
// field, the value and the range; nothing is stored, asked or recorded. A
// volume stored before fails the task's check with its message.
struct InjectVolCase {
    const char* name;
    std::vector<const char*> models;
    const char* ring;   // the autosampler page's loop (3001), or the valve page's flow
    int mode;           // the autosampler page's 进样模式 (3010), -1 for the valve page
    const char* range;
    const char* inside;
    // The first value has two uses: it is typed into the first task and refused, and it is stored
    // directly in the second task to bring up the check message.
    std::vector<const char*> outside;
    const char* checked;   // the check message of a task holding outside[0]
    const char* filled;    // a volume the fill dialog takes and the cell refuses
};

// GoogleTest finds this by the parameter's namespace and uses it in its messages; without it the
// struct would be printed as raw bytes.
void PrintTo(const InjectVolCase& c, std::ostream* os)
{
    *os << c.name;
}

// For a loop of 20 the plain mode allows 1-20 and the full mode 20 alone. The partial mode allows
// half a loop in whole numbers: 21 gives 10, so 11 is already too much. A null in the last place
// leaves out the part about the fill dialog.
const InjectVolCase kInjectVolCases[] = {
    {"PerPumpAtTheSlowestFlow", {"VQ7Plus"}, "0.05", -1, "1-54610", "54610", {"60000", "54611", "0"},
     "进样体积 60000 不在 1-54610 内", "60000"},
    {"PerPumpCappedByTheTable", {"VQ7Plus"}, "5", -1, "1-1000000", "1000000", {"1000001", "0"},
     "进样体积 1000001 不在 1-1000000 内", nullptr},
    {"AutosamplerLoop", {"VQ7", "ASK8"}, "20", 0, "1-20", "20", {"21", "0"}, "进样体积不能大于定量环体积", "21"},
    {"AutosamplerPartialLoop", {"VQ7", "ASK8"}, "21", 1, "1-10", "10", {"11", "0"},
     "部分进样模式，进样体积不能超过一半定量环体积", "11"},
    {"AutosamplerFullLoop", {"VQ7", "ASK8"}, "20", 2, "20-20", "20", {"10", "0"},
     "满环进样模式，进样体积须与定量环体积相同", "10"},
};

class TaskTableInjectVol : public TaskTable, public ::testing::WithParamInterface<InjectVolCase> {
protected:
    // The instrument's method made anew over the models' units, its
    // autosampler or valve page filled as the user does and taken.
    void MethodFromPage(const InjectVolCase& c)
    {
        // The devices come before the method, because CreateAnalyseMed builds its parts from the
        // units the instrument has by then. The fixture's first method was made without any.
        for (const char* model : c.models) {
            ZrDevice* device = MakeDevice(model);
            ASSERT_NE(device, nullptr) << model;
            instrument->AddDevice(device);
        }
        method = instrument->CreateAnalyseMed();
        method->m_name = "M2";
        instrument->AddMed(method);
        // Together with the member set above, this moves the tasks added later and the sequence's
        // default to the new method.
        seq->ChromMedGuid = method->m_guid;
        QWidget pageHost;
        CTabCtrlPane tabsPane;
        ZrMethodTabController tabs(method, OPEN_MODIFY);
        tabs.SetInstrument(instrument);
        tabsPane.SetController(&tabs);
        tabsPane.CreatePaneWnd(QRect(0, 0, 880, 580), &pageHost);
        ZrMethodPropertyBaseDlg* page = nullptr;
        // An autosampler page is taken wherever there is one; the valve page only counts in cases
        // with a negative mode.
        for (ZrMethodPropertyBaseDlg* p : tabs.GetModelPages())
            if (dynamic_cast<ZrMethod_AS*>(p->GetMethod()) ||
                (c.mode < 0 && dynamic_cast<ZrMethod_Valve6VQ7Plus*>(p->GetMethod())))
                page = p;
        ASSERT_NE(page, nullptr);
        page->findChild<CEditNumber*>("3001")->setText(c.ring);
        if (c.mode >= 0)
            page->findChild<QComboBox*>("3010")->setCurrentIndex(c.mode);
        // The fields are filled by code, so the page is marked as changed by hand before Check and
        // Done take its values into the method.
        page->SetChanged(true);
        ASSERT_TRUE(tabs.Check());
        ASSERT_TRUE(tabs.Done());
    }
};

TEST_P(TaskTableInjectVol, TheInjectionVolumeTakesTheRangeOfTheInstrumentsInjection)
{
    const InjectVolCase& c = GetParam();
    MethodFromPage(c);
    AddTasks(2);
    // Written past the cell, which would refuse it. This gives a task whose stored volume no
    // longer suits its instrument, and the state cell must say why.
    Task(1)->InjectVol = std::atoi(c.outside[0]);
    ASSERT_TRUE(Task(1)->Update_Sql(C::COL_INJECTVOL));
    Show();
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    EXPECT_EQ(Cell(1, C::COL_STATE), QString::fromUtf8(c.checked));
    // Still the value of a new task, 25, which is itself outside the ranges that end at 20 or 10.
    // It must stay all the same, because a refused entry changes nothing.
    const std::string kept = Stored(Task(0), "InjectVol");
    ReasonAnswer reasons;
    for (const char* typed : c.outside) {
        SCOPED_TRACE(typed);
        MessageBoxRecorder boxes;
        ASSERT_TRUE(CellTyping::Type(Grid(), 0, C::COL_INJECTVOL, typed));
        EXPECT_EQ(boxes.texts, std::vector<QString>{QStringLiteral("进样体积 %1 不在 %2 内").arg(typed, c.range)});
        EXPECT_EQ(Stored(Task(0), "InjectVol"), kept);
        EXPECT_EQ(Cell(0, C::COL_INJECTVOL), QString::fromStdString(kept));
    }
    if (c.filled) {
        MessageBoxRecorder boxes;
        OnNextDialog<ZrFillNumberDlg>([&c](ZrFillNumberDlg& d) {
            Child<QLineEdit>(d, "1008")->setText(c.filled);
            Child<QLineEdit>(d, "1005")->setText("2");
            d.findChild<QPushButton*>("1")->click();
        });
        // The dialog accepts this number and the table then refuses it, so the range is enforced
        // for fills as well and no row is changed.
        EXPECT_FALSE(table->FillNumberInfo(C::COL_INJECTVOL, Row(0)));
        EXPECT_EQ(boxes.texts,
                  std::vector<QString>{QStringLiteral("进样体积 %1 不在 %2 内").arg(c.filled, c.range)});
    }
    EXPECT_EQ(reasons.asked, 0);
    EXPECT_TRUE(Records().empty());
    EXPECT_EQ(Stored(Task(0), "InjectVol"), kept);

    // The upper limit itself is allowed. With it the first task passes its check and waits,
    // whatever it showed before.
    ASSERT_TRUE(CellTyping::Type(Grid(), 0, C::COL_INJECTVOL, c.inside));
    EXPECT_EQ(Stored(Task(0), "InjectVol"), c.inside);
    EXPECT_EQ(Cell(0, C::COL_STATE), "等待");
    // Counts the accepted entry alone; the refused ones and the refused fill have left no record.
    EXPECT_EQ(Records().size(), 1u);
}

// The case names become part of the test names, so they have to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Instruments, TaskTableInjectVol, ::testing::ValuesIn(kInjectVolCases),
                         [](const ::testing::TestParamInfo<InjectVolCase>& info) { return info.param.name; });

// Keeps the messages posted to its handle.
class PostBox : public ZrWindowReceiver {
public:
    // The handle is bound to this object for its whole life and is given up in the destructor, so
    // no message is delivered to an object that has gone.
    PostBox() : hwnd(ZrCreateWindowHandle(this)) {}
    ~PostBox() override { ZrDestroyWindowHandle(hwnd); }
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM) override
    {
        // Keeps the message and its first parameter, which carries the task; the second one is
        // dropped.
        posts.push_back({msg, wParam});
        return 0;
    }
    void MessagesPending() override {}
    HWND hwnd;
    std::vector<std::pair<UINT, WPARAM>> posts;
};

TEST_F(TaskTable, DoubleClickAsksToOpenTheChromatogramWithTheViewRight)
{
    AddTasks(2);
    Show();
    PostBox frame;
    table->SetMainWnd(frame.hwnd);
    const QPoint second = Grid().visualRect(Grid().IndexOf(Row(1), C::COL_NAME)).center();
    table->OnLButtonDblClk(0, second);
    // The table posts its request and does not send it, so nothing arrives until the messages of
    // the handle are dispatched.
    ZrDispatchMessages(frame.hwnd);
    ASSERT_EQ(frame.posts.size(), 1u);
    EXPECT_EQ(frame.posts[0].first, WM_TASK_OPEN_CHROM);
    // The pointer itself travels in the message, so it has to be the task of the row that was
    // clicked, here the second.
    EXPECT_EQ(frame.posts[0].second, reinterpret_cast<WPARAM>(Task(1)));

    // The operator may add chromatograms but not view them. The table is not rebuilt after this
    // login, so the right must be looked up at each double click; the count stays at the one
    // message from before.
    ZrUserRole::GetInstance()->SetRoleRight(ROLE_OPERATOR, MODULE_CHROM, RIGHT_ADD);
    LogInAs(ROLE_OPERATOR);
    table->OnLButtonDblClk(0, second);
    ZrDispatchMessages(frame.hwnd);
    EXPECT_EQ(frame.posts.size(), 1u);
}

} // namespace
