// Widget test: one QApplication.
// The method editor and the sample table on their own controls: edits and
// refusals, the one-time-unique method names, the sample commands with
// their refusals, and everything read back equal by a fresh store from
// the files they wrote.
#include "ZrAutoSamplerK8/src/ZrASEditMedDlg.h"
#include "ZrAutoSamplerK8/src/ZrASSampleView.h"
#include "ZrUI/Report/CXTPToolBar.h"
#include "ZrUI/Tray/TrayWndDlg.h"
#include "ZrUI/tests/support/ZrUITestHooks.h"

#include "support/ASQtApp.h"
#include "testing/kit/FileText.h"
#include "testing/kit/TempAppFolder.h"

#include <QFileDialog>
#include <QMouseEvent>
#include <QTimer>
#include <filesystem>
#include <functional>

namespace {
using C8 = ZrASSampleColumns<ZrASK8Sample>;
using C4 = ZrASSampleColumns<ZrASK4Sample>;

// Fixture for the editor tests and, through ASSampleTable, for the table tests. Stores are built
// on app.Path(), so whatever they write can be read back by a second store over the same folder.
// gtest builds a new fixture for each test, so no files carry over from one test to the next.
class ASEditors : public ::testing::Test {
protected:
    // The editor over the store, opened as the frame's command does.
    template <class Med>
    std::unique_ptr<ZrASEditMedDlg<Med>> OpenEditor(ZrASDataMgr<Med>& store)
    {
        // The editor works on the caller's store, not on a copy: the tests see each edit in
        // store.m_meds at once. The store therefore has to outlive the dialog. The dialog is set
        // up without being run, so a test ends it itself with accept() or reject().
        auto dlg = std::make_unique<ZrASEditMedDlg<Med>>(store);
        dlg->EnsureInitDialog();
        return dlg;
    }
    // Runs the first button with this caption directly, without mouse events. The buttons clicked
    // here, 新建 and 删除, are both expected to carry the ID 111, so only the caption tells them
    // apart. An unknown caption records a failure and returns, and the test goes on.
    template <class Med>
    static void Click(ZrASEditMedDlg<Med>& dlg, const char* caption)
    {
        CXTPToolBar& bar = dlg.GetPane().GetToolBar();
        for (int i = 0; i < bar.GetButtonCount(); ++i)
            if (bar.GetButton(i)->GetCaption() == QString::fromUtf8(caption)) {
                EXPECT_EQ(bar.GetButton(i)->GetID(), 111);
                bar.GetButton(i)->Execute();
                return;
            }
        ADD_FAILURE() << "no button " << caption;
    }
    // Compares the store in memory with what a second store reads from the folder, method by
    // method and in order. Call it only after the editor is closed, because the method file is
    // written then. The size check comes first so that the loop cannot index past the end of the
    // fresh list.
    template <class Med>
    static void ExpectSameMethods(const ZrASDataMgr<Med>& store, const std::string& folder)
    {
        ZrASDataMgr<Med> fresh(folder);
        ASSERT_TRUE(fresh.ReadMethods());
        ASSERT_EQ(fresh.m_meds.size(), store.m_meds.size());
        for (size_t i = 0; i < store.m_meds.size(); ++i)
            EXPECT_TRUE(*fresh.m_meds[i] == *store.m_meds[i]) << "method " << i;
    }
    std::string File(const std::string& name) const { return app.Path() + "/" + name; }

