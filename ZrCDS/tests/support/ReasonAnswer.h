#pragma once
// Answers every modification-reason dialog shown while it lives: with the
// reason text, or by cancelling when the text is empty; counts them.
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTimer>

#include "ZrDevicePlus/ui/ZrModifyReasonDlg.h"

class ReasonAnswer {
public:
    explicit ReasonAnswer(const QString& reason = QStringLiteral("why")) : m_reason(reason)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            ZrModifyReasonDlg* dlg = ZrModifyReasonDlg::Current();
            if (dlg == nullptr || !dlg->isVisible() || dlg->property("zrAnswered").toBool())
                return;
            dlg->setProperty("zrAnswered", true);
            ++asked;
            if (m_reason.isEmpty()) {
                static_cast<QDialog*>(dlg)->reject();
                return;
            }
            dlg->GetEdit()->setText(m_reason);
            dlg->findChild<QPushButton*>("1")->click();
        });
        m_timer.start(5);
    }
    // Later dialogs get this answer (empty: cancel).
    void Answer(const QString& reason) { m_reason = reason; }

    int asked = 0;

private:
    QTimer m_timer;
    QString m_reason;
};

// Answers only the next reason dialog: with the text, or cancels it when
// the text is empty.
inline void AnswerReason(const QString& text)
{
    auto* timer = new QTimer();
    QObject::connect(timer, &QTimer::timeout, [timer, text] {
        ZrModifyReasonDlg* dlg = ZrModifyReasonDlg::Current();
        if (dlg == nullptr || !dlg->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        if (text.isEmpty()) {
            static_cast<QDialog*>(dlg)->reject();
            return;
        }
        dlg->GetEdit()->setText(text);
        dlg->findChild<QPushButton*>("1")->click();
    });
    timer->start(10);
}
