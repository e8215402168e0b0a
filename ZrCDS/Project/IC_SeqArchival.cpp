/*
 * Moves a sequence between the databases and an archive file by pairing stored procedures with two
 * external programs. An export clears the working database's staging area, stages one sequence by
 * its GUID and then runs the export program on the chosen path. An import runs its program first
 * and then moves the staged rows on through a procedure of the import connection. Each step runs
 * only if the one before it succeeded, and the caller gets a single bool for the whole chain.
 */
#include "ZrCDS/Project/IC_SeqArchival.h"

#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/ProjectLog.h"
#include "ZrCDS/ZrDBTool/ZrDBToolImport.h"
#include "ZrDBTool/db/ZrDBPool_MySql.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrUI/Dialog/ZrMessageBox.h"

#include <QString>

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

const char* const kExportProgram = "seq-export";
const char* const kImportProgram = "seq-import";

ZrDBPool_MySql& WorkDb()
{
    return ZrDBTool::GetInstance().GetDBObj();
}

}  // namespace

IC_SeqArchival& IC_SeqArchival::GetInstance()
{
    static IC_SeqArchival archival;
    return archival;
}

std::string IC_SeqArchival::GetScriptDir() const
{
    return m_scriptDir.empty() ? ZrTool::GetApplicationPath() : m_scriptDir;
}

bool IC_SeqArchival::RunProgram(const std::string& program, const std::string& argument)
{
    const std::string file = GetScriptDir() + "/" + program;
    const std::string folder = ZrTool::GetApplicationPath();
    // The path is one argv element, so spaces or quotes in it are neither split nor interpreted.
    // The array must end in a null pointer, and its entries point into file and argument, which
    // outlive the spawn call.
    std::vector<char*> argv = {const_cast<char*>(file.c_str()), const_cast<char*>(argument.c_str()),
                               nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The directory change takes place in the child only; changing it here would affect every
    // thread of this process.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, file.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number instead of setting errno, so the text is made from rc.
    if (rc != 0) {
        SEQLOG(ERROR) << "cannot start " << file << ": " << std::strerror(rc);
        ZrMessageBox(QString::asprintf("ShellExecuteEx error,error code:%d", rc), MB_OK);
        return false;
    }
    int status = 0;
    // A signal can interrupt the wait with EINTR while the child still runs, so the wait is
    // repeated; any other error ends it as a failure.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            SEQLOG(ERROR) << "waiting for " << file << ": " << std::strerror(errno);
            return false;
        }
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    // An exit status exists only for a child that exited by itself. The wait asks for no stopped
    // children, so the other case is an end by signal.
    if (WIFEXITED(status))
        SEQLOG(ERROR) << file << " failed with status " << WEXITSTATUS(status);
    else
        SEQLOG(ERROR) << file << " ended by signal " << WTERMSIG(status);
    return false;
}

bool IC_SeqArchival::ClearBeforeExport(IC_Seq*)
{
    return WorkDb().Do("call droptaskexport()", ZrDBParams{});
}

bool IC_SeqArchival::Export(const std::string& path, IC_Seq* seq)
{
    if (!seq || path.empty())
        return false;
    if (!ClearBeforeExport(seq))
        return false;
    if (!WorkDb().Do("call taskexport(?)", {seq->m_guid}))
        return false;
    return RunProgram(kExportProgram, path);
}

bool IC_SeqArchival::ImportFromFile(const std::string& path)
{
    if (path.empty())
        return false;
    return RunProgram(kImportProgram, path);
}

bool IC_SeqArchival::ImportSeq()
{
    // The question comes before any move, so a cancel returns false with the archived copy
    // untouched.
    if (ZrDBToolImport::GetInstance().IsSeqExist()) {
        if (ZrMessageBox(QString::fromUtf8("序列已存在，是否覆盖?"), MB_OKCANCEL) != IDOK)
            return false;
        return MoveStaged(true);
    }
    return MoveStaged(false);
}

bool IC_SeqArchival::MoveStaged(bool replace)
{
    // The delete and the import are one transaction: a replacement that
    // fails leaves the archived copy whole.
    return replace ? ZrDBToolImport::GetInstance().Do("call SeqImportReplace()") : Import2Seq();
}

bool IC_SeqArchival::Import(const std::string& path)
{
    // The order matters: ImportSeq looks at what the import program has just staged, so it must
    // not run after a failed load.
    return ImportFromFile(path) && ImportSeq();
}

bool IC_SeqArchival::ClearSeqBeforeImport()
{
    return ZrDBToolImport::GetInstance().Do("call clearSeqImport()");
}

bool IC_SeqArchival::Import2Seq()
{
    return ZrDBToolImport::GetInstance().Do("call SeqImport()");
}

bool IC_SeqArchival::ClearBeforeImport(IC_Seq*)
{
    return ZrDBToolImport::GetInstance().Do("call droptaskimport()");
}
