// The reason dialog every editor asks before it stores a change.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "ZrDevicePlus/ui/ZrModifyReasonDlg.h"
#include "ZrDevicePlus/tests/support/UiTestApp.h"
#include "ZrUI/tests/support/ZrUITestHooks.h"

namespace {

// Runs GetModifyReason while script drives the dialog it shows.
bool AskReason(std::string& reason, std::function<void(ZrModifyReasonDlg&)> script)
{
    // GetModifyReason returns only after the dialog has closed, so the script has to be queued
    // before the call. The timer then fires inside the dialog's own event loop.
    QTimer::singleShot(0, [script] {
        ASSERT_TRUE(PumpUntil([] { return ZrModifyReasonDlg::Current() && ZrModifyReasonDlg::Current()->isVisible(); }));
        // The script must end by closing the dialog, or GetModifyReason does not return.
        script(*ZrModifyReasonDlg::Current());
    });
    rapidjson::Document changes;
    changes.SetObject();
    return ZrModifyReasonDlg::GetModifyReason(changes, reason);
}

void TypeAndConfirm(ZrModifyReasonDlg& dlg, const QString& text)
{
    dlg.GetEdit()->clear();
    dlg.GetEdit()->insert(text); // as typed: the length limit applies
    // The confirm button is found by its object name, "1".
    QTest::mouseClick(dlg.findChild<QPushButton*>("1"), Qt::LeftButton);
}

} // namespace

TEST(ZrModifyReasonDlg, RefusesBlankReasonsAndReturnsTheTypedOne)
{
    MessageBoxRecorder boxes;
    std::string reason = "old";
    std::vector<bool> openAfter;
    const bool ok = AskReason(reason, [&](ZrModifyReasonDlg& dlg) {
        EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("请填写修改原因"));
        EXPECT_EQ(dlg.GetEdit()->maxLength(), 64);
        for (const char* blank : {"", " ", "   "}) {
            TypeAndConfirm(dlg, QString::fromUtf8(blank));
            // Noted after each refused try: a blank reason must leave the dialog open for the next
            // one.
            openAfter.push_back(dlg.isVisible());
        }
        // The blank inside the text must survive; only a reason made up of nothing but blanks is
        // refused.
        TypeAndConfirm(dlg, QString::fromUtf8("校准 后修正"));
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(openAfter, (std::vector<bool>{true, true, true}));
    // One message for each of the three blank tries and none for the accepted text.
    EXPECT_EQ(boxes.texts, (std::vector<QString>(3, QString::fromUtf8("原因不能为空！"))));
    EXPECT_EQ(reason, "校准 后修正");
    EXPECT_EQ(ZrModifyReasonDlg::Current(), nullptr);
}

TEST(ZrModifyReasonDlg, CancelKeepsTheCallersReason)
{
    std::string reason = "before";
    EXPECT_FALSE(AskReason(reason, [](ZrModifyReasonDlg& dlg) {
        QTest::keyClicks(dlg.GetEdit(), "typed but cancelled");
        // Escape closes the dialog with text in its edit, and that text must not reach the
        // caller's string.
        QTest::keyClick(&dlg, Qt::Key_Escape);
    }));
    EXPECT_EQ(reason, "before");
}

TEST(ZrModifyReasonDlg, TakesAtMostSixtyFourCharacters)
{
    std::string reason;
    // 65 characters go in through insert, which cuts at the maximum length, so 64 come back.
    EXPECT_TRUE(AskReason(reason, [](ZrModifyReasonDlg& dlg) { TypeAndConfirm(dlg, QString(65, 'a')); }));
    EXPECT_EQ(reason, std::string(64, 'a'));
}
