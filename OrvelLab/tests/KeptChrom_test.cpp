// Widget test: one QApplication.
// Chromatograms whose end-of-run store failed, kept in files of the
// application folder until the store takes them: the workstation's start
// takes the files back and stores them, its close tells what would be
// lost. The manager takes the files back once per process, so each start
// is a copy of this program of its own on the test's database and
// application folder; a copy that keeps a chromatogram waits to be killed,
// as a workstation that crashes.
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "OrvelLab/ZrFrameDoc/CZrICChromDoc.h"
#include "OrvelLab/tests/support/LabFrameTest.h"
#include "ZrCDS/IntegralInfo/IntegralInfo.h"
#include "ZrCDS/IntegralInfo/ZrIntegralMgr.h"
#include "ZrCDS/ProcessView/IC_IntegralopReportController.h"
#include "ZrCDS/ProcessView/IntegralParameter_DlgProcess.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrCDS/tests/support/ChromTestKit.h"
#include "ZrDBTool/db/ZrDBPool_MySql.h"
#include "ZrTool/ZrTool/ZrHoldPoint.h"
#include "ZrUser/ZrUser/ZrSystemSetup.h"
#include "testing/kit/AppDirScope.h"
#include "testing/kit/FileText.h"
#include "testing/kit/WaitFor.h"

namespace {

namespace fs = std::filesystem;

// Set for the copies: the shared application folder, what the copy does
// ("keep" or "start"), the file it reports to, a chromatogram a start
// deletes once it is up, one whose integration it saves anew when told,
// whether a start runs without the rights past file modes, how many runs a
// keeping copy keeps, the library integration method they are run with,
// a chromatogram a start shows in a processing window, whether a keeping
// copy ends every second run as an import does (no integration owed), and a
// chromatogram a start opens in a window while its retry integrates it.
constexpr const char* kAppVar = "ORVEL_KEPT_APP";
constexpr const char* kRunsVar = "ORVEL_KEPT_RUNS";
constexpr const char* kStepVar = "ORVEL_KEPT_STEP";
constexpr const char* kOutVar = "ORVEL_KEPT_OUT";
constexpr const char* kDeleteVar = "ORVEL_KEPT_DELETE";
constexpr const char* kSaveVar = "ORVEL_KEPT_SAVE";
constexpr const char* kUserVar = "ORVEL_KEPT_AS_USER";
constexpr const char* kMethodVar = "ORVEL_KEPT_METHOD";
constexpr const char* kWindowVar = "ORVEL_KEPT_WINDOW";
constexpr const char* kCollectVar = "ORVEL_KEPT_COLLECT";
constexpr const char* kRaceVar = "ORVEL_KEPT_RACE";
constexpr const char* kWorkstation = "KeptChrom.AWorkstationOfTheKeptChromatogramTests";

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The calling thread (and the threads it starts) without the superuser's
// way past file modes while it lives, as a workstation an ordinary user
// runs: a file's mode then refuses what it refuses that user.
class AsUser {
public:
    AsUser() { Set(false); }
    ~AsUser() { Set(true); }
    AsUser(const AsUser&) = delete;
    AsUser& operator=(const AsUser&) = delete;

private:
    static void Set(bool rights)
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
        ASSERT_EQ(syscall(SYS_capget, &header, data), 0);
        const __u32 past = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
        data[0].effective = rights ? data[0].effective | (past & data[0].permitted) : data[0].effective & ~past;
        ASSERT_EQ(syscall(SYS_capset, &header, data), 0);
    }
};

// What a start does besides taking the files back, and the application
// folder it starts from (the test's when empty); the method a keeping copy
// runs with.
struct StartAs {
    std::string toDelete;
    std::string toSave;
    bool asUser = false;
    std::string app;
    std::string toShow;
    std::string method;
    std::string toRace;
};

// The operation table shows the method as it is: a row of each minimum
// value with that value, then a row of each operation.
void ExpectShowsItsMethod(IC_IntegralopReportController* table, IntegralInfo* method)
{
    CXTPReportRecords* records = table->GetEditReport()->GetRecords();
    const std::vector<ZrIntegralOp*>& ops = method->GetOps();
    ASSERT_EQ(records->GetCount(), static_cast<int>(4 + ops.size()));
    const double minima[] = {method->Width, method->MinHeight, method->MinArea, method->Slope};
    for (int i = 0; i < records->GetCount(); ++i) {
        auto* row = dynamic_cast<IntegralOpRecord*>(records->GetAt(i));
        ASSERT_NE(row, nullptr);
        if (i < 4)
            EXPECT_EQ(row->GetOp()->GetValue(), minima[i]) << row->GetOp()->m_name;
        else
            EXPECT_EQ(row->GetOp(), ops[static_cast<size_t>(i - 4)]);
    }
}

// The series a kept file holds, as the bytes of its "node.values"
// records; the file itself is written anew as a start takes it back.
std::vector<std::string> FileSeries(const std::string& content)
{
    const std::string key = "\nnode.values ";
    std::vector<std::string> series;
    for (size_t at = content.find(key); at != std::string::npos; at = content.find(key, at + 1)) {
        const size_t eol = content.find('\n', at + 1);
        const size_t length = std::stoul(content.substr(at + key.size(), eol - at - key.size()));
        series.push_back(content.substr(eol + 1, length));
    }
    return series;
}

// What a start reported: its kept count, then its message boxes.
struct Started {
    int exitCode = -1;
    size_t pending = 0;
    std::vector<std::string> boxes;
};

class KeptChrom : public LabFrameTest {
protected:
    void SetUp() override
    {
        LabFrameTest::SetUp();
        if (!Env(kStepVar).empty())
            return;
        ASSERT_TRUE(out.isValid());
    }
    void TearDown() override
    {
        for (QProcess* p : copies) {
            p->kill();
            p->waitForFinished(30000);
            delete p;
        }
        if (!kept().empty())
            std::system(("chattr -i '" + kept() + "' 2>/dev/null; chmod 700 '" + kept() + "' 2>/dev/null").c_str());
        LabFrameTest::TearDown();
    }

