#pragma once
// Answers to the modal dialogs a command opens, given before the command.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

#include "ZrAutoSamplerK8/src/ZrSetPortDlg.h"
#include "ZrPipe/CPipeAddress.h"
#include "ZrUI/Dialog/ZrMessageBox.h"

// Hands the next modal dialog to answer once it shows.
inline void AnswerModal(std::function<void(QWidget*)> answer)
{
    QTimer::singleShot(0, [answer] {
        QWidget* dlg = nullptr;
        for (int i = 0; i < 200 && !(dlg = QApplication::activeModalWidget()); ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_NE(dlg, nullptr);
        answer(dlg);
    });
}

// Answers the next file dialog with the name in the folder it shows.
inline void AnswerFile(const QString& name)
{
    AnswerModal([name](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(dialog->directory().absoluteFilePath(name));
        static_cast<QDialog*>(dialog)->accept();
    });
}

// The port of the connection settings' entry chosen.
inline int ChosenPort(QComboBox* box)
{
    auto* address = reinterpret_cast<CPipeAddress*>(box->currentData().value<quintptr>());
    return address ? std::atoi(address->m_address.c_str()) : -1;
}

inline void ChoosePort(QDialog* dlg, int port)
{
    auto* box = dlg->findChild<QComboBox*>(QString::number(ZrASK8RWConfigDlg::IDC_PORT));
    ASSERT_NE(box, nullptr);
    for (int i = 0; i < box->count(); ++i) {
        box->setCurrentIndex(i);
        if (ChosenPort(box) == port)
            return;
    }
    FAIL() << "port " << port << " not listed";
}

inline void Click(QWidget* dlg, int id)
{
    auto* button = dlg->findChild<QAbstractButton*>(QString::number(id));
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

// Answers the connection settings: chooses the port, connects, then OK or
// Cancel.
inline void AnswerSettings(int port, bool ok)
{
    AnswerModal([port, ok](QWidget* dlg) {
        ChoosePort(static_cast<QDialog*>(dlg), port);
        Click(dlg, ZrASK8RWConfigDlg::IDC_CONNECT);
        Click(dlg, ok ? IDOK : IDCANCEL);
    });
}
