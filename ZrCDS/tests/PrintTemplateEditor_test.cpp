// The print-template editor: a template designed in it is stored and comes
// back equal; a modification without change rewrites nothing; a cancelled
// modification reason cancels the save; refused pages keep it open.
#include "ZrCDS/tests/support/CalibTestKit.h"
#include "ZrCDS/tests/support/ReportTestKit.h"
#include "ZrCDS/tests/support/ReasonAnswer.h"
#include "testing/TestDatabase.h"
#include "ZrCDS/Report/ZrPrintTemplate.h"
#include "ZrCDS/Report/ZrPrintTemplateMgr.h"
#include "ZrCDS/Report/ui/ZrPrintTemplateNew_Dlg.h"
#include "ZrDevicePlus/ui/ZrModifyReasonDlg.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using Editor = ZrPrintTemplateNew_Dlg;

// Acts like a user typing: setText alone doesn't send textEdited, and the pages would miss the
// change.
void Type(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
    emit edit->textEdited(text);
}

// Runs script on the open editor, then presses OK (or cancels).
void Script(std::function<void(Editor&)> script, bool ok = true)
{
    // The script is copied into the hook and again into the timer, because it runs only after
    // Script has returned, inside the editor's modal loop.
    Editor::BeforeRun() = [script, ok](Editor& dlg) {
        QTimer::singleShot(0, &dlg, [&dlg, script, ok] {
            script(dlg);
            if (ok)
                dlg.OnOk();
            // When OK was refused or not pressed, the editor is still open. It is closed here, or
            // EditTemplate would never return.
            if (dlg.isVisible())
                static_cast<QDialog&>(dlg).reject();
        });
    };
}

class PrintTemplateEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.Ok()) << db.Error();
        // Qt needs its application object before the first widget is created.
        reportkit::EnsureApp();
        ZrPrintTemplateMgr::GetInstance().Reload();
    }
    void TearDown() override
    {
        // The hook is shared by the whole program, and a script left in it would run in the next
        // editor opened.
        Editor::BeforeRun() = nullptr;
        ZrPrintTemplateMgr::GetInstance().Reload();
    }
    TestDatabase db;
};

}  // namespace

TEST_F(PrintTemplateEditor, DesignedTemplateIsStoredAndReopensEqual)
{
    Script([](Editor& dlg) {
        Type(dlg.Page<ZrPrintTemplateName_Dlg>(0)->m_edit, QStringLiteral("报告模板"));
        dlg.SetActive(1);
        auto* header = dlg.Page<ZrPrintTemplateHeader_Dlg>(1);
        // The footer lines can be edited only in custom mode, so this click comes before the text.
        header->m_footerCustom->click();
        header->m_footerCount->setValue(2);
        Type(header->m_footerLines[1], QStringLiteral("第二行页脚"));
        dlg.SetActive(2);
        dlg.Page<ZrPrintTemplateBits_Dlg>(2)->m_print->click();  // method off: all six boxes
        dlg.SetActive(3);
        dlg.Page<ZrPrintTemplateBits_Dlg>(3)->m_print->click();  // chromatogram "打印" off
        dlg.SetActive(4);
        auto* result = dlg.Page<ZrPrintTemplateResult_Dlg>(4);
        result->m_snr->click();
        result->m_columns->item(22)->setCheckState(Qt::Checked);
    });
    ZrPrintTempalteSingle* t = Editor::EditTemplate(nullptr, OPEN_NEW);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->m_name, "报告模板");
    EXPECT_EQ(t->Method, 0);
    EXPECT_EQ(t->Chrom, 0x4) << "the picture bit stays";
    // The column bits start at bit 3, so column 22 sets bit 25. 0x3F8 covers bits 3 to 9, the
    // seven columns chosen by default.
    EXPECT_EQ(t->Result, 0x3F8 | 1 | 4 | (1 << 25));
    // The script didn't visit these two pages, so their values must keep the default of 1.
    EXPECT_EQ(t->SST, 1);
    EXPECT_EQ(t->Calibrate, 1);
    EXPECT_GT(t->CreateTime, 0);

    const std::string guid = t->m_guid;
    ZrPrintTemplateMgr& mgr = ZrPrintTemplateMgr::GetInstance();
    // Fetches the template from the database, so the checks below compare stored values.
    mgr.Reload();
    auto* back = dynamic_cast<ZrPrintTempalteSingle*>(mgr.GetPrintTemplate(guid));
    ASSERT_NE(back, mgr.GetDefaultTemplate());
    EXPECT_EQ(back->m_name, "报告模板");
    EXPECT_EQ(back->Result, 0x3F8 | 1 | 4 | (1 << 25));
    EXPECT_EQ(back->GetHeader()->FooterMode, 1);
    EXPECT_EQ(back->GetHeader()->FooterCount, 2);
    EXPECT_EQ(back->GetHeader()->FooterInfos[1], "第二行页脚");
    EXPECT_EQ(back->CreateTime, t->CreateTime);

    // Reopened in the editor, it shows the stored values.
    Script([](Editor& dlg) {
        EXPECT_EQ(dlg.Page<ZrPrintTemplateName_Dlg>(0)->m_edit->text(), QStringLiteral("报告模板"));
        auto* result = dlg.Page<ZrPrintTemplateResult_Dlg>(4);
        EXPECT_TRUE(result->m_snr->isChecked());
        EXPECT_EQ(result->m_columns->item(22)->checkState(), Qt::Checked);
        EXPECT_EQ(dlg.Page<ZrPrintTemplateHeader_Dlg>(1)->m_footerLines[1]->text(),
                  QStringLiteral("第二行页脚"));
    });
    // OK without a change succeeds and gives back the same object, and no reason has to be
    // answered.
    EXPECT_EQ(Editor::EditTemplate(back, OPEN_MODIFY), back);
}