    std::string kept() const { return db.AppDir() + "/PendingChrom"; }
    // The names in the folder that end so, sorted.
    std::vector<std::string> Files(const std::string& suffix) const
    {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(kept(), ec)) {
            const std::string name = e.path().filename().string();
            if (name.ends_with(suffix))
                names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string Count(const std::string& table, const std::string& guid)
    {
        const std::string column = table == "tb_chromatogram" ? "Guid" : "ChromGuid";
        return db.Value("select count(*) from " + table + " where " + column + " = '" + guid + "'");
    }
    // A copy of this program on the shared folder, doing step.
    QProcess* Copy(const char* step, const std::string& report, const StartAs& as = {}, int runs = 1,
                   bool collect = false)
    {
        auto* p = new QProcess;
        copies.push_back(p);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kAppVar, QString::fromStdString(as.app.empty() ? db.AppDir() : as.app));
        env.insert(kRunsVar, QString::number(runs));
        env.insert(kCollectVar, collect ? "1" : "0");
        env.insert(kStepVar, step);
        env.insert(kOutVar, QString::fromStdString(report));
        env.insert(kDeleteVar, QString::fromStdString(as.toDelete));
        env.insert(kSaveVar, QString::fromStdString(as.toSave));
        env.insert(kUserVar, as.asUser ? "1" : "0");
        env.insert(kMethodVar, QString::fromStdString(as.method));
        env.insert(kWindowVar, QString::fromStdString(as.toShow));
        env.insert(kRaceVar, QString::fromStdString(as.toRace));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start(QCoreApplication::applicationFilePath(), {QString("--gtest_filter=") + kWorkstation});
        EXPECT_TRUE(p->waitForStarted());
        return p;
    }
    // The store refuses every series until the trigger is dropped.
    bool RefuseSeries()
    {
        return db.Exec("create trigger refuse_series before insert on tb_chromdatas for each row "
                       "signal sqlstate '45000' set message_text = 'refused by the test'");
    }
    // A chromatogram of this process ended while the store refuses its
    // series (RefuseSeries): kept for a later store.
    static IC_Chromatogram* EndKept(const std::string& name)
    {
        IC_Chromatogram* c = chromkit::MakeChrom(
            chromkit::Sample(5, 2, [](double t) { return chromkit::Gauss(t, 10, 1.0, 0.05); }), 5);
        c->m_name = name;
        c->SetIds("P", "S", "T");
        IC_ChromatogramMgr::GetInstance()->AppendChrom(c);
        EXPECT_TRUE(ZrDBTool::GetInstance().AddChrom(c));
        c->DoStop();
        return c;
    }
    // A workstation that keeps one chromatogram (the store refuses its
    // series meanwhile) and lives on: its GUID.
    std::string KeepOne(bool kill = true) { return Keep(1, kill).front(); }
    // One that keeps so many, each in a file of its own, run with a library
    // method of that name when one is given, every second one ended as an
    // import is (no integration owed) with collect: their GUIDs.
    std::vector<std::string> Keep(int runs, bool kill = true, const std::string& method = {}, bool collect = false)
    {
        EXPECT_TRUE(RefuseSeries());
        const std::string report = out.filePath(QString("keep%1").arg(copies.size())).toStdString();
        QProcess* p = Copy("keep", report, {.method = method}, runs, collect);
        const bool done = WaitFor([&] { return fs::exists(report) || p->state() == QProcess::NotRunning; }, 240);
        EXPECT_TRUE(db.Exec("drop trigger refuse_series"));
        std::vector<std::string> guids;
        std::ifstream in(report);
        for (std::string guid; in >> guid;)
            guids.push_back(guid);
        EXPECT_TRUE(done && guids.size() == static_cast<size_t>(runs)) << "the copy kept no chromatogram";
        guids.resize(static_cast<size_t>(runs));
        if (kill) {
            p->kill();
            p->waitForFinished(30000);
        }
        return guids;
    }
    // Runs kept by one workstation (Keep), their files then set aside in a
    // folder of the test: cases that each need a kept run of their own share
    // one keeping workstation, and PutBack brings each file back in turn.
    std::vector<std::string> KeepAside(int runs)
    {
        const std::vector<std::string> guids = Keep(runs);
        std::error_code ec;
        fs::create_directories(aside(), ec);
        for (const std::string& guid : guids)
            fs::rename(kept() + "/" + guid + ".chrom", aside() + "/" + guid + ".chrom", ec);
        EXPECT_FALSE(ec) << ec.message();
        return guids;
    }
    void PutBack(const std::string& guid)
    {
        std::error_code ec;
        fs::rename(aside() + "/" + guid + ".chrom", kept() + "/" + guid + ".chrom", ec);
        ASSERT_FALSE(ec) << ec.message();
    }
    std::string aside() const { return out.filePath("aside").toStdString(); }
    // A transaction of the test's server waits for a row lock: the engine's
    // status shows each such wait (its table of transactions misses one
    // that waits while its statement is planned).
    bool LockWaits()
    {
        const auto status = db.Rows("show engine innodb status");
        return !status.empty() && status[0].size() == 3
            && status[0][2].find("TRX HAS BEEN WAITING") != std::string::npos;
    }
    // A start of the workstation, run to its end.
    Started Start(const StartAs& as = {})
    {
        const std::string report = out.filePath(QString("start%1").arg(copies.size())).toStdString();
        return Finish(Copy("start", report, as), report);
    }
    // What the start that reports to report did, once it has ended.
    static Started Finish(QProcess* p, const std::string& report)
    {
        Started s;
        EXPECT_TRUE(p->waitForFinished(240000));
        s.exitCode = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
        std::ifstream in(report);
        in >> s.pending;
        in.ignore();
        for (std::string line; std::getline(in, line);)
            s.boxes.push_back(line);
        return s;
    }

    // A start while the library methods cannot be read; once it is up, and
    // its step ready, they can be read again and it goes on to its end.
    Started StartWhileTheMethodIsAway(const StartAs& as, const char* name)
    {
        EXPECT_TRUE(db.Exec("rename table tb_integralinfo to tb_integralinfo_away"));
        const std::string report = out.filePath(name).toStdString();
        QProcess* start = Copy("start", report, as);
        const bool open = WaitFor([&] { return fs::exists(report + ".open") || start->state() == QProcess::NotRunning; }, 240);
        EXPECT_TRUE(db.Exec("rename table tb_integralinfo_away to tb_integralinfo"));
        EXPECT_TRUE(open);
        std::ofstream(report + ".go") << 1;
        return Finish(start, report);
    }
    // Another workstation, with copies of the runs' files in its own
    // application folder, stores them whole; the files here stay.
    void StoreElsewhere(const std::vector<std::string>& guids)
    {
        const std::string second = out.filePath(QString("elsewhere%1").arg(copies.size())).toStdString();
        ASSERT_TRUE(fs::create_directories(second + "/PendingChrom"));
        fs::copy_file(db.IniPath(), second + "/db.ini");
        for (const std::string& guid : guids)
            fs::copy_file(kept() + "/" + guid + ".chrom", second + "/PendingChrom/" + guid + ".chrom");
        const Started s = Start({.app = second});
        ASSERT_EQ(s.exitCode, 0);
        ASSERT_EQ(s.pending, 0u);
        ASSERT_EQ(s.boxes, std::vector<std::string>{});
        for (const std::string& guid : guids) {
            ASSERT_EQ(db.Value("select State from tb_chromatogram where Guid = '" + guid + "'"), "1");
            ASSERT_EQ(Count("tb_chromdatas", guid), "1");
        }
    }
    // A kept run given up at a start once the statements plant a refusal,
    // its series stored before it or not.
    void ExpectGivenUpByAnotherRunsRow(const std::vector<std::string>& plant, bool seriesStored = false);
    // The run's stored series as they stand: size, bytes and digest.
    std::string Series(const std::string& guid)
    {
        return db.Value("select concat(Size, ' ', length(datas), ' ', md5(datas)) from tb_chromdatas "
                        "where ChromGuid = '" + guid + "'");
    }
    // The boxes shown, but the notices that a kept run is still not stored
    // (once per run whose retries meet the refused series).
    std::vector<QString> Shown() const
    {
        std::vector<QString> shown;
        for (const QString& text : boxes.texts)
            if (!text.contains(QString::fromUtf8("被数据库拒绝存储")) && !text.contains(QString::fromUtf8("多次未能存入数据库")))
                shown.push_back(text);
        return shown;
    }

    QTemporaryDir out;
    std::vector<QProcess*> copies;
};

// The ways a run's stored series may differ from its file though its row
// counts as many (or all) points: changes of its one series' row.
struct SeriesChange {
    const char* what;
    const char* set;
};
const SeriesChange kSeriesChanges[] = {
    {"fewer points", "datas = left(datas, length(datas) - 800), Size = Size - 100"},
    {"one point changed", "datas = concat(left(datas, 800), x'0000000000000840', substr(datas, 809))"},
    {"its data cut, its size kept", "datas = left(datas, 1000)"},
};