    // Lives in the base class so that it exists before the store member of ASSampleTable, which is
    // built from app.Path(), and is destroyed after it.
    TempAppFolder app{"orvel-as-edit"};
};

// One edit of a method cell and its expected outcome. The field getter returns double so that
// whole numbers, the fractional multiple and a comparison result fit one table: the name case
// yields 1 when the name matches. An empty box means that no message may appear, even where the
// edit is not taken.
struct MedCase {
    int column;
    const char* typed;
    const char* shown;  // the cell afterwards
    std::function<double(const ZrASK8Med&)> field;
    double stored;
    const char* box = "";  // what the refusal says
};

TEST_F(ASEditors, Ask8MethodEditorTakesItsEditsAndRefusesWhatNoColumnOffers)
{
    ZrASK8_DataMgr store(app.Path());
    auto dlg = OpenEditor(store);
    GridUse g{dlg->GetPane().GetReport()};
    ASSERT_EQ(g.grid.GetColumns()->GetCount(), 12);
    EXPECT_EQ(g.grid.GetColumns()->GetAt(0)->GetWidth(), 20);
    Click(*dlg, "新建");
    ASSERT_EQ(g.Rows(), 1);
    EXPECT_EQ(g.Cell(0, 1), "方法名称1");
    EXPECT_FALSE(g.Editable(0, 0)) << "the row number";
    EXPECT_EQ(g.Cell(0, 2), "满环");
    EXPECT_EQ(g.Cell(0, 5), "3.0");
    EXPECT_EQ(g.Cell(0, 6), "进样后洗");

    const MedCase cases[] = {
        {2, "部分", "部分", [](const ZrASK8Med& m) { return m.injectMode; }, 1},
        {2, "全部", "部分", [](const ZrASK8Med& m) { return m.injectMode; }, 1},
        {3, "35", "35", [](const ZrASK8Med& m) { return m.prevVol; }, 35},
        {3, "3a", "35", [](const ZrASK8Med& m) { return m.prevVol; }, 35, "前增量 \"3a\" 不是 0-65535 内的整数"},
        {3, "65536", "35", [](const ZrASK8Med& m) { return m.prevVol; }, 35, "前增量 65536 不在 0-65535 内"},
        {4, "12", "12", [](const ZrASK8Med& m) { return m.backVol; }, 12},
        {4, "99999999999", "12", [](const ZrASK8Med& m) { return m.backVol; }, 12,
         "后增量 99999999999 不在 0-65535 内"},
        {5, "2.5", "2.5", [](const ZrASK8Med& m) { return m.multiple; }, 2.5},
        {5, "7000", "2.5", [](const ZrASK8Med& m) { return m.multiple; }, 2.5, "吸样倍数 7000 不在 0-6553.5 内"},
        {6, "进样前后都洗", "进样前后都洗", [](const ZrASK8Med& m) { return m.washMode; }, 3},
        {6, "不洗针", "不洗针", [](const ZrASK8Med& m) { return m.washMode; }, 0},
        {7, "9", "9", [](const ZrASK8Med& m) { return m.washCount; }, 9},
        {7, "10", "9", [](const ZrASK8Med& m) { return m.washCount; }, 9},
        {8, "100", "100", [](const ZrASK8Med& m) { return m.ringVol; }, 100},
        {8, "99999", "100", [](const ZrASK8Med& m) { return m.ringVol; }, 100, "定量环体积 99999 不在 0-65535 内"},
        {8, "65535", "65535", [](const ZrASK8Med& m) { return m.ringVol; }, 65535},
        {9, "160", "160", [](const ZrASK8Med& m) { return m.tubVol; }, 160},
        {9, "65536", "160", [](const ZrASK8Med& m) { return m.tubVol; }, 160, "管路体积 65536 不在 0-65535 内"},
        {10, "250", "500", [](const ZrASK8Med& m) { return m.syringVol; }, 500},
        {11, "20", "20", [](const ZrASK8Med& m) { return m.needleHeight; }, 20},
        {11, "21", "20", [](const ZrASK8Med& m) { return m.needleHeight; }, 20},
        {1, "阴离子 F-", "阴离子 F-", [](const ZrASK8Med& m) { return m.name == "阴离子 F-"; }, 1},
    };
    // The cases build on each other, as they all edit the same row: "3a" and "65536" expect 35
    // because the case before them stored it. 99999999999 does not fit 32 bits, yet the message
    // must quote it in full. Choices that are not offered, such as "全部" or a wash count of 10,
    // leave the cell as it was without a message.
    for (const MedCase& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " in column " + std::to_string(c.column));
        // Made anew for each case, so that it holds only the messages of this one edit.
        MessageBoxRecorder boxes;
        g.Edit(0, c.column, QString::fromUtf8(c.typed));
        EXPECT_EQ(g.Cell(0, c.column), QString::fromUtf8(c.shown));
        EXPECT_DOUBLE_EQ(c.field(*store.m_meds[0]), c.stored);
        // Joining the texts makes a second, unexpected box fail the comparison as well as a wrong
        // or missing one.
        EXPECT_EQ(QStringList(boxes.texts.begin(), boxes.texts.end()).join('\n'), QString::fromUtf8(c.box));
    }
    // Nothing is written while the editor is open; closing writes it all.
    EXPECT_FALSE(std::filesystem::exists(store.GetMethodFile()));
    // accept() is a public virtual slot of QDialog, so calling it through the base works whatever
    // access the editor class gives it, and still runs an override.
    static_cast<QDialog&>(*dlg).accept();
    ExpectSameMethods(store, app.Path());
    EXPECT_EQ(store.m_meds[0]->channel, 1) << "columns the editor does not show keep their values";
    EXPECT_EQ(store.m_meds[0]->buffVol, 500);
}

TEST_F(ASEditors, Ask4MethodEditorOffersTheValvesChoices)
{
    // What the editor must offer for a valve type. Type 6 has two wash modes and separate channels
    // A and B, and a new method starts on channel 1, shown as "A". Type 10 has one wash mode and
    // the single channel "AB", stored as 0.
    struct Case {
        int valve;
        std::vector<QString> washModes;
        std::vector<QString> channels;
        int newChannel;
    } cases[] = {{6, {"每针", "每瓶"}, {"A", "B"}, 1}, {10, {"每针"}, {"AB"}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.valve);
        // Both rounds share one folder and each ends by writing its methods. Removing the file
        // lets the second round start with none, so that m_meds[0] is the method it has just
        // created.
        app.RemoveFile("ZrMed.json");
        ZrASK4_DataMgr store(app.Path());
        // Set before the editor is opened, so that the choice lists it builds can follow the
        // valve.
        store.m_valveType = c.valve;
        auto dlg = OpenEditor(store);
        GridUse g{dlg->GetPane().GetReport()};
        ASSERT_EQ(g.grid.GetColumns()->GetCount(), 7);
        auto entries = [&](int column) {
            std::vector<QString> out;
            auto* list = g.grid.GetColumns()->GetAt(column)->GetEditOptions()->GetConstraints();
            for (int i = 0; i < list->GetCount(); ++i)
                out.push_back(list->GetAt(i)->GetCaption());
            return out;
        };
        EXPECT_EQ(entries(2), c.washModes);
        EXPECT_EQ(entries(6), c.channels);
        Click(*dlg, "新建");
        EXPECT_EQ(store.m_meds[0]->channel, c.newChannel);
        EXPECT_EQ(g.Cell(0, 6), c.newChannel ? "A" : "AB");
        const struct {
            int column;
            const char* typed;
            const char* shown;
            const char* box;  // "" when taken without a word
        } edits[] = {
            {5, "5", "25", "定量环体积 5 不在 10-500 内"},
            {5, "501", "25", "定量环体积 501 不在 10-500 内"},
            {5, "99999", "25", "定量环体积 99999 不在 10-500 内"},
            {5, "300", "300", ""},
            {3, "3", "3", ""},
            {3, "4", "3", ""},
            {4, "2", "2", ""},
            {2, "每瓶", c.valve == 6 ? "每瓶" : "每针", ""},
            {6, "B", c.valve == 6 ? "B" : "AB", ""},
        };
        // The edits run in order on one row. The refused volumes 5, 501 and 99999 leave the 25 of
        // a new method, then 300 is taken. A wash count of 4 silently leaves 3. The last two edits
        // depend on the valve: for type 10, "每瓶" and "B" are not among the choices, so wash mode
        // stays 1 and channel 0.
        for (const auto& e : edits) {
            SCOPED_TRACE(e.typed);
            MessageBoxRecorder boxes;
            g.Edit(0, e.column, QString::fromUtf8(e.typed));
            EXPECT_EQ(g.Cell(0, e.column), QString::fromUtf8(e.shown));
            EXPECT_EQ(QStringList(boxes.texts.begin(), boxes.texts.end()).join('\n'), QString::fromUtf8(e.box));
        }
        const ZrASK4Med& m = *store.m_meds[0];
        EXPECT_EQ(m.injectVol, 300);
        EXPECT_EQ(m.washCount, 3);
        EXPECT_EQ(m.washVol, 2);
        EXPECT_EQ(m.washMode, c.valve == 6 ? 2 : 1);
        EXPECT_EQ(m.channel, c.valve == 6 ? 2 : 0);
        // The tooltip of the volume cell gives the same limits, 10 and 500, that the refusals
        // above quote.
        EXPECT_EQ(g.Row(0)->GetRecord()->GetItem(5)->GetTooltip(), "最小值10, 最大值500.");
        static_cast<QDialog&>(*dlg).accept();
        ExpectSameMethods(store, app.Path());
    }
}