TEST_F(PrintTemplateEditor, UnchangedOkRewritesNothingAndCancelledReasonSavesNothing)
{
    auto* t = new ZrPrintTempalteSingle();
    t->m_name = "T1";
    // A stamp far in the past, so that any rewrite would show as a larger value.
    t->CreateTime = t->LastModifyTime = 1000000;
    ASSERT_TRUE(ZrPrintTemplateMgr::GetInstance().AddPrintTemplate(t));
    const std::string stamp = db.Value("select LastModifyTime from tb_printtemplate");

    // An empty script: the editor opens and OK is pressed at once.
    Script([](Editor&) {});
    EXPECT_EQ(Editor::EditTemplate(t, OPEN_MODIFY), t);
    EXPECT_EQ(t->LastModifyTime, 1000000);
    EXPECT_EQ(db.Value("select LastModifyTime from tb_printtemplate"), stamp);

    // A change whose reason is cancelled leaves template and store as they were.
    Script([](Editor& dlg) {
        dlg.SetActive(5);
        dlg.Page<ZrPrintTemplateBits_Dlg>(5)->m_print->click();
    });
    // Prepares the answer before the editor opens, because the question comes up while
    // EditTemplate is still running. An empty answer stands for cancelling.
    AnswerReason(QString());
    EXPECT_EQ(Editor::EditTemplate(t, OPEN_MODIFY), nullptr);
    // The template still holds its old value although the page was changed, so the editor must not
    // write to it before the reason is given.
    EXPECT_EQ(t->SST, 1);
    EXPECT_EQ(db.Value("select SST from tb_printtemplate"), "1");

    // With a reason it is saved.
    Script([](Editor& dlg) {
        dlg.SetActive(5);
        dlg.Page<ZrPrintTemplateBits_Dlg>(5)->m_print->click();
    });
    AnswerReason(QStringLiteral("不需要SST"));
    EXPECT_EQ(Editor::EditTemplate(t, OPEN_MODIFY), t);
    EXPECT_EQ(t->SST, 0);
    EXPECT_EQ(db.Value("select SST from tb_printtemplate"), "0");
    EXPECT_GT(t->LastModifyTime, 1000000);
}

// Each case breaks one rule: no name, a name already in use, or a result table without columns.
// The second also shows that names are compared without regard to case, as "taken" clashes with
// "Taken".
TEST_F(PrintTemplateEditor, RefusedPagesKeepTheEditorOpen)
{
    auto* other = new ZrPrintTempalteSingle();
    other->m_name = "Taken";
    ASSERT_TRUE(ZrPrintTemplateMgr::GetInstance().AddPrintTemplate(other));
    calibkit::Messages messages;
    struct Case { QString name; bool noColumns; const char* message; };
    for (const Case& c : {Case{"", false, "打印模板名称不能为空！"},
                          Case{"taken", false, "打印模板名称已存在！"},
                          Case{"ok", true, "结果表基本信息没有选择具体的列信息"}}) {
        messages.texts.clear();
        bool stayedOpen = false;
        Script([&](Editor& dlg) {
            Type(dlg.Page<ZrPrintTemplateName_Dlg>(0)->m_edit, c.name);
            if (c.noColumns) {
                dlg.SetActive(4);
                auto* result = dlg.Page<ZrPrintTemplateResult_Dlg>(4);
                for (int i = 0; i < result->m_columns->count(); ++i)
                    result->m_columns->item(i)->setCheckState(Qt::Unchecked);
            }
            // The script presses OK itself in order to see whether the editor stays open. Script
            // is therefore told not to press it again and just closes the dialog.
            dlg.OnOk();
            stayedOpen = dlg.isVisible();
        }, false);
        EXPECT_EQ(Editor::EditTemplate(nullptr, OPEN_NEW), nullptr);
        EXPECT_TRUE(stayedOpen) << c.message;
        ASSERT_EQ(messages.texts.size(), 1u) << c.message;
        EXPECT_EQ(messages.texts[0], c.message);
    }
    // The one row is the template stored at the start; none of the refused ones was saved.
    EXPECT_EQ(db.Value("select count(*) from tb_printtemplate"), "1");
}

