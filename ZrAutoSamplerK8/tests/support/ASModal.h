#pragma once
// Answers to the modal dialogs a command opens, given before the command.
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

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