TEST_F(ASEditors, ADuplicateMethodNameIsNumberedUntilUnique)
{
    ZrASK8_DataMgr store(app.Path());
    auto dlg = OpenEditor(store);
    GridUse g{dlg->GetPane().GetReport()};
    for (int i = 0; i < 3; ++i)
        Click(*dlg, "新建");
    MessageBoxRecorder boxes;
    // The first row takes the name as typed. The second finds it in use and becomes 阴离子(2). The
    // third finds both 阴离子 and 阴离子(2) in use and becomes 阴离子(3), with one message per renamed row,
    // however many numbers were tried.
    g.Edit(0, 1, "阴离子");
    g.Edit(1, 1, "阴离子");
    g.Edit(2, 1, "阴离子");
    EXPECT_EQ(boxes.texts, (std::vector<QString>{"名称不能重复", "名称不能重复"}));
    EXPECT_EQ(g.Cell(1, 1), "阴离子(2)");
    EXPECT_EQ(g.Cell(2, 1), "阴离子(3)");
    // A row keeps its own name without a complaint.
    g.Edit(2, 1, "阴离子(3)");
    EXPECT_EQ(boxes.texts.size(), 2u);
    std::vector<std::string> names;
    for (const auto& m : store.m_meds)
        names.push_back(m->name);
    EXPECT_EQ(names, (std::vector<std::string>{"阴离子", "阴离子(2)", "阴离子(3)"}));
}

TEST_F(ASEditors, DeletingAMethodAsksRenumbersAndRewritesTheFile)
{
    ZrASK8_DataMgr store(app.Path());
    {
        // Closed without a change: no file.
        auto dlg = OpenEditor(store);
        // Paired with the reject() at the end of the test: here nothing was changed and no file
        // may appear, while there the changed methods must be on disk although the dialog was
        // rejected too.
        static_cast<QDialog&>(*dlg).reject();
        EXPECT_FALSE(std::filesystem::exists(store.GetMethodFile()));
    }
    auto dlg = OpenEditor(store);
    GridUse g{dlg->GetPane().GetReport()};
    for (int i = 0; i < 3; ++i)
        Click(*dlg, "新建");
    {
        // Answers the confirmation with cancel, so the three methods must stay. A recorder made
        // without an argument, like the one further down, lets the deletion go ahead.
        MessageBoxRecorder no(IDCANCEL);
        // Delete acts on the focused row, so the focus is set before each click on the button.
        g.grid.SetFocusedRow(g.Row(0));
        Click(*dlg, "删除");
        EXPECT_EQ(no.texts, (std::vector<QString>{"确定删除吗，删除后不可撤销！"}));
        EXPECT_EQ(store.m_meds.size(), 3u);
    }
    MessageBoxRecorder yes;
    g.grid.SetFocusedRow(g.Row(0));
    Click(*dlg, "删除");
    ASSERT_EQ(g.Rows(), 2);
    // The row numbers close up to 1 and 2 while the methods keep their names, so row 1 now shows
    // 方法名称2.
    EXPECT_EQ(g.Cell(0, 0), "1");
    EXPECT_EQ(g.Cell(1, 0), "2");
    EXPECT_EQ(g.Cell(0, 1), "方法名称2");
    // Named from the count alone.
    Click(*dlg, "新建");
    EXPECT_EQ(g.Cell(2, 1), "方法名称3");
    static_cast<QDialog&>(*dlg).reject();
    ExpectSameMethods(store, app.Path());
}

// The sample view of sequence A over a store with two methods.
class ASSampleTable : public ASEditors {
protected:
    void SetUp() override
    {
        // The two methods differ in volume, wash mode, multiple and channel, so the values found
        // in a sample show which method they came from.
        ZrASK8Med* m1 = store.NewMethod();
        m1->name = "M1";
        m1->ringVol = 50;
        m1->washMode = 3;
        ZrASK8Med* m2 = store.NewMethod();
        m2->name = "M2";
        m2->ringVol = 100;
        m2->washMode = 1;
        m2->multiple = 1.5f;
        m2->channel = 2;
        // The document gets its sequence from the proxy, here number 1, which gives the title 序列A
        // and the list file that Saved() reads. The view is built on the document, so this has to
        // come before Open().
        doc.OnOpenDocument(&proxy);
        Open();
    }
    void Open()
    {
        // Destroys the old view before the new one is built. Assigning alone would construct the
        // new view while the old one still exists, and both would work on the same list file.
        // References taken earlier from Table() or Grid() are dead after this call.
        view.reset();
        view = std::make_unique<CZrAutoSamplerK8View>(doc, store);
        view->resize(900, 400);
    }
    // Looked up on every call, as Grid() is, so that it follows the current view after Open() has
    // replaced it.
    CK4ReportControler<ZrASK8Sample>& Table() { return *view->GetTable(); }
    GridUse Grid() { return GridUse{view->GetPane().GetReport()}; }
    std::vector<QString> Column(int column)
    {
        std::vector<QString> out;
        for (int i = 0; i < Grid().Rows(); ++i)
            out.push_back(Grid().Cell(i, column));
        return out;
    }
    // The automatic list as a fresh program reads it.
    ZrASSampleList<ZrASK8Sample> Saved()
    {
        // Reads the file of sequence 1 from disk and takes nothing from the view, so a test that
        // uses it also proves that the change was already saved. The returned list owns its
        // samples: pointers into it are valid only as long as the list itself.
        ZrASSampleList<ZrASK8Sample> out;
        std::string message;
        EXPECT_TRUE(ZrASLoadList(store.GetAutoListFile(1), out, message)) << message;
        return out;
    }
    std::vector<std::string> SavedNames()
    {
        std::vector<std::string> out;
        for (const auto& s : Saved())
            out.push_back(s->samName);
        return out;
    }