// Run only as a copy the tests start.
TEST_F(KeptChrom, AWorkstationOfTheKeptChromatogramTests)
{
    const std::string step = Env(kStepVar);
    if (step.empty())
        GTEST_SKIP() << "a workstation of the kept-chromatogram tests";
    AppDirScope shared(Env(kAppVar));
    ZrDBPool_MySql::Release();
    IC_ChromatogramMgr::SetStoreRetryMs(3600 * 1000);
    LogInRole(ROLE_ADMIN, "ws" + std::to_string(getpid()));
    std::optional<AsUser> user;
    if (Env(kUserVar) == "1")
        user.emplace();
    // The start: the frame's creation takes the files back.
    OpenFrame();
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
    const std::string report = Env(kOutVar);
    if (step == "keep") {
        std::ofstream guids(report + ".tmp");
        const int runs = std::atoi(Env(kRunsVar).c_str());
        IntegralInfo* method = nullptr;
        if (const std::string name = Env(kMethodVar); !name.empty()) {
            // Its own minimum area and an integration window.
            auto* made = new IntegralInfo();
            made->m_name = name;
            made->MinArea = 0.25;
            auto* window = new ZrIntegralOp(0.0, ChromOp_Range);
            window->SetPointA(ZrFPoint(0, 0.5, 0.0, ZrFPoint::None));
            window->SetPointB(ZrFPoint(0, 1.5, 0.0, ZrFPoint::None));
            made->GetOps().push_back(window);
            ASSERT_TRUE(ZrIntegralMgr::GetInstance()->AddIntegral(made));
            method = made;
        }
        for (int i = 0; i < runs; ++i) {
            IC_Chromatogram* c = chromkit::MakeChrom(
                chromkit::Sample(5, 2, [](double t) { return chromkit::Gauss(t, 10, 1.0, 0.05); }), 5);
            c->m_name = "kept-" + std::to_string(getpid()) + "-" + std::to_string(i);
            c->SetIds("P", "S", "T");
            if (method != nullptr)
                c->GetIntegral()->SetValue(*method);
            mgr->AppendChrom(c);
            ASSERT_TRUE(ZrDBTool::GetInstance().AddChrom(c));
            if (Env(kCollectVar) == "1" && i % 2 == 1)
                c->StopCollect();
            else
                c->DoStop();
            ASSERT_EQ(mgr->GetPendingCount(), static_cast<size_t>(i + 1));
            guids << c->m_guid << '\n';
        }
        guids.close();
        fs::rename(report + ".tmp", report);
        // Killed here: the program never gets to close.
        WaitFor([] { return false; }, 300);
        return;
    }
    if (const std::string guid = Env(kDeleteVar); !guid.empty()) {
        IC_Chromatogram* c = mgr->GetChrom(guid, false);
        ASSERT_NE(c, nullptr);
        ASSERT_TRUE(mgr->DelChrom(c));
    }
    if (const std::string guid = Env(kSaveVar); !guid.empty()) {
        // Another workstation, which lists the finished run: once told, its
        // user integrates it anew, keeping the higher peak only, and saves.
        std::ofstream(report + ".open") << 1;
        ASSERT_TRUE(WaitFor([&] { return fs::exists(report + ".go"); }, 120));
        IC_Chromatogram* c = mgr->GetChrom(guid, true);
        ASSERT_NE(c, nullptr);
        c->GetIntegral()->MinHeight = 5;
        c->PeakIntegral(false, false);
        ASSERT_EQ(c->GetPeaks().size(), 1u);
        ASSERT_TRUE(c->SaveIntegral());
    }
    if (const std::string guid = Env(kWindowVar); !guid.empty()) {
        // The run waits for its method, shown unchanged in a processing
        // window; once told, the method can be read again and the store
        // retries on its own thread.
        IC_Chromatogram* c = mgr->GetChrom(guid, false);
        ASSERT_NE(c, nullptr);
        frame->OpenChromProcess(c);
        QApplication::processEvents();
        ASSERT_NE(frame->GetActiveProcessFrame(), nullptr);
        ZrProcessTabController* tabs = frame->GetActiveProcessFrame()->GetTabView()->GetTabs();
        IC_IntegralopReportController* table = tabs->GetIntegral()->GetTable();
        ExpectShowsItsMethod(table, c->GetIntegral());
        std::ofstream(report + ".open") << 1;
        ASSERT_TRUE(WaitFor([&] { return fs::exists(report + ".go"); }, 120));
        std::thread([mgr] { mgr->StorePending(); }).join();
        QApplication::processEvents();
        EXPECT_EQ(mgr->GetPendingCount(), 1u) << "replaced under the window";
        ExpectShowsItsMethod(table, c->GetIntegral());
        // Closed, its method is taken on the next retry.
        const QPointer<QMdiSubWindow> window = frame->GetMdiClient()->currentSubWindow();
        window->close();
        ASSERT_TRUE(WaitFor([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return window.isNull();
        }));
        std::thread([mgr] { mgr->StorePending(); }).join();
        EXPECT_EQ(c->GetIntegral()->MinArea, 0.25);
        EXPECT_EQ(c->GetIntegral()->GetOps().size(), 1u);
    }
    if (const std::string guid = Env(kRaceVar); !guid.empty()) {
        // The run waits for its method; once told, the method can be read
        // again and the store retries on its own thread. The retry is held
        // where it has taken the method and is about to integrate with it
        // until a processing window has been opened on the run here, in one
        // step under the run's peak lock, or waits for that lock: a retry
        // that holds the lock there integrates before the window opens, one
        // that does not would replace the peaks under it.
        IC_Chromatogram* c = mgr->GetChrom(guid, false);
        ASSERT_NE(c, nullptr);
        std::ofstream(report + ".open") << 1;
        ASSERT_TRUE(WaitFor([&] { return fs::exists(report + ".go"); }, 120));
        std::atomic<bool> held{false};
        std::atomic<bool> tried{false};
        std::atomic<bool> done{false};
        ZrHoldPoint::Set([&](std::string_view point, const void* subject) {
            if (point != "kept run's method taken" || subject != c)
                return;
            held = true;
            WaitFor([&] { return tried.load(); }, 60);
        });
        std::thread retry([&] {
            mgr->StorePending();
            done = true;
        });
        EXPECT_TRUE(WaitFor([&] {
            QApplication::processEvents();
            return held.load();
        }));
        // The peaks the window opened with.
        std::vector<ZrPeak*> opened;
        const auto open = [&] {
            frame->OpenChromProcess(c);
            opened = c->GetPeaks();
            c->GetPeakLock().unlock();
        };
        if (c->GetPeakLock().try_lock()) {
            open();
            tried = true;
        } else {
            tried = true;
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            bool locked = false;
            while (!(locked = c->GetPeakLock().try_lock()) && std::chrono::steady_clock::now() < end) {
            }
            EXPECT_TRUE(locked);
            if (!locked)
                c->GetPeakLock().lock();
            open();
        }
        EXPECT_TRUE(WaitFor([&] {
            QApplication::processEvents();
            return done.load();
        }, 120));
        retry.join();
        ZrHoldPoint::Set({});
        QApplication::processEvents();
        EXPECT_EQ(mgr->GetPendingCount(), 0u);
        EXPECT_FALSE(opened.empty()) << "opened with the peaks of its method";
        {
            ZrCSLock peaks(c->GetPeakLock());
            EXPECT_EQ(c->GetPeaks(), opened) << "replaced under the window";
        }
        CZrSplitChildFrame_Process* window = frame->GetActiveProcessFrame();
        ASSERT_NE(window, nullptr);
        ZrProcessTabController* tabs = window->GetTabView()->GetTabs();
        ExpectShowsItsMethod(tabs->GetIntegral()->GetTable(), c->GetIntegral());
        EXPECT_EQ(c->GetIntegral()->MinArea, 0.25);
    }
    std::ofstream to(report);
    to << mgr->GetPendingCount() << '\n';
    for (QString text : boxes.texts)
        to << text.replace(QChar('\n'), QStringLiteral("\\n")).toStdString() << '\n';
}

// A copy of a chromatogram's file, under another name or another case, as
// a user or a backup tool leaves it: the chromatogram is restored and
// stored once, the copies are set aside, and the next start finds nothing.
TEST_F(KeptChrom, TwoFilesOfOneChromatogramStoreItOnceAndTheCopiesAreSetAside)
{
    const std::string guid = KeepOne();
    ASSERT_FALSE(HasFailure());
    const std::string file = kept() + "/" + guid + ".chrom";
    ASSERT_TRUE(fs::exists(file));
    std::string other = guid;
    for (char& ch : other)
        ch = static_cast<char>(std::isupper(static_cast<unsigned char>(ch)) ? std::tolower(ch) : std::toupper(ch));
    fs::copy_file(file, kept() + "/" + guid + " (copy).chrom");
    fs::copy_file(file, kept() + "/" + other + ".chrom");

    const Started first = Start();
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_EQ(first.pending, 0u);
    EXPECT_EQ(first.boxes, std::vector<std::string>{});
    EXPECT_EQ(db.Value("select State from tb_chromatogram where Guid = '" + guid + "'"), "1");
    EXPECT_EQ(Count("tb_chromdatas", guid), "1");
    EXPECT_EQ(Count("tb_chromintegralNew", guid), "1");
    const std::string peaks = Count("tb_peaks", guid);
    EXPECT_NE(peaks, "0");
    EXPECT_EQ(Files(".chrom"), std::vector<std::string>{});
    EXPECT_EQ(Files(".stored"), (std::vector<std::string>{guid + " (copy).chrom.stored", other + ".chrom.stored"}));

    const Started second = Start();
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.pending, 0u);
    EXPECT_EQ(Count("tb_chromdatas", guid), "1");
    EXPECT_EQ(Count("tb_chromintegralNew", guid), "1");
    EXPECT_EQ(Count("tb_peaks", guid), peaks);
}

