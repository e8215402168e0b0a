// A sequence exported from the working database into an archive file and
// imported into the archive database, through the real programs and the
// stored procedures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "testing/TestDatabase.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_SeqArchival.h"
#include "ZrCDS/Project/IC_SeqMgr_Archival.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrCDS/ZrDBTool/ZrDBToolImport.h"
#include "ZrDBTool/db/ZrDBPool_MySql.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrUI/Dialog/ZrMessageBox.h"

namespace fs = std::filesystem;

namespace {

// Rows of the sequence in one database, every column but generated ids.
const char* const kCompare[] = {
    "select Guid, ProjectGuid, Name, bDel, Mode, ShutDown, InstrumentGuid from tb_Seq order by Guid",
    "select * from tb_projecttemplate order by ProjectGuid",
    "select Guid, SeqGuid, bCheck, SampleID, Name, LoopCount, InjectVol, InjectTime, VialNum, "
    "SampleType, MedGuid, MedName, ChromName, ChromPath, State, CurIndex, SortIndex, Massic, Dilute, "
    "MateVol, IntegralGuid, CalibrateGuid, PrintTemplateGuid from tb_Task order by SortIndex",
    "select * from tb_chromatogram order by Guid",
    "select ChromGuid, VarType, MType, VarName, hex(datas), Size, SubVarName from tb_chromdatas "
    "order by ID",
    "select * from tb_peaks order by ChromGuid, PeakNo",
    "select ChromGuid, PeakNo, RetainTime, Type, XIndex, X, Y from tb_peakFPoint order by ID",
    "select * from tb_noisedrift order by ChromGuid",
};

// Two databases on one server carry these tests: the working one that TestDatabase provides and an
// archive beside it, reached through the "dbimport" settings. SetUp builds both and fills only the
// working one, so the archive starts with tables but no rows. Message boxes are replaced by a hook
// that records the text and returns the chosen answer.
class SeqArchive : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but gtest still calls TearDown, so the cleanup
        // has to cope with a setup that stopped half way.
        ASSERT_TRUE(db.Ok()) << db.Error();
        // The name derives from the working database's, and the archive sits on the same server,
        // so the one connection in db can read both by putting the database name before the table.
        archive = db.Name() + "_arc";
        ASSERT_TRUE(db.Exec("create database `" + archive + "` character set utf8mb4"));
        ASSERT_TRUE(LoadArchiveSchema());
        const std::string ini = db.IniPath();
        // These keys have to be in the ini file before ReadInfo runs below, since that call is
        // what takes them over into the archive store.
        ZrTool::SetIniString("dbimport", "host", db.Host(), ini);
        ZrTool::SetIniString("dbimport", "port", std::to_string(db.Port()), ini);
        ZrTool::SetIniString("dbimport", "dbname", archive, ini);
        ZrTool::SetIniString("dbimport", "name", db.User(), ini);
        ZrTool::SetIniString("dbimport", "pwd", db.Password(), ini);
        ZrDBToolImport::GetInstance().ReadInfo();
        IC_SeqArchival::GetInstance().SetScriptDir(TestDatabase::SourceDir() + "/scripts");
        // The hook reads answer when a box is raised, not when it is installed, so a test can
        // change the reply between two imports. It captures this and must therefore be removed
        // before the fixture goes away.
        ZrSetMessageBoxHook([this](const QString& text, const QString&, UINT) {
            boxes.push_back(text.toStdString());
            return answer;
        });
        // The folder name holds a space, a semicolon, a command substitution, an ampersand and
        // single quotes. Each means something to a shell, so a path pasted unquoted into a command
        // line would break or create the file "pwned".
        folder = fs::path(db.AppDir()) / "My Files; $(touch pwned) & 'x'";
        fs::create_directories(folder);
        // An ASSERT inside Fill returns only from Fill. The test body is still skipped, because
        // gtest looks for fatal failures once SetUp is over.
        Fill();
    }
    // The hook and the script folder are held outside the fixture and would carry over into the
    // next test. The archive is dropped by hand because SetUp created it by hand, and "if exists"
    // covers a setup that ended before that.
    void TearDown() override
    {
        ZrSetMessageBoxHook({});
        IC_SeqArchival::GetInstance().SetScriptDir("");
        db.Exec("drop database if exists `" + archive + "`");
    }

    // Runs the SQL scripts through the mariadb client, tables first and procedures second, and
    // stops at the first script that ends with a non-zero status. It returns a bool so that SetUp
    // can assert on the result and stop at once.
    bool LoadArchiveSchema()
    {
        const std::string defaults = db.AppDir() + "/client.cnf";
        {
            // The inner block closes the stream, so the option file is completely written before
            // the client reads it.
            std::ofstream out(defaults);
            out << "[client]\nhost=" << db.Host() << "\nport=" << db.Port() << "\nuser=" << db.User()
                << "\npassword=" << db.Password() << "\n";
        }
        for (const char* file : {"sql/schema.sql", "sql/procedures.sql"}) {
            // The client accepts --defaults-extra-file only as its first option, so nothing may be
            // put before it.
            const std::string command = "mariadb --defaults-extra-file='" + defaults + "' '" + archive +
                                        "' < '" + TestDatabase::SourceDir() + "/" + file + "'";
            if (std::system(command.c_str()) != 0)
                return false;
        }
        return true;
    }

    // A project with one sequence of two tasks, one chromatogram with a
    // series, two peaks with their feature points, and noise.
    void Fill()
    {
        ASSERT_TRUE(db.Exec("insert into tb_Instrument(Guid, Name) values('I1', 'ic')"));
        project = std::make_unique<ZrProject>();
        project->m_name = "p";
        ASSERT_TRUE(ZrDBTool::GetInstance().AddProject(project.get()));
        seq = new IC_Seq(project.get());
        seq->m_name = "My Seq 谱";
        seq->InstrumentGuid = "I1";
        // This value comes back at the end of the round trip as the CalibrateGuid of the sequence
        // loaded from the archive.
        seq->SetTemplate_Calibrate("CAL");
        ASSERT_EQ(project->AddSeq(seq), seq);
        // The second name has a quote, a backslash, a percent sign and a character of four UTF-8
        // bytes. It survives only if each step escapes text properly and keeps to utf8mb4.
        for (const char* name : {"std 1", "it's \\ 100% 🧪"}) {
            auto* task = new IC_Task(seq);
            task->m_name = name;
            task->Massic = 0.5;
            ASSERT_TRUE(seq->AddTask(task));
        }
        // The chromatogram is tied to the first task. A test can therefore erase the second task
        // and still expect the chromatogram's data to be exported.
        const std::string task = seq->GetTasks()[0]->m_guid;
        // The values are chosen to be easily damaged on the way: binary data with a zero byte, a
        // null series beside a filled one, an area of 1e-300 and a number written with 17 digits.
        // The chromatogram OTHER belongs to a different sequence and must stay out of the export.
        ASSERT_TRUE(db.Exec(
            "insert into tb_chromatogram(Guid, TaskGuid, SeqGuid, Name, State, CreateTime, SampleVol) "
            "values('C1', '" + task + "', '" + seq->m_guid + "', 'chrom ''1''', 1, "
            "'2024-03-05 09:05:07', 0.1);"
            "insert into tb_chromatogram(Guid, SeqGuid, Name, State) values('OTHER', 'S-OTHER', 'x', 1);"
            "insert into tb_chromdatas(ChromGuid, VarType, MType, VarName, datas, Size) values"
            "('C1', 1, 18, 'Detector1', unhex('000102FF7F80'), 6), ('C1', 1, 18, 'second', null, 0);"
            "insert into tb_peaks(ChromGuid, PeakNo, RetainTime, Area) values('C1', 0, 1.234567, "
            "0.1), ('C1', 1, 2.5, 1e-300);"
            "insert into tb_peakFPoint(ChromGuid, PeakNo, RetainTime, Type, XIndex, X, Y) values"
            "('C1', 0, 1.234567, 1, 10, 1.1, 0.33333333333333331), ('C1', 0, 1.234567, 2, 12, 1.2, 5);"
            "insert into tb_noisedrift(ChromGuid, NoiseP2P) values('C1', 0.001);"));
    }

    // Declared first and so destroyed last: project, which is stored in this database, is gone
    // before the database object is.
    TestDatabase db;
    std::string archive;
    fs::path folder;
    std::unique_ptr<ZrProject> project;
    // Handed to the project by AddSeq in Fill; the fixture itself never deletes it.
    IC_Seq* seq = nullptr;
    // Texts pile up over a whole test in the order shown, so a check for one exact entry also
    // proves that no earlier step raised a box.
    std::vector<std::string> boxes;
    int answer = IDOK;
};