    // The order of these members matters. The view is built from doc and store, and members are
    // destroyed in reverse order, so the view goes first and the things it uses go after it.
    ZrASK8_DataMgr store{app.Path()};
    ZrASK8Proxy proxy{1, nullptr};
    CZrAutoSamplerK8Doc doc;
    std::unique_ptr<CZrAutoSamplerK8View> view;
};

TEST_F(ASSampleTable, NewSamplesTakeTheMethodAndCarryTheVialOn)
{
    EXPECT_EQ(doc.GetTitle(), "序列A");
    ASSERT_EQ(Grid().grid.GetColumns()->GetCount(), 8);
    ASSERT_TRUE(Table().AddSample());
    EXPECT_EQ(Column(C8::VIAL), (std::vector<QString>{"1"}));
    EXPECT_EQ(Column(C8::NAME), (std::vector<QString>{"样品1"}));
    EXPECT_EQ(Column(C8::MED), (std::vector<QString>{"M1"}));
    EXPECT_EQ(Column(C8::STATE), (std::vector<QString>{"等待"}));
    // Gives the first row values unlike those of a new sample, so that the rows added next show
    // what they carry over. The vial counts on from 119 to 120 and then stays there, since 120 is
    // the highest vial, while count, time and method are copied.
    Grid().Edit(0, C8::VIAL, "119");
    Grid().Edit(0, C8::COUNT, "3");
    Grid().Edit(0, C8::TIME, "5");
    Grid().Edit(0, C8::MED, "M2");
    ASSERT_TRUE(Table().AddSample());
    ASSERT_TRUE(Table().AddSample());
    EXPECT_EQ(Column(C8::VIAL), (std::vector<QString>{"119", "120", "120"}));
    EXPECT_EQ(Column(C8::COUNT), (std::vector<QString>{"3", "3", "3"}));
    EXPECT_EQ(Column(C8::TIME), (std::vector<QString>{"5", "5", "5"}));
    EXPECT_EQ(Column(C8::MED), (std::vector<QString>{"M2", "M2", "M2"})) << "the last row's method";
    EXPECT_EQ(Grid().grid.GetFocusedRow()->GetIndex(), 2);

    // Inserted before the focused row, which keeps the focus.
    Grid().grid.SetFocusedRow(Grid().Row(1));
    // The new sample takes index 1 and pushes the focused row from 1 to 2. It is named 样品4 as the
    // fourth sample, whatever its position, while the numbers in the first column are given out
    // again from the top.
    ASSERT_TRUE(Table().InsertSample());
    EXPECT_EQ(Column(C8::NAME), (std::vector<QString>{"样品1", "样品4", "样品2", "样品3"}));
    EXPECT_EQ(Column(C8::CHECK), (std::vector<QString>{"1", "2", "3", "4"}));
    EXPECT_EQ(Grid().grid.GetFocusedRow()->GetIndex(), 2);
    EXPECT_EQ(SavedNames(), (std::vector<std::string>{"样品1", "样品4", "样品2", "样品3"}));
    // Index 1 is the inserted sample. It carries the values of M2 itself, volume 100, wash mode 1
    // and channel 2, next to the method's guid, so a saved list holds them without a look into the
    // methods.
    const auto saved = Saved();
    EXPECT_EQ(saved[1]->samNo, "120");
    EXPECT_EQ(saved[1]->ringVol, 100);
    EXPECT_EQ(saved[1]->washMode, 1);
    EXPECT_EQ(saved[1]->channel, 2);
    EXPECT_EQ(saved[1]->medGuid, store.m_meds[1]->guid);

    // A fresh view has no focused row.
    MessageBoxRecorder boxes;
    Open();
    ASSERT_EQ(Grid().grid.GetFocusedRow(), nullptr);
    EXPECT_FALSE(Table().InsertSample());
    // A store over a folder without methods. A sample needs a method to take its values from, so
    // adding one is refused, here on a controller that has no view.
    ZrASK8_DataMgr empty(app.Path() + "/none");
    CK4ReportControler<ZrASK8Sample> bare(empty, 1);
    EXPECT_FALSE(bare.AddSample());
    EXPECT_EQ(boxes.texts, (std::vector<QString>{"请选中行插入", "请先编写方法"}));
}

