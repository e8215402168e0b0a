#pragma once
// Drives the next modal dialog of a type: the script runs once the dialog
// shows; a dialog the script leaves open fails the test and is closed.
#include <QApplication>
#include <QDialog>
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