TEST_F(PrintTemplateEditor, HeaderLineFontsAndCountsAreEditedAndStored)
{
    // Replaces the font dialog and answers with 20 pixels, bold.
    ZrPrintTemplateHeader_Dlg::FontDialog() = [](QFont& font, QWidget*) {
        font.setPixelSize(20);
        font.setWeight(QFont::Bold);
        return true;
    };
    Script([](Editor& dlg) {
        Type(dlg.Page<ZrPrintTemplateName_Dlg>(0)->m_edit, QStringLiteral("字体模板"));
        dlg.SetActive(1);
        auto* header = dlg.Page<ZrPrintTemplateHeader_Dlg>(1);
        header->m_corpLine->setValue(2);
        header->m_corpFont->click();
        // The pixel size is kept as a negative height, 20 becoming -20, and bold is kept as weight
        // 700.
        EXPECT_EQ(header->CorpFonts()[1].Height, -20);
        EXPECT_EQ(header->CorpFonts()[1].Weight, 700);
        // The edit grows with its font, to 24 here, while the line whose font wasn't changed stays
        // at 16.
        EXPECT_EQ(header->m_corpLines[1]->height(), 24);
        EXPECT_EQ(header->m_corpLines[0]->height(), 16);
        // Fewer lines hide the edits but keep their texts.
        Type(header->m_corpLines[1], QStringLiteral("第二单位"));
        header->m_corpCount->setValue(1);
        EXPECT_TRUE(header->m_corpLines[1]->isHidden());
        header->m_corpCount->setValue(2);
        EXPECT_FALSE(header->m_corpLines[1]->isHidden());
        // The footer controls follow the footer mode.
        EXPECT_FALSE(header->m_footerLines[0]->isEnabled());
        header->m_footerCustom->click();
        EXPECT_TRUE(header->m_footerLines[0]->isEnabled());
        header->m_footerLine->setValue(3);
        header->m_footerFont->click();
        EXPECT_EQ(header->FooterFonts()[2].Height, -20);

        dlg.SetActive(4);
        auto* result = dlg.Page<ZrPrintTemplateResult_Dlg>(4);
        result->m_all->click();
        // 23 columns from bit 3 on fill bits 3 to 25, which is 0x3FFFFF8. The mask reaches one bit
        // further, so a column too many would show.
        EXPECT_EQ(result->Value() & 0x7FFFFF8, 0x3FFFFF8) << "all 23 columns";
        result->m_default->click();
        EXPECT_EQ(result->Value() & 0x7FFFFF8, 0x3F8);
    });
    ZrPrintTempalteSingle* t = Editor::EditTemplate(nullptr, OPEN_NEW);
    ZrPrintTemplateHeader_Dlg::FontDialog() = nullptr;
    ASSERT_NE(t, nullptr);
    const std::string guid = t->m_guid;
    ZrPrintTemplateMgr::GetInstance().Reload();
    ZrPrintTemplate* back = ZrPrintTemplateMgr::GetInstance().GetPrintTemplate(guid);
    const ZrPrintTemplateItem_Header* h = back->GetHeader();
    ASSERT_EQ(h->CorpCount, 2);
    EXPECT_EQ(h->CorpInfos[1], "第二单位");
    EXPECT_EQ(h->CorpFonts[1].Height, -20);
    EXPECT_EQ(h->CorpFonts[1].Weight, 700);
    // The first line wasn't selected when the font was set and keeps the normal weight of 400.
    EXPECT_EQ(h->CorpFonts[0].Weight, 400);
    EXPECT_EQ(h->FooterMode, 1);
}

TEST_F(PrintTemplateEditor, ViewModeHidesTheColumnButtons)
{
    auto* t = new ZrPrintTempalteSingle();
    t->m_name = "V";
    ASSERT_TRUE(ZrPrintTemplateMgr::GetInstance().AddPrintTemplate(t));
    bool checked = false;
    Script([&checked](Editor& dlg) {
        dlg.SetActive(4);
        auto* result = dlg.Page<ZrPrintTemplateResult_Dlg>(4);
        EXPECT_TRUE(result->m_all->isHidden());
        EXPECT_TRUE(result->m_default->isHidden());
        EXPECT_TRUE(result->m_columns->isEnabled()) << "still scrolls";
        // The list stays enabled so that it can scroll, so each item must refuse the tick itself.
        EXPECT_FALSE(result->m_columns->item(0)->flags() & Qt::ItemIsUserCheckable);
        dlg.SetActive(1);
        EXPECT_FALSE(dlg.Page<ZrPrintTemplateHeader_Dlg>(1)->m_corpFont->isEnabled());
        checked = true;
    });
    EXPECT_EQ(Editor::EditTemplate(t, OPEN_VIEW), nullptr);
    // Shows that the script really ran; otherwise the expectations inside it would have been
    // skipped without notice.
    EXPECT_TRUE(checked);
}