// Rewrites only the first " from ", so the statement must contain one, in lower case, and read a
// single table. In "select * from tb_peaks" the key is found at 8 and is 6 long, so the database
// name goes in at 14, right before "tb_peaks".
std::string Qualified(const std::string& sql, const std::string& database)
{
    // "from tb_X" -> "from `database`.tb_X"
    std::string out = sql;
    const std::string key = " from ";
    std::size_t at = out.find(key);
    out.insert(at + key.size(), "`" + database + "`.");
    return out;
}

TEST_F(SeqArchive, ExportThenImportRoundTripsTheSequence)
{
    const fs::path file = folder / "My Seq 谱.seq";
    IC_SeqArchival& archival = IC_SeqArchival::GetInstance();
    ASSERT_TRUE(archival.Export(file.string(), seq));
    // The path is only a path: kept as chosen, nothing run from it.
    EXPECT_TRUE(fs::exists(file));
    EXPECT_FALSE(fs::exists(fs::path(db.AppDir()) / "pwned"));

    ASSERT_TRUE(archival.Import(file.string()));
    // The archive held no such sequence yet, so there was nothing to ask about overwriting.
    EXPECT_TRUE(boxes.empty());
    for (const char* sql : kCompare) {
        // Both reads return rows in a fixed order, so they can be compared as they are. Where a
        // query sorts by a generated ID without selecting it, the numbers may differ between the
        // databases but the order of insertion may not.
        auto working = db.Rows(Qualified(sql, db.Name()));
        auto archived = db.Rows(Qualified(sql, archive));
        // Only the sequence's own rows go: not the other sequence's chromatogram.
        if (std::string(sql).find("tb_chromatogram") != std::string::npos)
            working.erase(std::remove_if(working.begin(), working.end(),
                                         [](const auto& r) { return r[0] == "OTHER"; }),
                          working.end());
        EXPECT_EQ(archived, working) << sql;
        // Two empty results would also be equal. This check makes sure the table really had rows
        // to carry over.
        EXPECT_FALSE(archived.empty()) << sql;
    }

    IC_SeqMgr_Archival& mgr = IC_SeqMgr_Archival::GetInstance();
    // The manager is a shared instance, so it is told to read the archive again before the
    // imported sequence is looked up.
    ASSERT_TRUE(mgr.Reload());
    IC_Seq* loaded = mgr.GetSeq(seq->m_guid);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->m_name, "My Seq 谱");
    EXPECT_EQ(loaded->CalibrateGuid, "CAL");
    // An archived sequence has no project object although its row keeps the ProjectGuid, so code
    // that handles such sequences must accept null here.
    EXPECT_EQ(loaded->GetProject(), nullptr);
}

