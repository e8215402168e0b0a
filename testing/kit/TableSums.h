#pragma once
// Checksums of a database's tables, to see which tables a step changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/TestDatabase.h"

// The checksum of every table of a database, in table-name order.
inline std::vector<std::vector<std::string>> TableSums(TestDatabase& db, const std::string& database)
{
    std::string sql = "checksum table ";
    const auto tables = db.Rows("select table_name from information_schema.tables where table_schema = '" +
                                database + "' and table_type = 'BASE TABLE' order by table_name");
    for (size_t i = 0; i < tables.size(); ++i)
        sql += (i ? ", `" : "`") + database + "`.`" + tables[i][0] + "`";
    auto rows = db.Rows(sql);
    EXPECT_GT(rows.size(), 10u);
    return rows;
}

// The tables whose checksum differs.
inline std::vector<std::string> ChangedTables(const std::vector<std::vector<std::string>>& before,
                                              const std::vector<std::vector<std::string>>& after)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < before.size() && i < after.size(); ++i)
        if (before[i] != after[i])
            out.push_back(before[i][0]);
    if (before.size() != after.size())
        out.push_back("(a table came or went)");
    return out;
}