TEST_F(ASSampleTable, CellEditsAreSavedAndRefusalsKeepTheSample)
{
    ASSERT_TRUE(Table().AddSample());
    // One edit of a sample cell. The field getter reads the sample rather than the grid, and is
    // applied to both the sample in memory and the one in the file. The method cases join name and
    // volume, "M2" and 100 giving "M2100", to show that the two change together.
    struct Case {
        int column;
        const char* typed;
        const char* shown;
        std::function<std::string(const ZrASK8Sample&)> field;
        const char* saved;
    } cases[] = {
        {C8::NAME, "标样 A", "标样 A", [](const ZrASK8Sample& s) { return s.samName; }, "标样 A"},
        {C8::COUNT, "99", "99", [](const ZrASK8Sample& s) { return std::to_string(s.loopCount); }, "99"},
        {C8::COUNT, "100", "99", [](const ZrASK8Sample& s) { return std::to_string(s.loopCount); }, "99"},
        {C8::COUNT, "0", "99", [](const ZrASK8Sample& s) { return std::to_string(s.loopCount); }, "99"},
        {C8::VOLUME, "40", "40", [](const ZrASK8Sample& s) { return std::to_string(s.injectVol); }, "40"},
        {C8::VOLUME, "4x", "40", [](const ZrASK8Sample& s) { return std::to_string(s.injectVol); }, "40"},
        {C8::TIME, "120", "120", [](const ZrASK8Sample& s) { return std::to_string(s.injectTime); }, "120"},
        {C8::TIME, "121", "120", [](const ZrASK8Sample& s) { return std::to_string(s.injectTime); }, "120"},
        {C8::TIME, "0", "120", [](const ZrASK8Sample& s) { return std::to_string(s.injectTime); }, "120"},
        {C8::VIAL, "61", "61", [](const ZrASK8Sample& s) { return s.samNo; }, "61"},
        {C8::VIAL, "121", "61", [](const ZrASK8Sample& s) { return s.samNo; }, "61"},
        {C8::VIAL, "ab", "61", [](const ZrASK8Sample& s) { return s.samNo; }, "61"},
        {C8::MED, "M2", "M2", [](const ZrASK8Sample& s) { return s.medName + std::to_string(s.ringVol); }, "M2100"},
        {C8::MED, "M3", "M2", [](const ZrASK8Sample& s) { return s.medName + std::to_string(s.ringVol); }, "M2100"},
    };
    // All cases edit the same row in order, so a refused value expects what the case before it
    // left: 100 and 0 as count leave 99, 121 and 0 as time leave 120, "121" and "ab" as vial leave
    // 61.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " in column " + std::to_string(c.column));
        MessageBoxRecorder boxes;  // a number out of range says so
        Grid().Edit(0, c.column, QString::fromUtf8(c.typed));
        EXPECT_EQ(Grid().Cell(0, c.column), QString::fromUtf8(c.shown));
        EXPECT_EQ(c.field(*Table().GetSamples()[0]), c.saved);
        EXPECT_EQ(c.field(*Saved()[0]), c.saved);
    }
    EXPECT_FALSE(Grid().Editable(0, C8::STATE));
    // A method the editor deleted since the list was made is not taken.
    const std::string guid = store.m_meds[0]->guid;
    // The guid is copied beforehand because the method cannot be read any more once it is deleted.
    store.DeleteMethod(store.m_meds[0].get());
    Grid().Edit(0, C8::MED, "M1");
    EXPECT_EQ(Grid().Cell(0, C8::MED), "M2");
    EXPECT_NE(Saved()[0]->medGuid, guid);
    // After the refused edit the cell offers only M2, so its choices have caught up with the
    // store.
    EXPECT_EQ(Grid().grid.GetColumns()->GetAt(C8::MED)->GetEditOptions()->GetConstraints()->GetCount(), 1);
    // Unticked: not handed out.
    Grid().grid.ToggleCheck(Grid().Row(0), Grid().grid.GetColumns()->GetAt(C8::CHECK), false);
    // Unticking is saved at once. This is the only sample, so with its tick gone there is none
    // left to hand out.
    EXPECT_FALSE(Saved()[0]->check);
    EXPECT_EQ(Table().GetNextSample(), nullptr);

    // A fresh program reads the same samples.
    const ZrASK8Sample before = *Table().GetSamples()[0];
    // Destroys the old view together with the samples of its table, which is why `before` is a
    // copy and not a pointer.
    Open();
    ASSERT_EQ(Table().GetSamples().size(), 1u);
    EXPECT_TRUE(Table().GetSamples()[0]->SameKeyedFields(before));
    EXPECT_EQ(Column(C8::NAME), (std::vector<QString>{"标样 A"}));
}

TEST_F(ASSampleTable, TheTrayPicksTheVialOfTheClickedRow)
{
    ASSERT_TRUE(Table().AddSample());
    ASSERT_TRUE(Table().AddSample());
    view->show();
    CEditReport& grid = Grid().grid;
    // Sends a press and a release straight to the viewport, whose coordinates visualRect() uses.
    // sendEvent() delivers at once and does not take ownership, so the events can live on the
    // stack. The release names no held button, since the left one is up by then.
    auto click = [&](int row, int column) {
        const QPoint at = grid.visualRect(grid.IndexOf(Grid().Row(row), column)).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, grid.viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, grid.viewport()->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(grid.viewport(), &press);
        QApplication::sendEvent(grid.viewport(), &release);
    };
    click(1, C8::VIAL);
    auto* tray = dynamic_cast<TrayWndDlgK8_F*>(Table().GetTrayWnd());
    ASSERT_NE(tray, nullptr);
    EXPECT_TRUE(tray->isVisible());
    // The pick goes to the row whose vial cell opened the tray: row 1 becomes 75, row 0 keeps its
    // 1, and the change is saved without a further step. A click on a cell of another column then
    // hides the tray.
    tray->ClickHole(1, 75);
    EXPECT_EQ(Column(C8::VIAL), (std::vector<QString>{"1", "75"}));
    EXPECT_EQ(Saved()[1]->samNo, "75");
    click(0, C8::NAME);
    EXPECT_FALSE(tray->isVisible());

    // A row that is not waiting takes no pick.
    Table().GetSamples()[1]->runState = ZrASSample_Finished;
    // The state was set directly in the sample, so the grid has to be brought up to date by hand
    // before the next click.
    Table().ReFreshReport();
    click(1, C8::VIAL);
    EXPECT_FALSE(tray->isVisible());
}

