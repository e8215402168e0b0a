#pragma once
// The archive database beside a test's own database: created with the
// schema and the stored procedures (loaded by the mariadb client), named in
// section [dbimport] of db.ini and taken up by the archive store.
#include <cstdlib>
#include <fstream>
#include <string>

#include "testing/TestDatabase.h"
#include "ZrCDS/ZrDBTool/ZrDBToolImport.h"
#include "ZrTool/ZrTool/ZrTool.h"

// Creates `archive` on the test's server; false when a step failed.
inline bool MakeArchiveDatabase(TestDatabase& db, const std::string& archive)
{
    if (!db.Exec("create database `" + archive + "` character set utf8mb4"))
        return false;
    const std::string defaults = db.AppDir() + "/client.cnf";
    {
        std::ofstream out(defaults);
        out << "[client]\nhost=" << db.Host() << "\nport=" << db.Port() << "\nuser=" << db.User()
            << "\npassword=" << db.Password() << "\n";
    }
    for (const char* file : {"sql/schema.sql", "sql/procedures.sql"}) {
        const std::string command = "mariadb --defaults-extra-file='" + defaults + "' '" + archive + "' < '" +
                                    TestDatabase::SourceDir() + "/" + file + "'";
        if (std::system(command.c_str()) != 0)
            return false;
    }
    const std::string ini = db.IniPath();
    ZrTool::SetIniString("dbimport", "host", db.Host(), ini);
    ZrTool::SetIniString("dbimport", "port", std::to_string(db.Port()), ini);
    ZrTool::SetIniString("dbimport", "dbname", archive, ini);
    ZrTool::SetIniString("dbimport", "name", db.User(), ini);
    ZrTool::SetIniString("dbimport", "pwd", db.Password(), ini);
    ZrDBToolImport::GetInstance().ReadInfo();
    return true;
}