// A file left from before a chromatogram was stored and then deleted by
// the user (the list does not show it): the start only removes the file;
// the chromatogram stays deleted and nothing is stored again.
TEST_F(KeptChrom, AStaleFileOfAStoredChromatogramDeletedSinceIsOnlyRemoved)
{
    const std::string guid = KeepOne();
    ASSERT_FALSE(HasFailure());
    const std::string file = kept() + "/" + guid + ".chrom";
    const std::string stale = out.filePath("stale").toStdString();
    fs::copy_file(file, stale);
    const Started stored = Start({.toDelete = guid, .toSave = "", .asUser = false});
    ASSERT_EQ(stored.exitCode, 0);
    ASSERT_EQ(db.Value("select concat(State, bDel) from tb_chromatogram where Guid = '" + guid + "'"), "11");
    ASSERT_FALSE(fs::exists(file));
    const std::string peaks = Count("tb_peaks", guid);

    fs::copy_file(stale, file);
    const Started next = Start();
    EXPECT_EQ(next.exitCode, 0);
    EXPECT_EQ(next.pending, 0u);
    EXPECT_EQ(next.boxes, std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(db.Value("select concat(State, bDel) from tb_chromatogram where Guid = '" + guid + "'"), "11")
        << "never undeleted";
    EXPECT_EQ(Count("tb_chromdatas", guid), "1");
    EXPECT_EQ(Count("tb_chromintegralNew", guid), "1");
    EXPECT_EQ(Count("tb_peaks", guid), peaks);
}

// A store the server refuses for good (a value its table does not take):
// the start gives it up at once, sets its file aside and tells the user
// once; the next start finds nothing to store.
TEST_F(KeptChrom, AStoreRefusedForGoodIsGivenUpWithItsFileSetAsideAndToldOnce)
{
    const std::string guid = KeepOne();
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(db.Exec("alter table tb_chromatogram add constraint refuse_kept check (Guid <> '" + guid +
                        "' or State = 0)"));
    const Started first = Start();
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_EQ(first.pending, 0u);
    ASSERT_EQ(first.boxes.size(), 1u);
    EXPECT_NE(first.boxes[0].find("不再重试"), std::string::npos) << first.boxes[0];
    EXPECT_NE(first.boxes[0].find(kept() + "/" + guid + ".chrom.bad"), std::string::npos) << first.boxes[0];
    EXPECT_EQ(Files(".chrom"), std::vector<std::string>{});
    EXPECT_EQ(Files(".bad"), std::vector<std::string>{guid + ".chrom.bad"});
    EXPECT_EQ(db.Value("select State from tb_chromatogram where Guid = '" + guid + "'"), "0");

    const Started second = Start();
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.pending, 0u);
    EXPECT_EQ(second.boxes, std::vector<std::string>{});
}

// A run given up a second time, its file found again (as a backup brings it
// back): the file set aside then does not replace the one set aside first;
// both stay whole, and the notice names the second.
TEST_F(KeptChrom, TwoGiveUpsOfOneRunKeepBothFilesSetAside)
{
    const std::string guid = KeepOne();
    ASSERT_FALSE(HasFailure());
    const std::string file = kept() + "/" + guid + ".chrom";
    const std::vector<std::string> series = FileSeries(ReadAll(file));
    ASSERT_EQ(series.size(), 1u);
    ASSERT_TRUE(db.Exec("alter table tb_chromatogram add constraint refuse_kept check (Guid <> '" + guid +
                        "' or State = 0)"));
    const Started first = Start();
    EXPECT_EQ(first.exitCode, 0);
    ASSERT_EQ(first.boxes.size(), 1u);
    EXPECT_NE(first.boxes[0].find(file + ".bad"), std::string::npos) << first.boxes[0];
    fs::copy_file(file + ".bad", file);

    const Started second = Start();
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.pending, 0u);
    ASSERT_EQ(second.boxes.size(), 1u);
    EXPECT_NE(second.boxes[0].find("不再重试"), std::string::npos) << second.boxes[0];
    EXPECT_NE(second.boxes[0].find(file + ".2.bad"), std::string::npos) << second.boxes[0];
    EXPECT_EQ(Files(".bad"), (std::vector<std::string>{guid + ".chrom.2.bad", guid + ".chrom.bad"}));
    EXPECT_TRUE(FileSeries(ReadAll(file + ".bad")) == series);
    EXPECT_TRUE(FileSeries(ReadAll(file + ".2.bad")) == series);
    EXPECT_EQ(Files(".chrom"), std::vector<std::string>{});
}

// A damaged file in a folder the program cannot write: it cannot be set
// aside, and the user is told once with its path; once the folder can be
// written it is set aside, unstored, without a word.
TEST_F(KeptChrom, ADamagedFileThatCannotBeSetAsideIsToldWithItsPath)
{
    ASSERT_TRUE(fs::create_directories(kept()));
    const std::string junk = kept() + "/" + "A1B2C3D4-0000-0000-0000-000000000001.chrom";
    std::ofstream(junk) << "format 16\nOrvelKeptChrom 1\nguid 3\nA1B";
    // Immutable needs the superuser, who writes any folder whatever its mode.
    const std::string lock = geteuid() == 0 ? "chattr +i '" + kept() + "'" : "chmod 500 '" + kept() + "'";
    ASSERT_EQ(std::system(lock.c_str()), 0);
    const Started locked = Start();
    EXPECT_EQ(locked.exitCode, 0);
    ASSERT_EQ(locked.boxes.size(), 1u);
    EXPECT_NE(locked.boxes[0].find(junk), std::string::npos) << locked.boxes[0];
    EXPECT_TRUE(fs::exists(junk));

    std::system(("chattr -i '" + kept() + "' 2>/dev/null; chmod 700 '" + kept() + "'").c_str());
    const Started open = Start();
    EXPECT_EQ(open.exitCode, 0);
    EXPECT_EQ(open.boxes, std::vector<std::string>{});
    EXPECT_EQ(Files(".chrom"), std::vector<std::string>{});
    EXPECT_TRUE(fs::exists(junk + ".bad"));
}

// A whole file the start cannot open (a mode that refuses its user), or in
// a folder it cannot list, is not damaged: it stays where it is, unstored,
// and the user is told where and why. One another process has locked (a
// live workstation, which stores it itself) stays too, without a word. The
// first start that can list, read and lock it stores it.
TEST_F(KeptChrom, AFileTheStartCannotReachStaysAndIsNamedUnlessAnotherHoldsIt)
{
    struct Case {
        const char* what;
        bool asUser;
        std::function<std::function<void()>(const std::string&)> refuse;  // gives back what ends it
        bool namesFolder;  // else the file; nothing when neither
        bool told;
    };
    const std::string folder = kept();
    const Case cases[] = {
        {"a mode that refuses the user", true,
         [](const std::string& file) {
             EXPECT_EQ(::chmod(file.c_str(), 0), 0);
             return [] {};
         },
         false, true},
        {"a folder the user may not list", true,
         [&folder](const std::string&) {
             EXPECT_EQ(::chmod(folder.c_str(), 0300), 0);
             return [&folder] { EXPECT_EQ(::chmod(folder.c_str(), 0700), 0); };
         },
         true, true},
        {"a lock another process holds", false,
         [](const std::string& file) {
             const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
             EXPECT_GE(fd, 0);
             EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
             return [fd] { ::close(fd); };
         },
         false, false},
    };
    const std::vector<std::string> guids = KeepAside(static_cast<int>(std::size(cases)));
    ASSERT_FALSE(HasFailure());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& k = cases[i];
        SCOPED_TRACE(k.what);
        const std::string guid = guids[i];
        PutBack(guid);
        const std::string file = kept() + "/" + guid + ".chrom";
        const std::function<void()> end = k.refuse(file);

        const Started refused = Start({.toDelete = "", .toSave = "", .asUser = k.asUser});
        end();
        EXPECT_EQ(refused.exitCode, 0);
        EXPECT_EQ(refused.pending, 0u);
        if (k.told) {
            ASSERT_EQ(refused.boxes.size(), 1u);
            const std::string named = (k.namesFolder ? folder : file) + "（" + std::strerror(EACCES) + "）";
            EXPECT_NE(refused.boxes[0].find(named), std::string::npos) << refused.boxes[0];
        } else {
            EXPECT_EQ(refused.boxes, std::vector<std::string>{});
        }
        EXPECT_EQ(Files(".chrom"), std::vector<std::string>{guid + ".chrom"});
        EXPECT_EQ(Files(".bad"), std::vector<std::string>{});
        EXPECT_EQ(db.Value("select State from tb_chromatogram where Guid = '" + guid + "'"), "0");

        const Started able = Start();
        EXPECT_EQ(able.exitCode, 0);
        EXPECT_EQ(able.pending, 0u);
        EXPECT_EQ(able.boxes, std::vector<std::string>{});
        EXPECT_EQ(Files(".chrom"), std::vector<std::string>{});
        EXPECT_EQ(db.Value("select State from tb_chromatogram where Guid = '" + guid + "'"), "1");
        EXPECT_EQ(Count("tb_chromdatas", guid), "1");
        EXPECT_EQ(Count("tb_chromintegralNew", guid), "1");
    }
}

