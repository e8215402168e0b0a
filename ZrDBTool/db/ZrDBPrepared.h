#pragma once
// Statements kept prepared on one connection, found by their text, so a
// statement run again is only executed. At most kMaxKept statements and
// kMaxText bytes of their texts are kept; the one unused for longest is
// closed first. Statements of a connection that was closed or opened anew
// (the client library marks them closed) are prepared again.
#include <mysql.h>

#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

class ZrDBPrepared {
public:
    static constexpr std::size_t kMaxKept = 64;
    static constexpr std::size_t kMaxText = 1u << 20;

    ZrDBPrepared() = default;
    ~ZrDBPrepared();
    ZrDBPrepared(const ZrDBPrepared&) = delete;
    ZrDBPrepared& operator=(const ZrDBPrepared&) = delete;

    // The statement prepared on mysql, kept or prepared now; null with the
    // client's reason in error and its error number in code (when given).
    MYSQL_STMT* Get(MYSQL& mysql, const std::string& sql, std::string& error, unsigned* code = nullptr);
    // Closes and forgets a statement Get handed out (after it failed).
    void Drop(MYSQL_STMT* stmt);
    // Closes every kept statement.
    void Clear();
    std::size_t Count() const { return m_used.size(); }

private:
    struct Entry {
        std::string sql;
        MYSQL_STMT* stmt;
    };
    using Used = std::list<Entry>;  // the most recently used first

    void Forget(Used::iterator it);

    Used m_used;
    std::unordered_map<std::string_view, Used::iterator> m_bySql;  // views into m_used
    std::size_t m_text = 0;
    unsigned long m_threadId = 0;
};
