#pragma once
// Drives the next modal dialog of a type: the script runs once the dialog
// shows; a dialog the script leaves open fails the test and is closed.
// Presses a dialog's accepting button as the user does.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

template <class D>
void OnNextDialog(std::function<void(D&)> script)
{
    QTimer::singleShot(0, [script] {
        D* dlg = nullptr;
        for (int i = 0; i < 4000 && !dlg; ++i) {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<D*>(w); d && d->isVisible())
                    dlg = d;
            if (!dlg)
                QTest::qWait(5);
        }
        ASSERT_NE(dlg, nullptr);
        script(*dlg);
        if (dlg->isVisible()) {
            ADD_FAILURE() << "dialog still open";
            static_cast<QDialog*>(dlg)->reject();
        }
    });
}

// Clicks the accepting button (OK, 打印) of the dialog's button box; a
// dialog without one fails the test and is closed.
inline void PressAccept(QDialog& dlg)
{
    auto* box = dlg.findChild<QDialogButtonBox*>();
    for (QAbstractButton* b : box ? box->buttons() : QList<QAbstractButton*>())
        if (box->buttonRole(b) == QDialogButtonBox::AcceptRole) {
            QTest::mouseClick(b, Qt::LeftButton);
            return;
        }
    ADD_FAILURE() << "no accepting button";
    dlg.reject();
}