TEST_F(SeqArchive, AnExistingSequenceIsReplacedOnlyWhenTheUserAgrees)
{
    const fs::path file = folder / "a.seq";
    IC_SeqArchival& archival = IC_SeqArchival::GetInstance();
    ASSERT_TRUE(archival.Export(file.string(), seq));
    ASSERT_TRUE(archival.Import(file.string()));
    const std::string tasks = "select count(*) from `" + archive + "`.tb_Task";
    ASSERT_EQ(db.Value(tasks), "2");

    // The working copy changes; the user first declines, then agrees.
    ASSERT_TRUE(seq->EraseTask(1));
    // Exports to the same path again: the earlier file has to be replaced, or the last import
    // would still bring two tasks.
    ASSERT_TRUE(archival.Export(file.string(), seq));
    answer = IDCANCEL;
    EXPECT_FALSE(archival.Import(file.string()));
    // One entry only: the first import met an empty archive and asked nothing.
    EXPECT_EQ(boxes, std::vector<std::string>{"序列已存在，是否覆盖?"});
    EXPECT_EQ(db.Value(tasks), "2");
    answer = IDOK;
    EXPECT_TRUE(archival.Import(file.string()));
    // One task instead of two shows that the old rows are removed first and not merged with the
    // new ones.
    EXPECT_EQ(db.Value(tasks), "1");
    EXPECT_EQ(db.Value("select count(*) from `" + archive + "`.tb_Seq"), "1");
    // The erased task was the second one, while the chromatogram hangs on the first, so its two
    // series remain. A replacement that left the old series in place would give 4.
    EXPECT_EQ(db.Value("select count(*) from `" + archive + "`.tb_chromdatas"), "2");
}

