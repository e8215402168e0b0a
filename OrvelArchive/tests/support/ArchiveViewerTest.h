#pragma once
// An archive viewer test on its own working database and an archive
// database beside it: the user's folders private to the test, message boxes
// recorded, sequences of the working database exported by the data
// system's own export, and the viewer's frame made in archive mode.
#include <QApplication>
#include <QSettings>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "OrvelArchive/ZrArchiveFrame/CArchiveMainFrame.h"
#include "OrvelArchive/ZrArchiveFrame/COrvelArchiveApp.h"
#include "OrvelArchive/ZrArchiveFrame/ZrArchiveImport.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_SeqArchival.h"
#include "ZrCDS/Project/IC_SeqMgr_Archival.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrCDS/tests/support/ArchiveDatabase.h"
#include "ZrCDS/tests/support/ChromTestKit.h"
#include "testing/kit/TableSums.h"
#include "testing/kit/Folders.h"
#include "ZrUser/ZrUser/ZrUserRight.h"
#include "ZrUserUI/tests/support/UserUITest.h"

namespace fs = std::filesystem;

class ArchiveViewerTest : public UserUITest {
public:
    // The detector rate of the test's chromatograms.
    static constexpr int kHz = 5;

protected:
    void SetUp() override
    {
        UserUITest::SetUp();
        if (HasFatalFailure())
            return;
        setenv("TZ", "UTC", 1);
        tzset();
        ZrDBTool::InstallLoaders();
        home = db.AppDir() + "/home";
        for (const char* sub : {"", "/run", "/config", "/state"})
            mkdir((home + sub).c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", (home + "/run").c_str(), 1);
        setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(home + "/config"));
        archive = db.Name() + "_arc";
        ASSERT_TRUE(MakeArchiveDatabase(db, archive)) << db.LastError();
        // The archive programs as the build lays them beside the programs.
        IC_SeqArchival::GetInstance().SetScriptDir(testkit::BinDir());
        files = fs::path(db.AppDir()) / "files";
        fs::create_directories(files);
    }
    void TearDown() override
    {
        {
            MessageBoxRecorder ok(IDOK);
            delete frame;
            frame = nullptr;
        }
        ZrArchiveImport::SetChooser({});
        IC_ChromatogramMgr::bArchive = false;
        ZrUserRight::SetArchived(false);
        IC_SeqArchival::GetInstance().SetScriptDir("");
        IC_SeqMgr_Archival::GetInstance().Reload();
        IC_ChromatogramMgr::GetInstance()->Reload();
        db.Exec("drop database if exists `" + archive + "`");
        projects.clear();
        UserUITest::TearDown();
    }

    // A sequence of the working database on the instrument with one task
    // and one finished chromatogram per signal; integrated ones end as a
    // run does, with their peaks and results stored.
    IC_Seq* MakeSeq(const std::string& name, const std::string& instrument,
                    const std::vector<std::pair<std::string, std::vector<double>>>& runs, bool integrated = false)
    {
        auto project = std::make_unique<ZrProject>();
        project->m_name = "项目 " + name;
        EXPECT_TRUE(ZrDBTool::GetInstance().AddProject(project.get()));
        auto* seq = new IC_Seq(project.get());
        seq->m_name = name;
        seq->InstrumentGuid = instrument;
        EXPECT_EQ(project->AddSeq(seq), seq);
        auto* task = new IC_Task(seq);
        task->m_name = "样品 " + name;
        EXPECT_TRUE(seq->AddTask(task));
        std::time_t created = 1760000000;
        for (const auto& [chromName, signal] : runs) {
            std::unique_ptr<IC_Chromatogram> c(chromkit::MakeChrom(signal, kHz));
            c->SetIds(project->m_guid, seq->m_guid, task->m_guid);
            c->m_name = chromName;
            c->SetCreateTime(created += 60);
            EXPECT_TRUE(ZrDBTool::GetInstance().AddChrom(c.get()));
            if (integrated) {
                IC_Chromatogram* run = c.release();
                IC_ChromatogramMgr::GetInstance()->AppendChrom(run);
                run->DoStop();
                continue;
            }
            EXPECT_TRUE(ZrDBTool::GetInstance().UpdateStopInfo(c.get()));
        }
        projects.push_back(std::move(project));
        return seq;
    }

    // The sequence written to an archive file by the data system's export.
    fs::path Export(IC_Seq* seq, const std::string& fileName)
    {
        const fs::path file = files / fileName;
        EXPECT_TRUE(IC_SeqArchival::GetInstance().Export(file.string(), seq));
        return file;
    }

    // The viewer's start after the login: archive mode and its frame.
    CArchiveMainFrame* OpenViewer()
    {
        COrvelArchiveApp::EnterArchiveMode();
        EXPECT_TRUE(IC_SeqMgr_Archival::GetInstance().Reload());
        EXPECT_TRUE(IC_ChromatogramMgr::GetInstance()->Reload());
        frame = new CArchiveMainFrame;
        EXPECT_TRUE(frame->OnCreate());
        frame->resize(1400, 900);
        frame->show();
        QApplication::processEvents();
        return frame;
    }

    // The import command on the file, as if the user had chosen it.
    void ImportThroughCommand(const fs::path& file)
    {
        const QString path = QString::fromStdString(file.string());
        ZrArchiveImport::SetChooser([path](QWidget*) { return path; });
        frame->OnCommand(1603);
        QApplication::processEvents();
    }

    std::string home;
    std::string archive;
    fs::path files;
    std::vector<std::unique_ptr<ZrProject>> projects;
    CArchiveMainFrame* frame = nullptr;
};
