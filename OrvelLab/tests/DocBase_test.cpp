// The document base on the real main frame's MDI client: the save question
// of a changed document and what each answer does, and the chart view with
// its pane and the audited full-scale range.
#include <QMdiArea>
#include <QMdiSubWindow>

#include "OrvelLab/ZrFrameDoc/CChildFrame.h"
#include "OrvelLab/ZrFrameDoc/CZrChartView.h"
#include "OrvelLab/ZrFrameDoc/CZrICDoc.h"
#include "OrvelLab/ZrFrameDoc/CZrMDITemplate.h"
#include "OrvelLab/tests/support/LabFrameTest.h"
#include "ZrCDS/ProcessView/ZrProcessChartController.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/tests/support/ChromTestKit.h"
#include "ZrUI/ZrChart/ZrChartControl.h"

namespace {

// What the documents' closes did; outlives the documents.
struct Counts {
    int discarded = 0;
    int saved = 0;
};

// A document that counts what its close does.
class CountingDoc : public CZrICDoc {
public:
    // The counters are borrowed, so whoever supplies them must keep them alive longer than the
    // document.
    explicit CountingDoc(Counts* counts) : counts(counts) {}
    // The window title follows the object's name; a document without an object gets an empty
    // title.
    void UpdateTitle() override
    {
        SetTitle(m_pObject ? QString::fromStdWString(m_pObject->GetName()) : QString());
    }
    // The base version is not called, so a discard shows up only as a count.
    void DiscardChanges() override { ++counts->discarded; }
    // The count goes up before the outcome is known, so a refused save is counted too. With keeps
    // false the base save is not reached and the caller gets false, which stands for a failed
    // save.
    bool DoFileSave() override
    {
        ++counts->saved;
        return keeps && CZrICDoc::DoFileSave();
    }
    Counts* counts;
    bool keeps = true;
};

// A chart view over a processing chart of the chromatogram.
class ChromChartView : public CZrChartView {
public:
    ChromChartView(CZrICDoc* doc, IC_Chromatogram* chrom) : CZrChartView(doc), m_chrom(chrom) {}
    // The controller gets the chromatogram as a raw pointer, so the chromatogram has to outlive
    // the view.
    void CreateController() override { m_pController = std::make_unique<ZrProcessChartController>(m_chrom, true, nullptr); }

private:
    IC_Chromatogram* m_chrom;
};

class DocBase : public LabFrameTest {
protected:
    void SetUp() override
    {
        LabFrameTest::SetUp();
        LogInRole(ROLE_ADMIN, "lab-admin");
        OpenFrame();
        object.m_name = "IC-9";
    }
    // The frame goes before the template that opened documents in its MDI client. A test may
    // already have deleted the frame and set it to null; the delete then does nothing.
    void TearDown() override
    {
        delete frame;
        frame = nullptr;
        kind.reset();
        LabFrameTest::TearDown();
    }
    QList<QMdiSubWindow*> Windows() { return frame->GetMdiClient()->subWindowList(); }

