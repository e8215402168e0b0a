#pragma once
// Test helpers: answer message boxes and menus, pump the event loop.
#include <QApplication>
#include <QMenu>
#include <QString>
#include <QThread>
#include <utility>
#include <vector>

#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Dialog/ZrPopupMenu.h"

// Records every message box and answers it with a fixed button.
class MessageBoxRecorder {
public:
    explicit MessageBoxRecorder(int answer = IDOK)
    {
        m_prev = ZrSetMessageBoxHook([this, answer](const QString& text, const QString&, UINT) {
            texts.push_back(text);
            return answer;
        });
    }
    ~MessageBoxRecorder() { ZrSetMessageBoxHook(m_prev); }
    std::vector<QString> texts;

private:
    ZrMessageBoxHook m_prev;
};

// Answers the message boxes in turn with the given buttons (OK once they
// run out) and records their texts.
class BoxAnswers {
public:
    explicit BoxAnswers(std::vector<int> answers) : m_answers(std::move(answers))
    {
        m_prev = ZrSetMessageBoxHook([this](const QString& text, const QString&, UINT) {
            texts.push_back(text);
            return texts.size() <= m_answers.size() ? m_answers[texts.size() - 1] : IDOK;
        });
    }
    ~BoxAnswers() { ZrSetMessageBoxHook(m_prev); }
    std::vector<QString> texts;

private:
    std::vector<int> m_answers;
    ZrMessageBoxHook m_prev;
};

// Answers every menu with one command id and records the entries shown.
class MenuAnswer {
public:
    explicit MenuAnswer(int command)
    {
        m_prev = ZrSetPopupMenuHook([this, command](QMenu& menu, const QPoint&) {
            ++shown;
            entries.clear();
            ids.clear();
            checked.clear();
            for (QAction* a : menu.actions()) {
                if (a->isSeparator())
                    continue;
                entries.push_back(a->text());
                ids.push_back(ZrMenu::IdOf(a));
                checked.push_back(a->isChecked());
            }
            return command;
        });
    }
    ~MenuAnswer() { ZrSetPopupMenuHook(m_prev); }
    int shown = 0;
    std::vector<QString> entries;
    std::vector<UINT> ids;
    std::vector<bool> checked;

private:
    ZrPopupMenuHook m_prev;
};

// Runs the event loop until pred holds or 20 s pass.
template <class Pred>
bool PumpUntil(Pred pred)
{
    for (int i = 0; i < 20000 && !pred(); ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!pred())
            QThread::msleep(1);
    }
    return pred();
}
