#pragma once
// Takes a sequence out of the working database into a sequence archive
// file, and brings an archive file into the archive database.
//
// The database steps are stored procedures; the file steps are the
// programs "seq-export" and "seq-import" of the script folder, started
// without a shell and waited for, with the file's path as their one
// argument: whatever the path holds is only a path. Their exit status is
// checked, and so is every statement.
#include <string>

class IC_Seq;

class IC_SeqArchival {
public:
    static IC_SeqArchival& GetInstance();

    // Stages the sequence in the working database and writes it to path
    // (kept as chosen).
    bool Export(const std::string& path, IC_Seq* seq);
    bool ClearBeforeExport(IC_Seq* seq);
    // Loads the file into the archive's staging tables.
    bool ImportFromFile(const std::string& path);
    // Moves the loaded sequence into the archive tables; an existing copy
    // is replaced only when the user agrees, in the same transaction. Rows
    // naming a sequence or chromatogram the file does not hold refuse the
    // whole import.
    bool ImportSeq();
    // Moves the loaded sequence into the archive tables without asking;
    // replace: an archived copy of it goes in the same transaction. Any
    // thread.
    bool MoveStaged(bool replace);
    bool Import(const std::string& path);
    bool ClearSeqBeforeImport();
    bool Import2Seq();
    bool ClearBeforeImport(IC_Seq* seq);

    // Where the two programs lie; the application folder by default.
    void SetScriptDir(const std::string& dir) { m_scriptDir = dir; }
    std::string GetScriptDir() const;

private:
    IC_SeqArchival() = default;
    // Runs program with the one argument in the application folder and
    // waits; false when it cannot start (told to the user) or ends with a
    // failure (logged).
    bool RunProgram(const std::string& program, const std::string& argument);

    std::string m_scriptDir;
};
