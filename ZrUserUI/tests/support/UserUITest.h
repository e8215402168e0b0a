#pragma once
// A dialog test on its own database: the users library at its start state,
// message boxes recorded, and helpers to act inside modal dialogs.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "ZrUI/tests/support/ZrUITestHooks.h"
#include "ZrUser/ZrUser/ZrUserInfoMgr.h"
#include "ZrUser/tests/support/UserDbTest.h"

class UserUITest : public UserDbTest {
protected:
    void TearDown() override
    {
        // A test that failed inside a modal dialog leaves it open.
        while (QWidget* w = QApplication::activeModalWidget())
            w->close();
        UserDbTest::TearDown();
    }

    // Stores a user and logs him in.
    void LoginAs(const std::string& login, const std::string& pwd, int role)
    {
        ASSERT_GT(StoreUser(login, pwd, role), 0);
        ASSERT_TRUE(ZrUserInfoMgr::GetInstance()->LogIn(login, pwd));
    }

    MessageBoxRecorder boxes;
};

// Runs fn once with the first visible modal dialog of type T; polls the
// event loop of whatever modal loop is running until T appears. T is a
// QDialog.
template <class T>
void OnModal(std::function<void(T*)> fn)
{
    auto* timer = new QTimer();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, fn] {
        auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
        if (w == nullptr || !w->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        fn(w);
        // A failed assertion left fn early: end the dialog so the test goes on.
        if (::testing::Test::HasFatalFailure() && w->isVisible())
            w->close();
    });
    timer->start();
}

// Types into the edit with that id (its text replaced).
inline void Type(QWidget* dlg, int id, const QString& text)
{
    auto* edit = dlg->findChild<QLineEdit*>(QString::number(id));
    ASSERT_NE(edit, nullptr) << id;
    edit->clear();
    QTest::keyClicks(edit, text);
}

inline void Click(QWidget* dlg, int id)
{
    auto* button = dlg->findChild<QPushButton*>(QString::number(id));
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

inline QString TextOf(QWidget* dlg, int id)
{
    auto* edit = dlg->findChild<QLineEdit*>(QString::number(id));
    return edit ? edit->text() : QStringLiteral("<none>");
}
