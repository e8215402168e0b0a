// What the full-screen login shows: the shipped background picture around
// the login pane, and the captions of the user-name and password edits.
#include "ZrUserUI/ZrUserUI/ZrUserFullScreenLoginDlg.h"
#include "ZrUserUI/ZrUserUI/ZrUserLoginDlg.h"
#include "ZrUserUI/tests/support/UserUITest.h"
#include "testing/kit/Folders.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <cstdlib>

namespace {

// Helpers for both tests. Edits are found by their control id, captions only by their position,
// because the pane places its captions with the shared id -1.
class ZrLoginScreenTest : public UserUITest {
protected:
    static void Screenshot(QWidget& w, const char* name)
    {
        // Without the environment variable no image is written.
        if (const char* dir = std::getenv("ORVEL_SCREENSHOT_DIR"))
            w.grab().save(QString::fromLocal8Bit(dir) + "/" + name);
    }
    // The caption at the left of an edit, on its line.
    static QLabel* CaptionOf(QWidget* pane, int id)
    {
        // Relies on controls having their id as object name, such as "1002" for the user name.
        auto* edit = pane->findChild<QWidget*>(QString::number(id));
        if (!edit)
            return nullptr;
        QLabel* found = nullptr;
        // A caption ends left of the edit and has its centre at the same y. If several labels
        // qualify, the last one found is returned.
        for (QLabel* l : pane->findChildren<QLabel*>())
            if (l->geometry().right() < edit->x() && l->geometry().center().y() == edit->geometry().center().y())
                found = l;
        return found;
    }
};

TEST_F(ZrLoginScreenTest, TheShippedPictureFillsTheScreenAroundTheLabelledPane)
{
    const QString shipped = QString::fromStdString(testkit::BinDir() + "/Png/bg.png");
    QImage picture(shipped);
    ASSERT_FALSE(picture.isNull()) << "the program folder holds " << shipped.toStdString();
    EXPECT_GE(picture.width(), 1280);
    EXPECT_GE(picture.height(), 720);
    // The dialog loads its picture in OnInitDialog, so the copy must be in place before
    // EnsureInitDialog.
    QDir().mkpath(QString::fromStdString(db.AppDir()) + "/Png");
    // QFile::copy does not overwrite, so an earlier copy has to go first.
    QFile::remove(QString::fromStdString(db.AppDir()) + "/Png/bg.png");
    ASSERT_TRUE(QFile::copy(shipped, QString::fromStdString(db.AppDir()) + "/Png/bg.png"));

    ZrUserFullScreenLoginDlg dlg(nullptr);
    dlg.EnsureInitDialog();
    ASSERT_TRUE(dlg.HasPicture());
    dlg.resize(1600, 900);
    dlg.show();
    // Lets pending show, resize and paint events run before the window is examined.
    QApplication::processEvents();
    ZrUserLoginDlg* pane = dlg.GetLoginPane();
    ASSERT_TRUE(pane->isVisible());

    // The corners show the picture (its colours, not the plain window grey).
    const QImage shot = dlg.grab().toImage();
    const QColor grey = dlg.palette().color(QPalette::Window);
    // Two opposite corners, 3 pixels in from the edges: in a shot of 1600 by 900 these are (3, 3)
    // and (1596, 896).
    for (const QPoint& p : {QPoint(3, 3), QPoint(shot.width() - 4, shot.height() - 4)}) {
        const QColor c(shot.pixel(p));
        EXPECT_NE(c, grey) << p.x() << "," << p.y();
        EXPECT_GT(c.blue(), c.red()) << "the picture's blue at " << p.x() << "," << p.y();
    }

    struct Want {
        int id;
        const char* caption;
    };
    for (const Want& w : {Want{1002, "用户名："}, Want{1003, "密码："}}) {
        QLabel* caption = CaptionOf(pane, w.id);
        ASSERT_NE(caption, nullptr) << w.id;
        EXPECT_EQ(caption->text(), QString::fromUtf8(w.caption));
        EXPECT_TRUE(caption->isVisible());
        // A text wider than its label would be cut off.
        EXPECT_LE(caption->fontMetrics().horizontalAdvance(caption->text()), caption->width()) << w.caption;
        // value() is the largest of red, green and blue: 255 for the white that template 1027
        // sets.
        EXPECT_GT(caption->palette().color(QPalette::WindowText).value(), 200) << "light over the picture";
        // Caption and edit lie on the screen.
        for (QWidget* shown : {static_cast<QWidget*>(caption), pane->findChild<QWidget*>(QString::number(w.id))}) {
            // The widgets lie inside the pane, so their positions are mapped to the dialog before
            // the comparison.
            const QRect r(shown->mapTo(&dlg, QPoint(0, 0)), shown->size());
            EXPECT_TRUE(dlg.rect().contains(r)) << w.caption;
        }
    }
    Screenshot(dlg, "login-full-screen.png");
    dlg.close();
}

TEST_F(ZrLoginScreenTest, TheStandAlonePaneLabelsItsEditsToo)
{
    // This constructor takes template 1000, which has other positions and no white captions.
    // CaptionOf still works, as it compares a label only with its edit.
    ZrUserLoginDlg pane(nullptr);
    pane.EnsureInitDialog();
    pane.show();
    QApplication::processEvents();
    // An ASSERT, not an EXPECT, because the next line dereferences the pointer.
    ASSERT_NE(CaptionOf(&pane, 1002), nullptr);
    EXPECT_EQ(CaptionOf(&pane, 1002)->text(), QStringLiteral("用户名："));
    ASSERT_NE(CaptionOf(&pane, 1003), nullptr);
    EXPECT_EQ(CaptionOf(&pane, 1003)->text(), QStringLiteral("密码："));
    Screenshot(pane, "login-pane.png");
    pane.close();
}

}  // namespace
