#pragma once
// Answers every modification-reason dialog shown while it lives: with the
// reason text, or cancels when the text is empty; counts the dialogs.
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <string>

#include "ZrDevicePlus/ui/ZrModifyReasonDlg.h"

class ReasonAnswerer {
public:
    explicit ReasonAnswerer(std::string reason = "checked") : m_reason(std::move(reason))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            ZrModifyReasonDlg* dlg = ZrModifyReasonDlg::Current();
            // A new dialog may take the place of the last one answered.
            if (dlg == nullptr || !dlg->isVisible()) {
                m_answered = false;
                return;
            }
            if (m_answered)
                return;
            m_answered = true;
            QObject::connect(dlg, &QDialog::finished, [this] { m_answered = false; });
            ++m_count;
            if (m_reason.empty()) {
                static_cast<QDialog*>(dlg)->reject();
                return;
            }
            dlg->GetEdit()->setText(QString::fromStdString(m_reason));
            dlg->findChild<QPushButton*>(QStringLiteral("1"))->click();
        });
        m_timer.start(5);
    }
    void SetReason(std::string reason) { m_reason = std::move(reason); }
    int Count() const { return m_count; }

private:
    QTimer m_timer;
    std::string m_reason;
    bool m_answered = false;
    int m_count = 0;
};
