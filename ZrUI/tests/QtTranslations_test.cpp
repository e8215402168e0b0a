// Qt's own buttons and dialogs speak Chinese once the programs' start has
// loaded Qt's translations.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTranslator>

#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Tool/ZrQtTranslations.h"

namespace {

// As main() does: before the application exists.
const bool g_installed = (ZrInstallQtTranslations(), true);

TEST(QtTranslations, SaveQuestionAndStandardButtonsSpeakChinese)
{
    ASSERT_TRUE(g_installed);
    ASSERT_NE(QApplication::instance(), nullptr);
    QStringList texts;
    // The message box below blocks in its own event loop, so the answer is queued first and runs
    // once that loop turns. It reads the button texts and then clicks Cancel, which ends the loop
    // and yields IDCANCEL.
    QTimer::singleShot(0, [&texts] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        // The words, without the keys Qt adds as "(&Y)".
        for (QAbstractButton* b : box->buttons())
            texts << b->text().remove(QRegularExpression(QStringLiteral("\\(&.\\)$")));
        box->button(QMessageBox::Cancel)->click();
    });
    EXPECT_EQ(ZrMessageBox(nullptr, QStringLiteral("是否保存修改？"), QString(), MB_YESNOCANCEL | MB_ICONQUESTION),
              IDCANCEL);
    // The texts come in the order in which the box lists its buttons, so both lists are sorted and
    // the comparison depends on the words alone.
    texts.sort();
    QStringList expected{QStringLiteral("是"), QStringLiteral("否"), QStringLiteral("取消")};
    expected.sort();
    EXPECT_EQ(texts, expected);

    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    EXPECT_EQ(buttons.button(QDialogButtonBox::Save)->text(), QStringLiteral("保存"));
}

TEST(QtTranslations, InstallingAgainAddsNoSecondTranslator)
{
    ZrInstallQtTranslations();
    ZrInstallQtTranslations();
    // The start of the program has installed once and this test calls twice more, yet one
    // translator is a direct child of the application. The lookup after it shows that this one
    // still serves Qt's file dialog.
    EXPECT_EQ(qApp->findChildren<QTranslator*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Save As"), QStringLiteral("另存为"));
}

}  // namespace
