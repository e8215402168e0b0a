#pragma once
// A workstation test on its own database: the user's runtime, state and
// profile folders private to the test, message boxes recorded, and the
// real main frame made after a real login.
#include <QApplication>
#include <QSettings>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "OrvelLab/ZrFrameDoc/CMainFrame.h"
#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrInstrumentMgr.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrDevicePlus/ZrDevice.h"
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