TEST_F(ASSampleTable, DeletingChecksEverySelectedSampleFirst)
{
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(Table().AddSample());
    Table().GetSamples()[2]->runState = ZrASSample_Running;
    Table().ReFreshReport();
    {
        // A running sample among them: nothing goes, nothing is asked.
        MessageBoxRecorder boxes;
        // Two of the three selected samples could go, but the running one at index 2 stops the
        // whole deletion before the question is asked.
        Grid().Select({0, 1, 2});
        EXPECT_FALSE(Table().DeleteSamples());
        EXPECT_EQ(boxes.texts, (std::vector<QString>{"当前任务正在运行，不可删除！"}));
        EXPECT_EQ(Column(C8::NAME), (std::vector<QString>{"样品1", "样品2", "样品3", "样品4"}));
        EXPECT_EQ(SavedNames().size(), 4u);
    }
    {
        MessageBoxRecorder no(IDCANCEL);
        Grid().Select({0, 1});
        EXPECT_FALSE(Table().DeleteSamples());
        EXPECT_EQ(no.texts, (std::vector<QString>{"确定删除吗，删除后不可撤销！"}));
        EXPECT_EQ(Table().GetSamples().size(), 4u);
    }
    MessageBoxRecorder yes;
    // Two rows that are not neighbours: once row 0 is gone, the sample from row 3 sits at index 2,
    // so a deletion that kept using the old indexes would hit the wrong sample. 样品2 and 样品3 must
    // remain, numbered 1 and 2.
    Grid().Select({0, 3});
    EXPECT_TRUE(Table().DeleteSamples());
    EXPECT_EQ(Column(C8::NAME), (std::vector<QString>{"样品2", "样品3"}));
    EXPECT_EQ(Column(C8::CHECK), (std::vector<QString>{"1", "2"}));
    EXPECT_EQ(SavedNames(), (std::vector<std::string>{"样品2", "样品3"}));

    // One row through the grid's own delete, and clearing.
    EXPECT_FALSE(Table().DeleteItemData(Grid().Row(1)));
    // 样品3 is still running and has moved up to row 1. It stops both its own deletion and the
    // clearing of the whole list, while the waiting 样品2 in row 0 can be deleted.
    EXPECT_FALSE(Table().ClearSamples());
    EXPECT_EQ(yes.texts.back(), "当前列表有任务正在运行，不可清空！");
    EXPECT_TRUE(Table().DeleteItemData(Grid().Row(0)));
    EXPECT_EQ(SavedNames(), (std::vector<std::string>{"样品3"}));
    Table().GetSamples()[0]->runState = ZrASSample_Finished;
    EXPECT_TRUE(Table().ClearSamples());
    EXPECT_EQ(Grid().Rows(), 0);
    // Clearing writes an empty list that still loads, so a later start does not bring the old
    // samples back.
    EXPECT_TRUE(SavedNames().empty());
}

TEST_F(ASSampleTable, RunStatesLockRowsAndAFinishedRowCanWaitAgain)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Table().AddSample());
    // Hands out the first sample, which becomes the current one that RefreshCurrentRow() and
    // SetCurrentRunState() act on. Its row is locked from here on.
    ZrASK8Sample* first = Table().GetNextSample();
    ASSERT_EQ(first, Table().GetSamples()[0].get());
    EXPECT_FALSE(Grid().Editable(0, C8::NAME));
    first->runState = ZrASSample_Running;
    first->runCode = ZrASRun_Acquiring;
    // State and run code were written straight into the sample, and this puts them into its row.
    // While a sample runs, the cell shows both, joined by a hyphen.
    Table().RefreshCurrentRow();
    EXPECT_EQ(Grid().Cell(0, C8::STATE), "运行中-正在采集");
    Table().SetCurrentRunState(ZrASSample_Finished);
    EXPECT_EQ(Grid().Cell(0, C8::STATE), "结束");
    EXPECT_EQ(Saved()[0]->runState, ZrASSample_Finished);

    // Re-initialising puts the current sample back.
    ZrASK8Sample* second = Table().GetNextSample();
    ASSERT_EQ(second, Table().GetSamples()[1].get());
    second->runState = ZrASSample_Running;
    // Unlike ZrASSample_Finished, the 3 passed here does not end up as the sample's state: the
    // sample goes back to waiting and its row can be edited again.
    Table().SetCurrentRunState(3);
    EXPECT_EQ(second->runState, ZrASSample_Waiting);
    EXPECT_EQ(Grid().Cell(1, C8::STATE), "等待");
    EXPECT_TRUE(Grid().Editable(1, C8::NAME));

    // Handed out again, it finishes.
    ZrASK8Sample* third = Table().GetNextSample();
    // The same sample comes again: the first is finished and passed over, and the second is
    // waiting once more.
    ASSERT_EQ(third, Table().GetSamples()[1].get());
    Table().SetCurrentRunState(ZrASSample_Finished);
    EXPECT_EQ(third->runState, ZrASSample_Finished);
    EXPECT_EQ(Grid().Cell(1, C8::STATE), "结束");

    // A row that is not waiting keeps its tick.
    Grid().grid.ToggleCheck(Grid().Row(1), Grid().grid.GetColumns()->GetAt(C8::CHECK), false);
    // The refusal has to reach both sides, the sample and the check box in the grid, or the two
    // would disagree.
    EXPECT_TRUE(third->check);
    EXPECT_TRUE(Grid().Row(1)->GetRecord()->GetItem(C8::CHECK)->IsChecked());

    // The menu of a finished row's state cell.
    const QPoint at = Grid().grid.visualRect(Grid().grid.IndexOf(Grid().Row(0), C8::STATE)).center();
    // Has to exist before DoRowMenu() opens the menu, as it answers the menu in place of a user
    // and notes the entries offered.
    MenuAnswer answer(1);
    Grid().grid.DoRowMenu(at);
    EXPECT_EQ(answer.entries, (std::vector<QString>{"设置为等待"}));
    EXPECT_EQ(first->runState, ZrASSample_Waiting);
    // Waiting again means the full time again, turned from minutes into seconds: an injection time
    // of 5 would give 300.
    EXPECT_EQ(first->remainSeconds, first->injectTime * 60);
    EXPECT_EQ(Grid().Cell(0, C8::STATE), "等待");
    EXPECT_TRUE(Grid().Editable(0, C8::NAME));
    EXPECT_EQ(Saved()[0]->runState, ZrASSample_Waiting);
    const QPoint vial = Grid().grid.visualRect(Grid().grid.IndexOf(Grid().Row(0), C8::VIAL)).center();
    QMenu menu;
    // The row is waiting by now and the position is its vial cell, so there is no menu to offer.
    EXPECT_FALSE(Table().CreateRClickMenus(menu, vial));
}

