#pragma once
// A workstation test on its own database: the user's runtime, state and
// profile folders private to the test, message boxes recorded, and the
// real main frame made after a real login.
#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <typeinfo>

#include "OrvelLab/ZrFrameDoc/CMainFrame.h"
#include "OrvelLab/ZrFrameDoc/OrvelLabIds.h"
#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrInstrumentMgr.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ProjectView/ZrProjectSelectDlg.h"
#include "ZrDevicePlus/ZrDevice.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Tree/CXTPTreeCtrl.h"
#include "ZrUserUI/tests/support/UserUITest.h"

class LabFrameTest : public UserUITest {
protected:
    void SetUp() override
    {
        UserUITest::SetUp();
        home = db.AppDir() + "/home";
        for (const char* sub : {"", "/run", "/config", "/state"})
            mkdir((home + sub).c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", (home + "/run").c_str(), 1);
        setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(home + "/config"));
        ClearInstruments();
    }
    void TearDown() override
    {
        {
            MessageBoxRecorder ok(IDOK);
            delete frame;
            frame = nullptr;
        }
        ClearInstruments();
        UserUITest::TearDown();
    }

    // A stored user of the role, logged in, with the project list of this
    // database.
    void LogInRole(int role, const std::string& login = "chemist")
    {
        LoginAs(login, "Chem-Pw-42", role);
        ZrProjectMgr::GetInstance().Reload();
    }

    // The main frame as the program makes it, shown.
    CMainFrame* OpenFrame()
    {
        frame = new CMainFrame;
        EXPECT_TRUE(frame->OnCreate());
        frame->resize(1400, 900);
        frame->show();
        QApplication::processEvents();
        return frame;
    }

    // Double-clicks the item in the instrument tree, as the user opens it.
    void OpenFromTree(const char* name)
    {
        auto* tree = frame->GetPane(ID_PANE_INSTRUMENT)->findChild<CXTPTreeCtrl*>("1011");
        ASSERT_NE(tree, nullptr);
        tree->expandAll();
        const auto found = tree->findItems(QString::fromUtf8(name), Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1) << name;
        tree->scrollToItem(found[0]);
        QApplication::processEvents();
        const QRect at = tree->visualItemRect(found[0]);
        ASSERT_FALSE(at.isEmpty());
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at.center());
        QApplication::processEvents();
    }

    // Switches the project through the frame's command, the user choosing
    // the project in the select dialog.
    void SwitchProjectTo(ZrProject* project)
    {
        const std::vector<ZrProject*> offered = ZrProjectSelectDlg::VisibleProjects();
        const int row = static_cast<int>(std::find(offered.begin(), offered.end(), project) - offered.begin());
        ASSERT_LT(row, static_cast<int>(offered.size()));
        OnModal<ZrProjectSelectDlg>([row](ZrProjectSelectDlg* dlg) {
            CEditReport* grid = dlg->GetController()->GetEditReport();
            grid->model()->setData(grid->IndexOf(grid->GetRows()->GetAt(row), 0), Qt::Checked, Qt::CheckStateRole);
            dlg->findChild<QPushButton*>("1")->click();
        });
        frame->GetAction(ID_PROJECT_OPEN)->trigger();
    }

    // Triggers the command from its control; the class of the modal dialog
    // it opened (closed at once, or handed to act), "" when none opened.
    QString Trigger(int id, std::function<void(QDialog*)> act = {})
    {
        QString seen;
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dlg && dlg->isVisible() && seen.isEmpty()) {
                // Not every dialog class has its own meta-object.
                seen = QString::fromLatin1(typeid(*dlg).name()).remove(QRegularExpression("^[0-9]+"));
                if (act)
                    act(dlg);
                else
                    dlg->reject();
            }
        });
        watch.start();
        frame->UpdateCommandUI();
        frame->GetAction(id)->trigger();
        watch.stop();
        return seen;
    }

    static void ClearInstruments()
    {
        ZrInstrumentMgr* mgr = ZrInstrumentMgr::GetInstance();
        std::vector<ZrInstrument*> instruments;
        instruments.swap(mgr->GetInstruments());
        for (ZrInstrument* i : instruments)
            delete i;
        std::vector<ZrDevice*> sources;
        sources.swap(mgr->GetSources());
        for (ZrDevice* s : sources)
            delete s;
    }

    std::string home;
    CMainFrame* frame = nullptr;
};