// A file the user may read but not write (copied in read-only, say) is
// stored and removed as any other: its lock needs no write access here.
TEST_F(KeptChrom, AFileTheUserMayOnlyReadIsStored)
{
    const std::string guid = KeepOne();
    ASSERT_FALSE(HasFailure());
    const std::string file = kept() + "/" + guid + ".chrom";
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);

    const Started s = Start({.toDelete = "", .toSave = "", .asUser = true});
    EXPECT_EQ(s.exitCode, 0);
    EXPECT_EQ(s.pending, 0u);
    EXPECT_EQ(s.boxes, std::vector<std::string>{});
    EXPECT_EQ(Files(".chrom"), std::vector<std::string>{});
    EXPECT_EQ(db.Value("select State from tb_chromatogram where Guid = '" + guid + "'"), "1");
    EXPECT_EQ(Count("tb_chromdatas", guid), "1");
}

// Whole files in a folder the program cannot write: the start that stores
// them shows no notice of a file while it stores it, and each start says
// once, in one notice with every path, that the stored runs' files cannot
// be removed, until they can be.
TEST_F(KeptChrom, StoredRunsFilesThatCannotBeRemovedAreToldInOneNoticeAtEachStart)
{
    // Each kept by a workstation of its own, alive until both are kept.
    std::vector<std::string> guids;
    for (int i = 0; i < 2; ++i)
        guids.push_back(KeepOne(false));
    ASSERT_FALSE(HasFailure());
    for (QProcess* p : copies) {
        p->kill();
        p->waitForFinished(30000);
    }
    // Immutable needs the superuser, who writes any folder whatever its mode.
    const std::string lock = geteuid() == 0 ? "chattr +i '" + kept() + "'" : "chmod 500 '" + kept() + "'";
    ASSERT_EQ(std::system(lock.c_str()), 0);
    std::vector<std::string> peaks;
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start == 0 ? "the start that stores them" : "the next start");
        const Started s = Start();
        EXPECT_EQ(s.exitCode, 0);
        EXPECT_EQ(s.pending, 0u);
        ASSERT_EQ(s.boxes.size(), 1u);
        EXPECT_NE(s.boxes[0].find("无法删除"), std::string::npos) << s.boxes[0];
        for (size_t i = 0; i < guids.size(); ++i) {
            const std::string& guid = guids[i];
            const std::string file = kept() + "/" + guid + ".chrom";
            EXPECT_NE(s.boxes[0].find(file), std::string::npos) << s.boxes[0];
            EXPECT_TRUE(fs::exists(file));
            EXPECT_EQ(db.Value("select State from tb_chromatogram where Guid = '" + guid + "'"), "1");
            EXPECT_EQ(Count("tb_chromdatas", guid), "1");
            EXPECT_EQ(Count("tb_chromintegralNew", guid), "1");
            if (start == 0)
                peaks.push_back(Count("tb_peaks", guid));
            EXPECT_EQ(Count("tb_peaks", guid), peaks[i]);
        }
    }

    std::system(("chattr -i '" + kept() + "' 2>/dev/null; chmod 700 '" + kept() + "'").c_str());
    const Started open = Start();
    EXPECT_EQ(open.exitCode, 0);
    EXPECT_EQ(open.boxes, std::vector<std::string>{});
    EXPECT_EQ(Files(".chrom"), std::vector<std::string>{});
}

// Two workstations started from one application folder: the file of a
// chromatogram belongs to the workstation that keeps it while it lives;
// a start meanwhile leaves it alone and says nothing of it, the first start
// after its end stores it.
TEST_F(KeptChrom, AFileIsAdoptedOnlyOnceTheWorkstationThatKeptItHasGone)
{
    const std::string guid = KeepOne(false);
    ASSERT_FALSE(HasFailure());
    QProcess* keeper = copies.back();
    ASSERT_EQ(keeper->state(), QProcess::Running);
    const std::string file = kept() + "/" + guid + ".chrom";
    ASSERT_TRUE(fs::exists(file));

    const Started meanwhile = Start();
    EXPECT_EQ(meanwhile.exitCode, 0);
    EXPECT_EQ(meanwhile.pending, 0u) << "the other workstation's chromatogram";
    EXPECT_EQ(meanwhile.boxes, std::vector<std::string>{}) << "the other workstation stores it";
    EXPECT_EQ(db.Value("select State from tb_chromatogram where Guid = '" + guid + "'"), "0");
    EXPECT_EQ(Count("tb_chromdatas", guid), "0");
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(keeper->state(), QProcess::Running);

    keeper->kill();
    keeper->waitForFinished(30000);
    const Started after = Start();
    EXPECT_EQ(after.exitCode, 0);
    EXPECT_EQ(after.pending, 0u);
    EXPECT_EQ(db.Value("select State from tb_chromatogram where Guid = '" + guid + "'"), "1");
    EXPECT_EQ(Count("tb_chromdatas", guid), "1");
    EXPECT_EQ(Count("tb_chromintegralNew", guid), "1");
    EXPECT_FALSE(fs::exists(file));
}

// A chromatogram whose file could not be written is shown when it
// happens, and the close question counts only the chromatograms in files
// there at close and names the others, one whose file was removed by hand
// since too, as lost; the user may stay.
TEST_F(KeptChrom, TheCloseQuestionNamesTheChromatogramsThatAreNotInFilesAsLost)
{
    IC_ChromatogramMgr::SetStoreRetryMs(3600 * 1000);
    LogInRole(ROLE_ADMIN);
    OpenFrame();
    IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
    ASSERT_TRUE(RefuseSeries());
    auto keep = [&](const char* name) {
        const std::string guid = EndKept(name)->m_guid;
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
        return guid;
    };
    // No folder can be made where a file of its name lies.
    std::ofstream(kept()) << "not a folder";
    boxes.texts.clear();
    keep("std-lost");
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_TRUE(Shown()[0].startsWith(QString::fromUtf8("谱图“std-lost”尚未存入数据库，也未能保存到本机文件")))
        << Shown()[0].toStdString();
    fs::remove(kept());
    boxes.texts.clear();
    keep("std-kept");
    const std::string removed = keep("std-removed");
    EXPECT_EQ(Shown().size(), 0u);
    ASSERT_TRUE(fs::remove(kept() + "/" + removed + ".chrom"));
    ASSERT_TRUE(db.Exec("drop trigger refuse_series"));
    ASSERT_EQ(mgr->GetPendingCount(), 3u);
    {
        BoxAnswers stay({IDOK, IDCANCEL});
        EXPECT_FALSE(frame->close());
        ASSERT_EQ(stay.texts.size(), 2u);
        EXPECT_EQ(stay.texts[1], "有1个谱图尚未存入数据库，已保存在本机文件中，下次启动程序时存库。"
                                 "以下2个谱图尚未存入数据库，也未能保存到本机文件，关闭程序将丢失：\n"
                                 "std-lost\nstd-removed\n确定关闭程序？");
    }
    EXPECT_TRUE(frame->isVisible()) << "Cancel keeps the program open";
    // The database back, both are stored and nothing is left to ask about.
    EXPECT_TRUE(mgr->StorePending());
    {
        BoxAnswers leave({IDOK});
        EXPECT_TRUE(frame->close());
        EXPECT_EQ(leave.texts.size(), 1u);
    }
    IC_ChromatogramMgr::SetStoreRetryMs(10000);
}

// A kept chromatogram's file written anew whose lock is refused (as on an
// NFS folder, where it needs the file open for writing, which the file's
// mode refuses here) is not safe: another start may take it. It is shown
// at once, and the close question names the chromatogram as lost.
TEST_F(KeptChrom, AFileWhoseLockIsRefusedIsNotCountedAsSaved)
{
    IC_ChromatogramMgr::SetStoreRetryMs(3600 * 1000);
    LogInRole(ROLE_ADMIN);
    OpenFrame();
    IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
    ASSERT_TRUE(RefuseSeries());
    IC_Chromatogram* c = EndKept("std-kept");
    ASSERT_EQ(mgr->GetPendingCount(), 1u);
    const std::string file = kept() + "/" + c->m_guid + ".chrom";
    ASSERT_TRUE(fs::exists(file));
    // The file written anew keeps the mode of the one it replaces: one that
    // refuses the user even reading it.
    ASSERT_EQ(::chmod(file.c_str(), 0), 0);
    boxes.texts.clear();
    {
        AsUser user;
        EXPECT_TRUE(c->UpdateName("std-unlocked"));
    }
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_TRUE(boxes.texts[0].startsWith(QString::fromUtf8("谱图“std-unlocked”尚未存入数据库，也未能保存到本机文件")))
        << boxes.texts[0].toStdString();
    EXPECT_TRUE(boxes.texts[0].contains(QString::fromStdString(file))) << boxes.texts[0].toStdString();
    {
        BoxAnswers stay({IDOK, IDCANCEL});
        EXPECT_FALSE(frame->close());
        ASSERT_EQ(stay.texts.size(), 2u);
        EXPECT_EQ(stay.texts[1], "以下1个谱图尚未存入数据库，也未能保存到本机文件，关闭程序将丢失：\n"
                                 "std-unlocked\n确定关闭程序？");
    }
    ASSERT_TRUE(db.Exec("drop trigger refuse_series"));
    EXPECT_TRUE(mgr->StorePending());
    EXPECT_FALSE(fs::exists(file));
    IC_ChromatogramMgr::SetStoreRetryMs(10000);
}

