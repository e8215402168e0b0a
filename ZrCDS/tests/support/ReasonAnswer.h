#pragma once
// Answers every modification-reason dialog shown while it lives: with the
// reason text, or by cancelling when the text is empty; counts them.
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <functional>
#include <utility>
#include <vector>

#include "ZrDevicePlus/ui/ZrModifyReasonDlg.h"
#include "ZrUI/Report/CXTPReportControl.h"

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

// Answers every reason dialog with the reason, after running meanwhile
// (what comes in while the dialog shows, a refresh); records for each
// whether the grid was editing and inside Qt's commit as it showed.
class ReasonOutsideCommit {
public:
    ReasonOutsideCommit(CXTPReportControl& grid, const QString& reason) : m_grid(grid), m_reason(reason)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            ZrModifyReasonDlg* dlg = ZrModifyReasonDlg::Current();
            if (dlg == nullptr || !dlg->isVisible() || dlg->property("zrAnswered").toBool())
                return;
            dlg->setProperty("zrAnswered", true);
            asked.emplace_back(m_grid.IsEditing(), m_grid.IsCommitting());
            if (meanwhile)
                meanwhile();
            dlg->GetEdit()->setText(m_reason);
            dlg->findChild<QPushButton*>("1")->click();
        });
        m_timer.start(5);
    }

    std::vector<std::pair<bool, bool>> asked;   // the grid editing, committing
    std::function<void()> meanwhile;

private:
    CXTPReportControl& m_grid;
    QString m_reason;
    QTimer m_timer;
};