// Staged rows that name what the archive file does not hold are refused,
// and a replacement that fails part way leaves the archived copy whole; the
// good file is taken afterwards.
TEST_F(SeqArchive, OrphanRowsAndAFailedReplaceLeaveTheArchiveAsItWas)
{
    const fs::path file = folder / "o.seq";
    IC_SeqArchival& archival = IC_SeqArchival::GetInstance();
    ASSERT_TRUE(archival.Export(file.string(), seq));
    const std::string a = "`" + archive + "`.";
    // Reads every compared table of the archive, so a change in any of them shows up as a
    // difference, not just one in the table a case aims at.
    auto snapshot = [&] {
        std::vector<std::vector<std::vector<std::string>>> rows;
        for (const char* sql : kCompare)
            rows.push_back(db.Rows(Qualified(sql, archive)));
        return rows;
    };
    struct Case {
        const char* name;
        std::string staged;  // run on the staging tables after the file is loaded
        bool replace;        // the sequence is archived before
    };
    const std::string task = seq->GetTasks()[0]->m_guid;
    // The order matters: the cases with replace set to false need an empty archive, and nothing
    // empties it between cases, so they must stay ahead of the others.
    const Case cases[] = {
        {"a chromatogram of a missing sequence",
         "insert into " + a + "tb_export_chromatogram(Guid, SeqGuid, Name, State) values('ORPHAN', 'S-NONE', 'x', 1)",
         false},
        {"a series of a missing chromatogram",
         "insert into " + a + "tb_export_chromdatas(ChromGuid, VarType, MType, VarName, datas, Size) "
         "values('C-NONE', 1, 18, 'd', null, 0)",
         false},
        {"a peak of a missing chromatogram",
         "insert into " + a + "tb_export_peaks(ChromGuid, PeakNo, RetainTime) values('C-NONE', 0, 1)", true},
        {"a task of a missing sequence",
         "insert into " + a + "tb_export_task(Guid, SeqGuid, Name) values('T-NONE', 'S-NONE', 't')", true},
        {"a method copy of a missing task",
         "insert into " + a + "tb_export_taskmedmain(Guid, TaskGuid) values('M-NONE', 'T-NONE')", true},
        // Not an orphan: the chromatogram's key is taken by another
        // sequence's, so the insert fails after the delete.
        {"a key the archive already holds",
         "insert into " + a + "tb_chromatogram(Guid, SeqGuid, Name, State) values('TAKEN', 'S-ELSE', 'y', 1);"
         "insert into " + a + "tb_export_chromatogram(Guid, SeqGuid, TaskGuid, Name, State) values('TAKEN', '" +
             seq->m_guid + "', '" + task + "', 'y', 1)",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the first replacing case imports here. Later ones find the copy still in place,
        // because a refused import must not have removed it.
        if (c.replace && db.Value("select count(*) from " + a + "tb_Seq") == "0")
            ASSERT_TRUE(archival.Import(file.string()));
        ASSERT_TRUE(archival.ImportFromFile(file.string()));
        ASSERT_TRUE(db.Exec(c.staged));
        // Taken after the staged statements, because the last case also writes a row straight into
        // the archive's own chromatogram table.
        const auto before = snapshot();
        // The answer is still IDOK, so a question about overwriting is agreed to and the refusal
        // must come from the staged rows.
        EXPECT_FALSE(archival.ImportSeq());
        EXPECT_EQ(snapshot(), before);
    }
    // The good file replaces the archived copy.
    boxes.clear();
    // The row TAKEN is still in the archive but belongs to another sequence, and the good file
    // does not contain that key, so it does not clash.
    ASSERT_TRUE(archival.Import(file.string()));
    EXPECT_EQ(boxes, std::vector<std::string>{"序列已存在，是否覆盖?"});
    EXPECT_EQ(db.Value("select count(*) from " + a + "tb_Seq"), "1");
    EXPECT_EQ(db.Value("select count(*) from " + a + "tb_Task"), "2");
    EXPECT_EQ(db.Value("select count(*) from " + a + "tb_chromdatas"), "2");
}

TEST_F(SeqArchive, FailuresAreReported)
{
    IC_SeqArchival& archival = IC_SeqArchival::GetInstance();
    const fs::path file = folder / "f.seq";
    // An unknown sequence is refused by the export procedure.
    IC_Seq ghost(nullptr);
    // The ghost was never stored, so the working database has no row for it.
    EXPECT_FALSE(archival.Export(file.string(), &ghost));
    EXPECT_FALSE(fs::exists(file));
    // A folder that does not exist: the program fails.
    EXPECT_FALSE(archival.Export((folder / "none" / "f.seq").string(), seq));
    // Files that are no archive.
    EXPECT_FALSE(archival.Import((folder / "missing.seq").string()));
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // import opens it. Format and version match the next file's; what is wrong is the table name,
    // which is not one of the staging tables.
    std::ofstream(folder / "bad.seq") << "{\"format\": \"orvel-seq-archive\", \"version\": 1, "
                                         "\"tables\": {\"tb_user\": {}}}";
    EXPECT_FALSE(archival.Import((folder / "bad.seq").string()));
    // Here the table is a proper staging table, but the column name closes its backtick and
    // continues with SQL of its own. The import has to refuse the name instead of building a
    // statement from it.
    std::ofstream(folder / "col.seq")
        << "{\"format\": \"orvel-seq-archive\", \"version\": 1, \"tables\": {\"tb_export_seq\": "
           "{\"columns\": [\"Guid`, Name) values ('x', 'y'); drop table tb_Seq; --\"], "
           "\"rows\": [[\"x\"]]}}}";
    EXPECT_FALSE(archival.Import((folder / "col.seq").string()));
    // Covers both outcomes at once: the table must still exist to be counted, and none of the
    // refused files may have added a row.
    EXPECT_EQ(db.Value("select count(*) from `" + archive + "`.tb_Seq"), "0");
    EXPECT_TRUE(boxes.empty());
    // The programs cannot be started: the user is told the reason.
    archival.SetScriptDir((folder / "no scripts").string());
    EXPECT_FALSE(archival.Export(file.string(), seq));
    // The single entry also shows that the failures above, where a program ran and reported an
    // error, end in a false result without a box.
    EXPECT_EQ(boxes, std::vector<std::string>{"ShellExecuteEx error,error code:2"});
}

}  // namespace