// A kept run renamed while a retry stores it, in a folder the program
// cannot write: the failed rewrite of its file is not told while that store
// runs, and is told once the store fails and the run is still kept.
TEST_F(KeptChrom, AFailedRewriteWhileARetryStoresTheRunIsToldWhenThatStoreFails)
{
    IC_ChromatogramMgr::SetStoreRetryMs(200);
    LogInRole(ROLE_ADMIN);
    OpenFrame();
    IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
    ASSERT_TRUE(RefuseSeries());
    IC_Chromatogram* c = EndKept("std-1");
    ASSERT_EQ(mgr->GetPendingCount(), 1u);
    ASSERT_TRUE(fs::exists(kept() + "/" + c->m_guid + ".chrom"));
    const std::string lock = geteuid() == 0 ? "chattr +i '" + kept() + "'" : "chmod 500 '" + kept() + "'";
    ASSERT_EQ(std::system(lock.c_str()), 0);
    // The next retry waits in its first look at the store, the run marked
    // as being stored, until the test lets it go.
    ASSERT_TRUE(db.Exec("lock tables tb_chromintegralNew write"));
    EXPECT_TRUE(WaitFor([&] {
        return db.Value("select count(*) from information_schema.processlist where db = '" + db.Name() +
                        "' and state = 'Waiting for table metadata lock'") != "0";
    }, 60));
    boxes.texts.clear();
    EXPECT_TRUE(c->UpdateName("std-renamed"));
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    EXPECT_EQ(Shown().size(), 0u) << "not while it is stored";
    // The store then fails at the refused series.
    ASSERT_TRUE(db.Exec("unlock tables"));
    EXPECT_TRUE(WaitFor([&] {
        QApplication::processEvents();
        return !Shown().empty();
    }, 60));
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_TRUE(Shown()[0].startsWith(QString::fromUtf8("谱图“std-renamed”的待存文件未能更新")))
        << Shown()[0].toStdString();
    EXPECT_EQ(mgr->GetPendingCount(), 1u);

    std::system(("chattr -i '" + kept() + "' 2>/dev/null; chmod 700 '" + kept() + "'").c_str());
    ASSERT_TRUE(db.Exec("drop trigger refuse_series"));
    EXPECT_TRUE(WaitFor([&] { return mgr->GetPendingCount() == 0; }, 60));
    IC_ChromatogramMgr::SetStoreRetryMs(10000);
}

// The store of a kept run's integration was refused, and the retry stores
// it while another workstation, which lists the run once its row is
// finished, saves an integration of its own (the higher peak only): one of
// the two is held at a step of its store (by a trigger of the test's
// database) until the other has gone by or waits for it. The store ends
// with one whole integration, the other workstation's, saved last or
// standing; the kept run's file goes once the store holds it whole, its
// report is made, and when the other's integration stands the user is told
// that the store keeps it.
TEST_F(KeptChrom, AnIntegrationSavedElsewhereWhileTheRetryStoresNeverMixesWithIt)
{
    IC_ChromatogramMgr::SetStoreRetryMs(3600 * 1000);
    LogInRole(ROLE_ADMIN);
    OpenFrame();
    IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
    const std::string pdfRoot = out.filePath("pdf").toStdString();
    ASSERT_TRUE(fs::create_directory(pdfRoot));
    ASSERT_TRUE(ZrSystemSetup::GetInstance().SaveSystemSetup({{"bAutoPDF", "1"}, {"PDFPath", pdfRoot}}));
    auto* project = new ZrProject();
    project->m_name = "水质";
    ASSERT_TRUE(ZrProjectMgr::GetInstance().AddProject(project));
    auto* seq = new IC_Seq(project);
    seq->m_name = "批次";
    ASSERT_EQ(project->AddSeq(seq), seq);

    struct Case {
        const char* step;  // the table whose insert holds a store
        bool retryHeld;
    };
    const Case cases[] = {
        {"tb_chromdatasslopecurve", true}, {"tb_peakShape", true},  {"tb_peaks", true},
        {"tb_chromintegralNew", true},     {"tb_chromdatasslopecurve", false}, {"tb_peakShape", false},
        {"tb_peaks", false},               {"tb_chromintegralNew", false},
    };
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.retryHeld ? "the retry" : "the other save") + " held at " + k.step);
        const std::string name = "std-" + std::to_string(++n);
        IC_Chromatogram* c = chromkit::MakeChrom(chromkit::Sample(5, 4, [](double t) {
            return chromkit::Gauss(t, 10, 1.0, 0.05) + chromkit::Gauss(t, 2, 2.5, 0.05);
        }), 5);
        c->m_name = name;
        c->SetIds(project->m_guid, seq->m_guid, "T");
        mgr->AppendChrom(c);
        ASSERT_TRUE(ZrDBTool::GetInstance().AddChrom(c));
        ASSERT_TRUE(db.Exec("create trigger refuse_peaks before insert on tb_peaks for each row "
                            "signal sqlstate '45000' set message_text = 'refused by the test'"));
        c->DoStop();
        ASSERT_TRUE(db.Exec("drop trigger refuse_peaks"));
        ASSERT_EQ(mgr->GetPendingCount(), 1u);
        ASSERT_EQ(c->GetPeaks().size(), 2u);
        const std::string guid = c->m_guid;
        ASSERT_TRUE(fs::exists(kept() + "/" + guid + ".chrom"));

        const std::string report = out.filePath(QString::fromStdString(name)).toStdString();
        QProcess* other = Copy("start", report, {.toDelete = "", .toSave = guid, .asUser = false});
        ASSERT_TRUE(WaitFor([&] { return fs::exists(report + ".open") || other->state() == QProcess::NotRunning; }, 240));
        // The first store that reaches the step takes the named lock "held"
        // and waits at the gate, a named lock of this test's connection;
        // named locks are the server's, so they are named after its database.
        const std::string gate = "'" + db.Name() + "_gate" + std::to_string(n) + "'";
        const std::string held = "'" + db.Name() + "_held" + std::to_string(n) + "'";
        ASSERT_EQ(db.Value("select get_lock(" + gate + ", 0)"), "1");
        ASSERT_TRUE(db.Exec("create trigger hold_step before insert on " + std::string(k.step) +
                            " for each row begin if get_lock(" + held + ", 0) = 1 then do get_lock(" + gate +
                            ", 60); do release_lock(" + gate + "); end if; end"));
        const auto isHeld = [&] { return !db.Value("select is_used_lock(" + held + ")").empty(); };
        std::future<bool> retry;
        const auto startRetry = [&] { retry = std::async(std::launch::async, [mgr] { return mgr->StorePending(); }); };
        if (k.retryHeld) {
            startRetry();
            EXPECT_TRUE(WaitFor(isHeld, 60));
            std::ofstream(report + ".go") << 1;
            EXPECT_TRUE(WaitFor([&] { return other->state() == QProcess::NotRunning || LockWaits(); }, 120));
        } else {
            std::ofstream(report + ".go") << 1;
            EXPECT_TRUE(WaitFor(isHeld, 60));
            startRetry();
            EXPECT_TRUE(WaitFor([&] {
                return retry.wait_for(std::chrono::seconds(0)) == std::future_status::ready || LockWaits();
            }, 120));
        }
        ASSERT_TRUE(db.Exec("do release_lock(" + gate + ")"));
        const Started saved = Finish(other, report);
        retry.wait();
        ASSERT_TRUE(db.Exec("drop trigger hold_step"));

        EXPECT_EQ(saved.exitCode, 0) << "the other workstation's save is stored";
        EXPECT_EQ(Count("tb_chromintegralNew", guid), "1");
        EXPECT_EQ(db.Value("select MinHeight from tb_chromintegralNew where ChromGuid = '" + guid + "'"), "5");
        EXPECT_EQ(Count("tb_peaks", guid), "1");
        EXPECT_EQ(Count("tb_peakShape", guid), "1");
        EXPECT_EQ(Count("tb_chromdatasslopecurve", guid), "1");
        EXPECT_EQ(mgr->GetPendingCount(), 0u);
        EXPECT_EQ(Files(".chrom"), std::vector<std::string>{});
        EXPECT_EQ(Files(".bad"), std::vector<std::string>{});
        EXPECT_TRUE(WaitFor([&] { return fs::exists(pdfRoot + "/批次/" + name + ".pdf"); }, 60));
        if (k.retryHeld) {
            for (int i = 0; i < 10; ++i)
                QApplication::processEvents();
            EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front().toStdString();
            EXPECT_EQ(c->GetPeaks().size(), 2u) << "its own integration, stored first";
        } else {
            EXPECT_TRUE(WaitFor([&] {
                QApplication::processEvents();
                return !boxes.texts.empty();
            }, 30));
            ASSERT_EQ(boxes.texts.size(), 1u);
            EXPECT_TRUE(boxes.texts[0].contains(QString::fromUtf8("数据库保留该积分结果")))
                << boxes.texts[0].toStdString();
            EXPECT_EQ(c->GetPeaks().size(), 1u) << "the stored integration";
        }
        boxes.texts.clear();
    }
    IC_ChromatogramMgr::SetStoreRetryMs(10000);
}

