#pragma once
// Test helpers: answer message boxes and menus, pump the event loop.
#include <QApplication>
#include <QEventLoop>
#include <QMenu>
#include <QString>
#include <QThread>
#include <QTimer>
#include <functional>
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

// Answers every box as a user answers a real one: it is read while the
// event loop runs on (a few rounds), and what comes in meanwhile (a
// refresh, a message) is handled then, from the box's own loop. Records
// each text and what look answers as the box shows.
class ReadBoxes {
public:
    ReadBoxes(std::function<bool()> look, std::function<void()> meanwhile, int answer = IDOK)
        : m_look(std::move(look)), m_meanwhile(std::move(meanwhile))
    {
        m_prev = ZrSetMessageBoxHook([this, answer](const QString& text, const QString&, UINT) {
            texts.push_back(text);
            seen.push_back(m_look && m_look());
            QEventLoop loop;
            int rounds = 0;
            std::function<void()> round = [&] {
                if (rounds++ == 0 && m_meanwhile)
                    m_meanwhile();
                if (rounds < 4)
                    QTimer::singleShot(0, &loop, round);
                else
                    loop.quit();
            };
            QTimer::singleShot(0, &loop, round);
            loop.exec();
            return answer;
        });
    }
    ~ReadBoxes() { ZrSetMessageBoxHook(m_prev); }
    std::vector<QString> texts;
    std::vector<bool> seen;

private:
    std::function<bool()> m_look;
    std::function<void()> m_meanwhile;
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