TEST_F(ASSampleTable, ListsLoadRunningSamplesAsExceptionsAndABadFileKeepsTheTable)
{
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(Table().AddSample());
    Table().GetSamples()[1]->runState = ZrASSample_Running;
    const std::string path = app.Path() + "/seq/mine.json";
    std::filesystem::create_directories(app.Path() + "/seq");
    ASSERT_TRUE(Table().SaveList(path));
    // The file already holds this sample as running. In the table it is set to finished, because a
    // running sample would keep the list from being cleared.
    Table().GetSamples()[1]->runState = ZrASSample_Finished;
    {
        MessageBoxRecorder yes;
        ASSERT_TRUE(Table().ClearSamples());
    }
    ASSERT_TRUE(Table().LoadList(path));
    // A state of running read from a file belongs to no run in progress, so the sample is shown as
    // an exception and its row stays locked.
    EXPECT_EQ(Column(C8::STATE), (std::vector<QString>{"等待", "异常"}));
    EXPECT_FALSE(Grid().Editable(1, C8::NAME));

    // Not over a running sample, which the run engine writes.
    MessageBoxRecorder boxes;
    Table().GetSamples()[0]->runState = ZrASSample_Running;
    // Kept to compare addresses: a refused load must leave the very same sample objects, which the
    // run may still be writing to, and not equal copies.
    const ZrASK8Sample* running = Table().GetSamples()[0].get();
    EXPECT_FALSE(Table().LoadList(path));
    EXPECT_EQ(boxes.texts, (std::vector<QString>{"当前列表有任务正在运行，不可加载！"}));
    EXPECT_EQ(Table().GetSamples()[0].get(), running);
    // Back to waiting, so that the next refusal can only come from the file itself.
    Table().GetSamples()[0]->runState = ZrASSample_Waiting;
    boxes.texts.clear();

    app.WriteFile("seq/bad.json", "[{\"SamNo\": ");
    EXPECT_FALSE(Table().LoadList(app.Path() + "/seq/bad.json"));
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_TRUE(boxes.texts[0].startsWith("文件格式错误")) << boxes.texts[0].toStdString();
    EXPECT_EQ(Grid().Rows(), 2);
}

// A sequence's list that cannot be read, or that holds what the table
// could not have stored, is moved aside when the view opens, the user is
// told where, and the next change writes a new list beside it.
TEST_F(ASSampleTable, AnUnreadableAutomaticListIsMovedAsideAndTheUserToldWhere)
{
    // A sample that is well formed except for its time of 500. ZrASSaveList writes it without
    // complaint, so the check on reading has to catch it, and the message differs from the one for
    // broken JSON.
    ZrASK8Sample late;
    late.samNo = "3";
    late.injectTime = 500;
    ZrASSampleList<ZrASK8Sample> outOfRange;
    outOfRange.push_back(std::make_unique<ZrASK8Sample>(late));
    const std::string list = store.GetAutoListFile(1);
    const struct {
        const char* what;
        std::function<void()> write;
        const char* reason;
    } cases[] = {
        {"no JSON", [&] { WriteAll(list, "[{\"SamNo\": "); }, "文件格式错误"},
        {"an injection time of 500 minutes", [&] { ASSERT_TRUE(ZrASSaveList(list, outOfRange)); },
         "文件数值超出范围"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes what the round before moved aside, so that the file found later comes from this
        // round.
        std::filesystem::remove(list + ".unreadable");
        c.write();
        // Read before Open(), which moves the file away. The same bytes must be found under the
        // new name, and again after the next save.
        const std::string bytes = ReadAll(list);
        MessageBoxRecorder boxes;
        Open();
        ASSERT_EQ(boxes.texts.size(), 1u);
        const QString text = boxes.texts[0];
        EXPECT_TRUE(text.startsWith(c.reason)) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QString::fromStdString("原文件已另存为 " + list + ".unreadable")))
            << text.toStdString();
        EXPECT_EQ(ReadAll(list + ".unreadable"), bytes);
        EXPECT_FALSE(std::filesystem::exists(list));
        EXPECT_EQ(Grid().Rows(), 0);
        ASSERT_TRUE(Table().AddSample());
        EXPECT_EQ(SavedNames(), std::vector<std::string>{"样品1"});
        EXPECT_EQ(ReadAll(list + ".unreadable"), bytes);
    }
}