// A kept run whose library method cannot be read at the next start waits
// for it, shown unchanged in a processing window there. Once the method
// can be read again, the store retry leaves the run to the window, whose
// table still shows the run's method as it is; the window closed, the next
// retry integrates the run with its method and stores it.
TEST_F(KeptChrom, TheMethodARunWaitsForIsNotTakenUnderAWindowShowingIt)
{
    const std::string guid = Keep(1, true, "阴离子积分").front();
    ASSERT_FALSE(HasFailure());
    const Started s = StartWhileTheMethodIsAway({.toShow = guid}, "window");
    EXPECT_EQ(s.exitCode, 0);
    EXPECT_EQ(s.pending, 0u);
    EXPECT_TRUE(std::any_of(s.boxes.begin(), s.boxes.end(), [](const std::string& text) {
        return text.find("积分方法未找到") != std::string::npos;
    }));
    EXPECT_EQ(db.Value("select MinArea from tb_chromintegralNew where ChromGuid = '" + guid + "'"), "0.25");
    EXPECT_EQ(Count("tb_chromintegralop", guid), "1");
    EXPECT_EQ(Files(".chrom"), std::vector<std::string>{});
}

// Two workstations, each with copies of the files of the same kept runs
// (copied to a second application folder), start at once: the first store
// is held at its first series until the other waits for it, and then both
// go on, run after run. Round after round, with the curves' insert slow or
// not, each run is stored once and whole, the files go at both, and neither
// tells of a store given up. One workstation keeps the runs of every round
// before the first. Its time limit is its own (OrvelLab/CMakeLists.txt).
TEST_F(KeptChrom, TwoWorkstationsStoringCopiesOfOneRunStoreItOnceAndWhole)
{
    struct Case {
        const char* what;
        int rounds;
        int runs;
        bool slowCurves;
    };
    const Case cases[] = {{"a slow insert of the curves", 2, 2, true}, {"many rounds", 4, 3, false}};
    int all = 0;
    for (const Case& k : cases)
        all += k.rounds * k.runs;
    const std::vector<std::string> keptRuns = KeepAside(all);
    ASSERT_FALSE(HasFailure());
    auto next = keptRuns.begin();
    int n = 0;
    for (const Case& k : cases)
        for (int round = 0; round < k.rounds; ++round) {
            SCOPED_TRACE(std::string(k.what) + ", round " + std::to_string(round + 1));
            ++n;
            const std::vector<std::string> guids(next, next + k.runs);
            next += k.runs;
            const std::string second = out.filePath(QString("second%1").arg(n)).toStdString();
            ASSERT_TRUE(fs::create_directories(second + "/PendingChrom"));
            fs::copy_file(db.IniPath(), second + "/db.ini");
            for (const std::string& guid : guids) {
                PutBack(guid);
                fs::copy_file(kept() + "/" + guid + ".chrom", second + "/PendingChrom/" + guid + ".chrom");
            }
            if (k.slowCurves)
                ASSERT_TRUE(db.Exec("create trigger slow_curves before insert on tb_chromdatasslopecurve for each row "
                                    "do sleep(0.5)"));
            const std::string gate = "'" + db.Name() + "_gate_ws" + std::to_string(n) + "'";
            const std::string held = "'" + db.Name() + "_held_ws" + std::to_string(n) + "'";
            ASSERT_EQ(db.Value("select get_lock(" + gate + ", 0)"), "1");
            ASSERT_TRUE(db.Exec("create trigger hold_series before insert on tb_chromdatas for each row begin "
                                "if get_lock(" + held + ", 0) = 1 then do get_lock(" + gate + ", 60); do release_lock(" +
                                gate + "); end if; end"));

            const std::string reports[] = {out.filePath(QString("ws%1a").arg(n)).toStdString(),
                                           out.filePath(QString("ws%1b").arg(n)).toStdString()};
            QProcess* first = Copy("start", reports[0]);
            QProcess* other = Copy("start", reports[1], {.toDelete = "", .toSave = "", .asUser = false, .app = second});
            EXPECT_TRUE(WaitFor([&] { return !db.Value("select is_used_lock(" + held + ")").empty() && LockWaits(); }, 120));
            ASSERT_TRUE(db.Exec("do release_lock(" + gate + ")"));
            const Started started[] = {Finish(first, reports[0]), Finish(other, reports[1])};
            ASSERT_TRUE(db.Exec("drop trigger hold_series"));
            if (k.slowCurves)
                ASSERT_TRUE(db.Exec("drop trigger slow_curves"));

            for (const Started& s : started) {
                EXPECT_EQ(s.exitCode, 0);
                EXPECT_EQ(s.pending, 0u);
                EXPECT_EQ(s.boxes, std::vector<std::string>{});
            }
            for (const std::string& folder : {kept(), second + "/PendingChrom"})
                for (const auto& e : fs::directory_iterator(folder)) {
                    const std::string file = e.path().filename().string();
                    EXPECT_EQ(file, ".lock") << folder;
                }
            for (const std::string& guid : guids) {
                SCOPED_TRACE(guid);
                EXPECT_EQ(db.Value("select State from tb_chromatogram where Guid = '" + guid + "'"), "1");
                EXPECT_EQ(Count("tb_chromdatas", guid), "1");
                EXPECT_EQ(Count("tb_chromdatasslopecurve", guid), "1");
                EXPECT_EQ(Count("tb_chromintegralNew", guid), "1");
                EXPECT_EQ(Count("tb_peaks", guid), "1");
                EXPECT_EQ(Count("tb_peakShape", guid), "1");
                auto stored = chromkit::LoadStored(guid);
                ASSERT_NE(stored, nullptr);
                EXPECT_FALSE(stored->IsFalsified());
            }
        }
}

// A start meets whole files of runs the store holds finished, whose stored
// series are not the file's: fewer points, one point changed, or cut with
// its size kept; each with an integration owed and without. The file of
// each is not removed but set aside whole, the user is told once per run,
// naming it, and the store's series are not written over; the next start
// says nothing.
TEST_F(KeptChrom, AStartMeetingARunStoredWithOtherSeriesKeepsItsFileAndTellsOnce)
{
    const std::vector<std::string> guids = Keep(6, true, {}, true);
    ASSERT_FALSE(HasFailure());
    StoreElsewhere(guids);
    ASSERT_FALSE(HasFatalFailure());
    std::vector<std::string> files;
    std::vector<std::string> held;
    for (size_t i = 0; i < guids.size(); ++i) {
        ASSERT_TRUE(db.Exec(std::string("update tb_chromdatas set ") + kSeriesChanges[i % 3].set +
                            " where ChromGuid = '" + guids[i] + "'"));
        held.push_back(Series(guids[i]));
        files.push_back(ReadAll(kept() + "/" + guids[i] + ".chrom"));
        ASSERT_EQ(FileSeries(files.back()).size(), 1u);
    }

    const Started first = Start();
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_EQ(first.pending, 0u);
    EXPECT_EQ(first.boxes.size(), guids.size());
    for (size_t i = 0; i < guids.size(); ++i) {
        const std::string& guid = guids[i];
        SCOPED_TRACE(std::string(kSeriesChanges[i % 3].what) + (i % 2 == 0 ? ", integration owed" : ", none owed"));
        const std::string name = db.Value("select Name from tb_chromatogram where Guid = '" + guid + "'");
        EXPECT_EQ(std::count_if(first.boxes.begin(), first.boxes.end(), [&](const std::string& text) {
                      return text.find("谱图“" + name + "”") != std::string::npos &&
                             text.find("数据库中的谱图数据与待存文件不符") != std::string::npos;
                  }),
                  1);
        EXPECT_FALSE(fs::exists(kept() + "/" + guid + ".chrom"));
        EXPECT_TRUE(FileSeries(ReadAll(kept() + "/" + guid + ".chrom.bad")) == FileSeries(files[i]))
            << "the file, with its series";
        EXPECT_EQ(Series(guid), held[i]) << "not written over";
    }

    const Started second = Start();
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.pending, 0u);
    EXPECT_EQ(second.boxes, std::vector<std::string>{});
}