namespace {

// Three rows go in and two sequences come out: the row without a Guid is left out, while the one
// marked deleted is kept.
TEST_F(SeqArchive, ArchiveListTakesEverySequenceWithAGuid)
{
    const std::string a = "`" + archive + "`.";
    ASSERT_TRUE(db.Exec("insert into " + a + "tb_Seq(Guid, Name, bDel) values('S1', 'one', 1), "
                        "(null, 'no guid', 0), ('S2', 'two', 0);"
                        "insert into " + a + "tb_projecttemplate(ProjectGuid, IntegralGuid) "
                        "values('S2', 'INT')"));
    std::vector<IC_Seq*> seqs;
    ASSERT_TRUE(ZrDBToolImport::GetInstance().GetSeqs(seqs));
    // The list hands out raw pointers that the caller must delete. They are taken over before the
    // size check, so a failed assertion, which returns at once, still frees them.
    std::vector<std::unique_ptr<IC_Seq>> hold(seqs.begin(), seqs.end());
    ASSERT_EQ(seqs.size(), 2u);
    EXPECT_EQ(seqs[0]->m_guid, "S2");  // newest first
    // The template row is matched by the sequence's Guid, which is stored in its ProjectGuid
    // column.
    EXPECT_EQ(seqs[0]->IntegralGuid, "INT");
    EXPECT_EQ(seqs[1]->m_guid, "S1");  // deleted ones are archived too
    // S1 has no template row at all. It must still be listed, with an empty value.
    EXPECT_EQ(seqs[1]->IntegralGuid, "");
}

TEST_F(SeqArchive, ArchiveSettingsNeverFallBackToTheWorkingDatabase)
{
    // A db.ini without section "dbimport".
    std::ofstream(db.IniPath()) << "[db]\nhost=" << db.Host() << "\nport=" << db.Port()
                                << "\ndbname=" << db.Name() << "\nname=" << db.User()
                                << "\npwd=" << db.Password() << "\n";
    ZrDBToolImport& store = ZrDBToolImport::GetInstance();
    // SetUp already loaded this shared store with the test's archive settings. Reading again must
    // put defaults in place of the missing keys, neither keeping the earlier values nor borrowing
    // those of section "db".
    store.ReadInfo();
    ZrDBPool_MySql& pool = store.GetDBObj();
    EXPECT_EQ(pool.m_host, "127.0.0.1");
    EXPECT_EQ(pool.m_dbname, "ZrDBPool");
    EXPECT_EQ(pool.m_name, "root");
    EXPECT_EQ(pool.m_pwd, "");
    EXPECT_EQ(pool.m_port, 3306);
    EXPECT_EQ(pool.m_maxConnectCount, 3);
}

}  // namespace