// Values a list file holds that the table could not have stored (vial
// 1-120, injection count 1-99, time 1-120 minutes) refuse the load and say
// which; the table stays as it was.
TEST_F(ASSampleTable, ListsWithValuesTheTableCannotHoldAreRefused)
{
    ASSERT_TRUE(Table().AddSample());
    const struct {
        const char* what;
        std::function<void(ZrASK8Sample&)> set;
        const char* said; // "" when taken
    } cases[] = {
        {"vial 121", [](ZrASK8Sample& s) { s.samNo = "121"; }, "进样盘编号 \"121\" 不在 1-120 内"},
        {"vial 0", [](ZrASK8Sample& s) { s.samNo = "0"; }, "进样盘编号 \"0\" 不在 1-120 内"},
        {"vial R5", [](ZrASK8Sample& s) { s.samNo = "R5"; }, "进样盘编号 \"R5\" 不在 1-120 内"},
        {"no vial", [](ZrASK8Sample& s) { s.samNo = ""; }, "进样盘编号 \"\" 不在 1-120 内"},
        {"count 0", [](ZrASK8Sample& s) { s.loopCount = 0; }, "循环次数 0 不在 1-99 内"},
        {"count 100", [](ZrASK8Sample& s) { s.loopCount = 100; }, "循环次数 100 不在 1-99 内"},
        {"time 0", [](ZrASK8Sample& s) { s.injectTime = 0; }, "进样时间 0 不在 1-120 内"},
        {"time 121", [](ZrASK8Sample& s) { s.injectTime = 121; }, "进样时间 121 不在 1-120 内"},
        {"the limits", [](ZrASK8Sample& s) { s.samNo = "120"; s.loopCount = 99; s.injectTime = 120; }, ""},
        {"the low limits", [](ZrASK8Sample& s) { s.samNo = "1"; s.loopCount = 1; s.injectTime = 1; }, ""},
    };
    const std::string path = app.Path() + "/seq/odd.json";
    std::filesystem::create_directories(app.Path() + "/seq");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ZrASSampleList<ZrASK8Sample> list;
        // Only the second sample gets the odd value, so the message has to name row 2. For a count
        // of 0 it ends in "(第2行 循环次数 0 不在 1-99 内)". One bad row refuses the whole file, including
        // the good first row.
        list.push_back(std::make_unique<ZrASK8Sample>());
        list.push_back(std::make_unique<ZrASK8Sample>());
        list[0]->samNo = "5";
        list[1]->samNo = "6";
        c.set(*list[1]);
        ASSERT_TRUE(ZrASSaveList(path, list));
        const ZrASK8Sample* before = Table().GetSamples()[0].get();
        MessageBoxRecorder boxes;
        const bool taken = Table().LoadList(path);
        EXPECT_EQ(taken, std::string(c.said).empty());
        // The lists that are taken come last in the table because they leave two rows, while each
        // refusal expects the single sample added at the start.
        if (taken) {
            EXPECT_TRUE(boxes.texts.empty());
            EXPECT_EQ(Grid().Rows(), 2);
            continue;
        }
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0], QString::fromStdString("文件数值超出范围：" + path + " (第2行 " + c.said + ")"));
        ASSERT_EQ(Table().GetSamples().size(), 1u);
        EXPECT_EQ(Table().GetSamples()[0].get(), before);
    }
}

TEST_F(ASSampleTable, ListsAreSavedAndLoadedThroughTheFileDialogInTheSeqFolder)
{
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(Table().AddSample());
    // Answers the dialog with a name in the folder it starts in.
    QString folder;
    // Must be called before LoadOrSaveList(), which blocks in the dialog: the timer fires once the
    // dialog's event loop runs. The name is captured by value because this call has returned by
    // then, while folder belongs to the test and outlives the timer.
    auto answer = [&](const QString& name) {
        QTimer::singleShot(0, [&folder, name] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            folder = dialog->directory().absolutePath();
            dialog->selectFile(dialog->directory().absoluteFilePath(name));
            // QFileDialog makes accept() protected, so it is called through QDialog, where it is
            // public.
            static_cast<QDialog*>(dialog)->accept();
        });
    };
    answer("two");
    // The argument chooses the direction: false saves the list, true loads one.
    ASSERT_TRUE(Table().LoadOrSaveList(false));
    EXPECT_EQ(folder.toStdString(), std::filesystem::path(app.Path() + "/seq").lexically_normal().string());
    ASSERT_TRUE(std::filesystem::exists(app.Path() + "/seq/two.json")) << "the default extension";
    {
        MessageBoxRecorder yes;
        ASSERT_TRUE(Table().ClearSamples());
    }
    answer("two.json");
    ASSERT_TRUE(Table().LoadOrSaveList(true));
    EXPECT_EQ(Column(C8::NAME), (std::vector<QString>{"样品1", "样品2"}));
}

TEST_F(ASEditors, Ask4SamplesTakeTheSequencesChannelAndTheLoopVolume)
{
    ZrASK4_DataMgr store(app.Path());
    ZrASK4Med* m = store.NewMethod();
    m->name = "K4";
    m->injectVol = 200;
    // Unlike the channel of the sequence, which is 2, so the saved sample shows which of the two
    // it took.
    m->channel = 1;
    m->washMode = 2;
    ZrASK4Proxy proxy(2, nullptr);
    CZrAutoSamplerK4Doc doc;
    doc.OnOpenDocument(&proxy);
    EXPECT_EQ(doc.GetTitle(), "序列B");
    CZrAutoSamplerK4View view(doc, store);
    GridUse g{view.GetPane().GetReport()};
    ASSERT_EQ(g.grid.GetColumns()->GetCount(), 7);
    EXPECT_EQ(g.grid.GetColumns()->GetAt(C4::TIME)->GetCaption(), "进样时间");
    ASSERT_TRUE(view.GetTable()->AddSample());
    g.Edit(0, C4::TIME, "3");
    g.Edit(0, C4::VIAL, "12");
    ZrASSampleList<ZrASK4Sample> saved;
    std::string message;
    ASSERT_TRUE(ZrASLoadList(store.GetAutoListFile(2), saved, message)) << message;
    ASSERT_EQ(saved.size(), 1u);
    // The channel comes from the sequence, while volume, wash mode and guid come from the method.
    // The list is read from the file of sequence 2, so this also shows that each sequence saves to
    // its own number.
    EXPECT_EQ(saved[0]->channel, 2);
    EXPECT_EQ(saved[0]->injectVol, 200);
    EXPECT_EQ(saved[0]->washMode, 2);
    EXPECT_EQ(saved[0]->injectTime, 3);
    EXPECT_EQ(saved[0]->samNo, "12");
    EXPECT_EQ(saved[0]->medGuid, m->guid);
    CZrAutoSamplerK4Doc one;
    // Sequence number 0 stands for the only sequence, so its title carries no letter.
    ZrASK4Proxy ab(0, nullptr);
    one.OnOpenDocument(&ab);
    EXPECT_EQ(one.GetTitle(), "序列");
}
} // namespace