// The same met by the store retry of the workstation that keeps the runs,
// once another has stored them whole from copies of their files, and also
// when the stored series row keeps its size but holds no data.
TEST_F(KeptChrom, ARetryMeetingItsRunStoredWithOtherSeriesKeepsItsFileAndTellsOnce)
{
    IC_ChromatogramMgr::SetStoreRetryMs(3600 * 1000);
    LogInRole(ROLE_ADMIN);
    OpenFrame();
    IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
    std::vector<SeriesChange> changes(std::begin(kSeriesChanges), std::end(kSeriesChanges));
    changes.push_back({"no data, its size kept", "datas = ''"});
    ASSERT_TRUE(RefuseSeries());
    std::vector<IC_Chromatogram*> runs;
    for (size_t i = 0; i < changes.size(); ++i)
        runs.push_back(EndKept("std-" + std::to_string(i + 1)));
    ASSERT_TRUE(db.Exec("drop trigger refuse_series"));
    ASSERT_EQ(mgr->GetPendingCount(), changes.size());
    std::vector<std::string> guids;
    for (IC_Chromatogram* c : runs)
        guids.push_back(c->m_guid);
    StoreElsewhere(guids);
    ASSERT_FALSE(HasFatalFailure());
    std::vector<std::string> files;
    std::vector<std::string> held;
    for (size_t i = 0; i < guids.size(); ++i) {
        ASSERT_TRUE(db.Exec(std::string("update tb_chromdatas set ") + changes[i].set + " where ChromGuid = '" +
                            guids[i] + "'"));
        held.push_back(Series(guids[i]));
        files.push_back(ReadAll(kept() + "/" + guids[i] + ".chrom"));
        ASSERT_EQ(FileSeries(files.back()).size(), 1u);
    }
    boxes.texts.clear();

    EXPECT_TRUE(mgr->StorePending()) << "none left to store";
    EXPECT_TRUE(WaitFor([&] {
        QApplication::processEvents();
        return Shown().size() >= changes.size();
    }));
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    EXPECT_EQ(Shown().size(), changes.size());
    EXPECT_EQ(mgr->GetPendingCount(), 0u);
    for (size_t i = 0; i < guids.size(); ++i) {
        SCOPED_TRACE(changes[i].what);
        const QString name = QString::fromStdString("谱图“" + runs[i]->m_name + "”");
        EXPECT_EQ(std::count_if(boxes.texts.begin(), boxes.texts.end(), [&](const QString& text) {
                      return text.contains(name) && text.contains(QString::fromUtf8("数据库中的谱图数据与待存文件不符"));
                  }),
                  1);
        EXPECT_FALSE(fs::exists(kept() + "/" + guids[i] + ".chrom"));
        EXPECT_TRUE(FileSeries(ReadAll(kept() + "/" + guids[i] + ".chrom.bad")) == FileSeries(files[i]))
            << "the file, with its series";
        EXPECT_EQ(Series(guids[i]), held[i]) << "not written over";
    }
    boxes.texts.clear();
    EXPECT_TRUE(mgr->StorePending());
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    EXPECT_EQ(Shown().size(), 0u);
    IC_ChromatogramMgr::SetStoreRetryMs(10000);
}

// A run whose store every try meets refused alike by what another run's
// row holds (planted here): no other store of the run is at work, and no
// retry mends it. The start gives the run up, tells once, naming it, and
// sets its file aside whole; the next start says nothing. Another's row
// stays as it is.
void KeptChrom::ExpectGivenUpByAnotherRunsRow(const std::vector<std::string>& plant, bool seriesStored)
{
    const std::string guid = KeepOne();
    ASSERT_FALSE(HasFailure());
    const std::string file = kept() + "/" + guid + ".chrom";
    const std::vector<std::string> series = FileSeries(ReadAll(file));
    ASSERT_EQ(series.size(), 1u);
    for (const std::string& sql : plant)
        ASSERT_TRUE(db.Exec(sql)) << sql;
    const std::string name = db.Value("select Name from tb_chromatogram where Guid = '" + guid + "'");

    const Started first = Start();
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_EQ(first.pending, 0u);
    ASSERT_EQ(first.boxes.size(), 1u);
    EXPECT_NE(first.boxes[0].find("谱图“" + name + "”"), std::string::npos) << first.boxes[0];
    EXPECT_NE(first.boxes[0].find("不再重试"), std::string::npos) << first.boxes[0];
    EXPECT_NE(first.boxes[0].find(file + ".bad"), std::string::npos) << first.boxes[0];
    EXPECT_EQ(Files(".chrom"), std::vector<std::string>{});
    EXPECT_TRUE(FileSeries(ReadAll(file + ".bad")) == series) << "nothing lost";
    EXPECT_EQ(db.Value("select concat(State, BIntegral) from tb_chromatogram where Guid = '" + guid + "'"),
              seriesStored ? "10" : "00");
    EXPECT_EQ(Count("tb_chromdatas", guid), seriesStored ? "1" : "0");
    EXPECT_EQ(Count("tb_peaks", guid), "0");
    EXPECT_EQ(Count("tb_chromdatas", "another-run"), "1");

    const Started second = Start();
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.pending, 0u);
    EXPECT_EQ(second.boxes, std::vector<std::string>{});
}

// A key of the series' table that another run's row holds, so every insert
// of the run's series meets a duplicate key that is not the run's own.
TEST_F(KeptChrom, ADuplicateKeyOfAnotherRunsRowIsGivenUpAndToldOnce)
{
    ExpectGivenUpByAnotherRunsRow(
        {"alter table tb_chromdatas add unique key planted (VarName)",
         "insert into tb_chromdatas(ChromGuid, VarName, Size) values ('another-run', 'detector', 0)"});
}

// Another run's row at the largest ID the column holds, so the
// auto-increment has no room left: for the run's series, or, its series
// stored, for the feature points of its peaks.
TEST_F(KeptChrom, AnAutoIncrementOutOfRoomIsGivenUpAndToldOnce)
{
    ExpectGivenUpByAnotherRunsRow(
        {"insert into tb_chromdatas(ID, ChromGuid, VarName, Size) values (2147483647, 'another-run', 'detector', 0)"});
}

TEST_F(KeptChrom, AnAutoIncrementOutOfRoomAfterTheSeriesIsGivenUpAndToldOnce)
{
    ExpectGivenUpByAnotherRunsRow(
        {"insert into tb_chromdatas(ChromGuid, VarName, Size) values ('another-run', 'detector', 0)",
         "insert into tb_peakFPoint(ID, ChromGuid) values (2147483647, 'another-run')"},
        true);
}

// A kept run waits for its method at a start; once the method can be read
// again, the store retry takes it, and is held there while a processing
// window is opened on the run. The window waits for the retry to have
// integrated the run with the method, and opens on those peaks, which are
// stored; nothing is replaced under it.
TEST_F(KeptChrom, AWindowOpeningTheRunWhileTheRetryIntegratesItShowsTheNewPeaks)
{
    const std::string guid = Keep(1, true, "阴离子积分").front();
    ASSERT_FALSE(HasFailure());
    const Started s = StartWhileTheMethodIsAway({.toRace = guid}, "race");
    EXPECT_EQ(s.exitCode, 0);
    EXPECT_EQ(s.pending, 0u);
    EXPECT_EQ(db.Value("select MinArea from tb_chromintegralNew where ChromGuid = '" + guid + "'"), "0.25");
    EXPECT_NE(Count("tb_peaks", guid), "0");
    EXPECT_EQ(Files(".chrom"), std::vector<std::string>{});
}

}  // namespace