    ZrInstrument object;
    Counts counts;
    // The factory given to the template captures the fixture, so TearDown resets the template
    // while the fixture is still whole.
    std::unique_ptr<CZrMDITemplate> kind;
};

TEST_F(DocBase, EachAnswerToTheSaveQuestionKeepsOrClosesTheWindow)
{
    struct Case {
        int answer;
        bool keeps;     // whether keeping the changes succeeds
        bool closes;
        int discarded;
        // Counts attempts, not successes: Yes with a failing save gives saved 1 and closes false.
        int saved;
    };
    const Case cases[] = {
        {IDCANCEL, true, false, 0, 0},
        {IDYES, false, false, 0, 1},
        {IDNO, true, true, 1, 0},
        {IDYES, true, true, 0, 1},
    };
    kind = std::make_unique<CZrMDITemplate>(
        1, frame->GetMdiClient(), [this] { return new CountingDoc(&counts); }, [](CZrICDoc* d) { return new CZrView(d); });
    for (const Case& c : cases) {
        counts = Counts();
        // The cast holds because this template's factory makes nothing but CountingDoc.
        auto* doc = static_cast<CountingDoc*>(kind->OpenDocumentFile(&object));
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(Windows().size(), 1);
        QMdiSubWindow* window = Windows()[0];
        EXPECT_EQ(window->windowTitle(), QString("IC-9"));
        EXPECT_TRUE(window->isMaximized()) << "the first window fills the client";
        doc->keeps = c.keeps;
        doc->SetModified();
        EXPECT_EQ(window->windowTitle(), QString("IC-9 *"));
        MessageBoxRecorder answer(c.answer);
        EXPECT_EQ(window->close(), c.closes) << c.answer;
        EXPECT_EQ(answer.texts.size(), 1u);
        EXPECT_EQ(counts.discarded, c.discarded) << c.answer;
        EXPECT_EQ(counts.saved, c.saved) << c.answer;
        // After a successful close doc is not touched again; the results are read from counts,
        // which belongs to the fixture.
        if (c.closes) {
            EXPECT_TRUE(kind->GetDocuments().empty());
            // The subwindow may leave the client's list only after events have run, and the next
            // case expects to find exactly one window.
            ASSERT_TRUE(PumpUntil([&] { return Windows().isEmpty(); }));
            continue;
        }
        // Cancel and a failed save must both leave the document changed and still registered with
        // its template.
        EXPECT_TRUE(doc->IsModified());
        EXPECT_EQ(kind->GetFirstDoc(), doc);
        // Closed by the program, nothing is asked.
        MessageBoxRecorder none(IDCANCEL);
        doc->OnCloseDocument();
        EXPECT_TRUE(none.texts.empty());
        EXPECT_TRUE(kind->GetDocuments().empty());
        ASSERT_TRUE(PumpUntil([&] { return Windows().isEmpty(); }));
    }
    // With two windows the question comes only when the last one closes.
    counts = Counts();
    auto* doc = static_cast<CountingDoc*>(kind->OpenDocumentFile(&object));
    ASSERT_NE(doc, nullptr);
    // This second window is built by hand on the same document, so the document has two frames.
    auto* second = new CChildFrame(doc);
    second->setWidget(new CZrView(doc));
    frame->GetMdiClient()->addSubWindow(second);
    second->show();
    doc->SetModified();
    {
        MessageBoxRecorder asked(IDCANCEL);
        EXPECT_TRUE(second->close());
        EXPECT_TRUE(asked.texts.empty()) << "another window still shows the document";
    }
    {
        MessageBoxRecorder no(IDNO);
        ASSERT_EQ(doc->GetFrames().size(), 1u);
        EXPECT_TRUE(doc->GetFrames()[0]->close());
        EXPECT_EQ(no.texts.size(), 1u);
    }
    EXPECT_EQ(counts.discarded, 1);
    EXPECT_TRUE(kind->GetDocuments().empty());
}

TEST_F(DocBase, TheChartViewHostsItsChartAndRecordsTheFullScaleRange)
{
    // A flat baseline of 1.0 with a plateau of 50.0 at indexes 200 to 259, 60 of the 600 points.
    std::vector<double> values(600);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = (i >= 200 && i < 260) ? 50.0 : 1.0;
    std::unique_ptr<IC_Chromatogram> chrom(chromkit::MakeChrom(values, 1));
    chrom->m_name = "Std-1";
    ChromChartView* view = nullptr;
    // The factory stores the new view in a local variable captured by reference, so no document
    // may be opened through this template once the test body has ended.
    kind = std::make_unique<CZrMDITemplate>(
        1, frame->GetMdiClient(), [this] { return new CountingDoc(&counts); },
        [&](CZrICDoc* d) { return view = new ChromChartView(d, chrom.get()); });
    ASSERT_NE(kind->OpenDocumentFile(&object), nullptr);
    ASSERT_NE(view, nullptr);
    QApplication::processEvents();
    ASSERT_NE(view->GetController(), nullptr);
    EXPECT_EQ(view->GetPane().parentWidget(), view);
    EXPECT_EQ(view->GetPane().GetController(), view->GetController());
    EXPECT_EQ(view->GetPane().pos(), QPoint(2, 2));
    Windows()[0]->resize(700, 500);
    QApplication::processEvents();
    // The pane has the view's full size but starts at (2, 2), so it reaches 2 pixels past the
    // right and bottom edges.
    EXPECT_EQ(view->GetPane().size(), view->size()) << "sized to the view, not moved";
    EXPECT_EQ(view->GetPane().pos(), QPoint(2, 2));

    view->FullScaleRange();
    const auto rows = db.Rows("select OperateModule, Content, ClassGuid from tb_useroperate where Content like '%满屏量程'");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "9");
    EXPECT_EQ(rows[0][1], "谱图‘Std-1’满屏量程");
    EXPECT_EQ(rows[0][2], chrom->m_guid);
    // The view points to chrom, a local that is destroyed before TearDown runs, so the frame and
    // its windows are deleted here first.
    delete frame;
    frame = nullptr;
}

}  // namespace
