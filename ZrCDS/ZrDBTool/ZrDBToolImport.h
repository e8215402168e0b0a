#pragma once
// The store of the archive database, into which exported sequences are
// imported: every inherited statement runs on the archive's own pool
// (section "dbimport" of "db.ini"), and it adds the archive's sequence list
// and the test for an imported sequence that is already there.
#include "ZrCDS/ZrDBTool/ZrDBTool.h"

#include <string>
#include <vector>

class IC_Seq;

class ZrDBToolImport : public ZrDBTool {
public:
    static ZrDBToolImport& GetInstance();

    // Reads section "dbimport" of "db.ini" into the archive pool and opens
    // it; each key falls back to its own default, never to section "db",
    // and no password is built in. Always true.
    bool ReadInfo();
    ZrDBPool_MySql& GetDBObj() override;
    // Whether a sequence staged by the import is already in the archive;
    // false also when the test failed (logged).
    bool IsSeqExist();
    // Every sequence of the archive with its templates, newest first.
    bool GetSeqs(std::vector<IC_Seq*>& seqs);
    // Every finished chromatogram of the archive, deleted ones too, newest
    // first.
    bool GetChroms(IC_ChromatogramMgr* mgr) override;
    // Runs one statement without values on the archive database.
    bool Do(const std::string& sql);

private:
    ZrDBToolImport();
};
