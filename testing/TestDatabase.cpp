/*
 * Gives a test a database of its own on a running server, and a temporary application folder whose
 * ini points at it. The constructor runs Setup, which builds both and moves ORVEL_APP_DIR to the
 * folder; the destructor removes them and restores the variable. Exec, Rows and Value use the
 * fixture's own connection, while ZrDBPool_MySql is released after each change of the ini. The
 * environment belongs to the whole process, so fixtures that overlap must be destroyed in reverse
 * order.
 */
#include "testing/TestDatabase.h"

#include "ZrDBTool/db/ZrDBPool_MySql.h"
#include "testing/kit/FileText.h"
#include "testing/kit/Folders.h"

#include <mysql.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string Env(const char* name, const char* fallback)
{
    const char* v = std::getenv(name);
    return (v && *v) ? std::string(v) : std::string(fallback);
}

std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Keys of section [db] of an ini file, lower-cased.
bool ReadDbSection(const std::string& path, std::vector<std::pair<std::string, std::string>>& out)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    bool inDb = false;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[') {
            inDb = Lower(line) == "[db]";
            continue;
        }
        // The first = splits, so "name = a=b" gives name and a=b.
        size_t eq = line.find('=');
        if (inDb && eq != std::string::npos)
            out.emplace_back(Lower(Trim(line.substr(0, eq))), Trim(line.substr(eq + 1)));
    }
    return true;
}

// The first match wins; a missing key and an empty value both give an empty string.
std::string Lookup(const std::vector<std::pair<std::string, std::string>>& kv, const std::string& key)
{
    for (const auto& [k, v] : kv)
        if (k == key)
            return v;
    return "";
}

// The process id keeps parallel test programs apart, the counter the fixtures within one program,
// and the random part a later process with the same id. Process 812 starts with orvel_t812_0_ and
// six hex digits.
std::string UniqueName()
{
    static std::atomic<int> counter{0};
    std::random_device rd;
    char buf[64];
    std::snprintf(buf, sizeof buf, "orvel_t%d_%d_%06x", static_cast<int>(getpid()), counter++,
                  static_cast<unsigned>(rd()) & 0xffffffu);
    return buf;
}

} // namespace

TestDatabase::TestDatabase()
{
    // Kept before Setup replaces it. Unset and empty are told apart, so the destructor can restore
    // either.
    const char* old = std::getenv("ORVEL_APP_DIR");
    m_hadAppDir = old != nullptr;
    if (old)
        m_oldAppDir = old;
    m_ok = Setup();
    if (!m_ok && m_error.empty())
        m_error = "test database setup failed";
}

// Works after a Setup that stopped halfway, as each step checks that its part exists. The pool is
// released before the database it was pointed at is dropped.
TestDatabase::~TestDatabase()
{
    ZrDBPool_MySql::Release();
    if (m_conn) {
        if (!m_name.empty()) {
            std::string drop = "DROP DATABASE IF EXISTS `" + m_name + "`";
            mysql_real_query(m_conn, drop.data(), drop.size());
        }
        mysql_close(m_conn);
        m_conn = nullptr;
    }
    if (!m_appDir.empty()) {
        std::error_code ec;
        fs::remove_all(m_appDir, ec);
    }
    if (m_hadAppDir)
        setenv("ORVEL_APP_DIR", m_oldAppDir.c_str(), 1);
    else
        unsetenv("ORVEL_APP_DIR");
}

std::string TestDatabase::SourceDir()
{
    return testkit::SourceDir();
}

// The order matters: the server facts give the connection, the connection the database, and the
// folder must exist before LoadSql puts its working files there. A failure leaves its text in
// m_error.
bool TestDatabase::Setup()
{
    std::string serverIni = Env("ORVEL_TEST_DB_INI", testkit::TestDbIni().c_str());
    std::vector<std::pair<std::string, std::string>> facts;
    if (serverIni.empty() || !ReadDbSection(serverIni, facts)) {
        m_error = "no test database server: cannot read \"" + serverIni +
                  "\" (run the tests through ctest, which starts the fixture orvel_db)";
        return false;
    }
    m_host = Lookup(facts, "host");
    m_port = std::atoi(Lookup(facts, "port").c_str());
    m_user = Lookup(facts, "name");
    m_pwd = Lookup(facts, "pwd");
    // atoi gives 0 for a missing or non-numeric port, which is refused here. An empty password is
    // accepted.
    if (m_host.empty() || m_port <= 0 || m_user.empty()) {
        m_error = "incomplete server facts in " + serverIni;
        return false;
    }
    if (!Connect())
        return false;

    m_name = UniqueName();
    if (!Exec("CREATE DATABASE `" + m_name + "` CHARACTER SET utf8mb4")) {
        m_error = "CREATE DATABASE failed: " + m_lastError;
        // Without a name the destructor does not try to drop a database that was not created.
        m_name.clear();
        return false;
    }
    if (mysql_select_db(m_conn, m_name.c_str()) != 0) {
        m_error = std::string("cannot use the new database: ") + mysql_error(m_conn);
        return false;
    }

    std::string tmpl = (fs::temp_directory_path() / "orvel-app-XXXXXX").string();
    // mkdtemp writes the final name over the X's, so it needs a writable buffer with its own
    // terminator.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) {
        m_error = "cannot make an application folder: " + std::string(std::strerror(errno));
        return false;
    }
    m_appDir = buf.data();

    std::string src = SourceDir();
    for (const char* f : {"sql/schema.sql", "sql/procedures.sql", "sql/catalogue.sql"}) {
        std::string path = src + "/" + f;
        if (fs::exists(path) && !LoadSql(path))
            return false;
    }

    m_ini = {{"host", m_host},
             {"port", std::to_string(m_port)},
             {"dbname", m_name},
             {"name", m_user},
             {"pwd", m_pwd}};
    WriteIni();
    setenv("ORVEL_APP_DIR", m_appDir.c_str(), 1);
    ZrDBPool_MySql::Release();
    return true;
}

bool TestDatabase::Connect()
{
    m_conn = mysql_init(nullptr);
    if (!m_conn) {
        m_error = "mysql_init failed";
        return false;
    }
    unsigned int timeout = 30;
    mysql_options(m_conn, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    // CLIENT_MULTI_STATEMENTS lets Exec and Rows take several statements in one string. No
    // database is named, since Setup creates it afterwards.
    if (!mysql_real_connect(m_conn, m_host.c_str(), m_user.c_str(), m_pwd.c_str(), nullptr,
                            static_cast<unsigned>(m_port), nullptr, CLIENT_MULTI_STATEMENTS)) {
        m_error = std::string("cannot connect to the test server: ") + mysql_error(m_conn);
        mysql_close(m_conn);
        m_conn = nullptr;
        return false;
    }
    mysql_set_character_set(m_conn, "utf8mb4");
    return true;
}

// Runs the mariadb client on one file, as "scripts/db load" does.
bool TestDatabase::LoadSql(const std::string& file)
{
    // Client options in a private file, so the password is on no command line.
    std::string cnf = m_appDir + "/.client.cnf";
    {
        int fd = open(cnf.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) {
            m_error = "cannot write " + cnf;
            return false;
        }
        std::string text = "[client]\nhost=" + m_host + "\nport=" + std::to_string(m_port) +
                           "\nuser=" + m_user + "\npassword=" + m_pwd +
                           "\ndefault-character-set=utf8mb4\n";
        bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        close(fd);
        if (!written) {
            m_error = "cannot write " + cnf;
            return false;
        }
    }
    int in = open(file.c_str(), O_RDONLY);
    if (in < 0) {
        m_error = "cannot read " + file;
        return false;
    }
    std::string errFile = m_appDir + "/.load.err";
    std::string defaults = "--defaults-file=" + cnf;
    std::string database = "--database=" + m_name;
    pid_t pid = fork();
    if (pid == 0) {
        int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        if (err >= 0) {
            dup2(err, 1);
            dup2(err, 2);
        }
        // --defaults-file has to be the first option, and the client then reads no other option
        // file. The SQL comes in through standard input.
        execlp("mariadb", "mariadb", defaults.c_str(), database.c_str(), "--batch",
               static_cast<char*>(nullptr));
        // Reached only if the client could not be started. _exit skips the exit handlers inherited
        // from the parent, and 127 makes the load fail below.
        _exit(127);
    }
    close(in);
    int status = 0;
    bool ran = pid > 0 && waitpid(pid, &status, 0) == pid;
    // Removed whether the load worked or not, as it holds the password.
    fs::remove(cnf);
    if (!ran || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::ifstream errIn(errFile);
        std::stringstream ss;
        ss << errIn.rdbuf();
        m_error = "loading " + file + " failed: " + ss.str();
        return false;
    }
    fs::remove(errFile);
    return true;
}

void TestDatabase::WriteIni()
{
    std::string path = IniPath();
    std::ofstream out(path, std::ios::trunc);
    out << "[db]\n";
    for (const auto& [k, v] : m_ini)
        out << k << "=" << v << "\n";
    out.close();
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
}

// Keys are compared in lower case, and an empty value removes the key: SetIni("Port", "") drops
// the port line. The file is written first and the pool released after it, as in Setup.
void TestDatabase::SetIni(const std::string& key, const std::string& value)
{
    std::string k = Lower(key);
    bool found = false;
    for (auto it = m_ini.begin(); it != m_ini.end();) {
        if (it->first == k) {
            found = true;
            if (value.empty()) {
                it = m_ini.erase(it);
                continue;
            }
            it->second = value;
        }
        ++it;
    }
    if (!found && !value.empty())
        m_ini.emplace_back(k, value);
    WriteIni();
    ZrDBPool_MySql::Release();
}

// True only if every statement in the string worked; when a later one fails, the earlier ones have
// already run. Success does not clear m_lastError.
bool TestDatabase::Exec(const std::string& sql)
{
    if (!m_conn) {
        m_lastError = "not connected";
        return false;
    }
    if (mysql_real_query(m_conn, sql.data(), sql.size()) != 0) {
        m_lastError = mysql_error(m_conn);
        return false;
    }
    // Drain every result of a multi statement.
    bool ok = true;
    // Results left unread would make the next query on this connection fail as out of sync.
    // mysql_next_result answers 0 for another result, -1 for none and above 0 for an error.
    for (;;) {
        MYSQL_RES* res = mysql_store_result(m_conn);
        if (res)
            mysql_free_result(res);
        int next = mysql_next_result(m_conn);
        if (next > 0) {
            m_lastError = mysql_error(m_conn);
            ok = false;
            break;
        }
        if (next < 0)
            break;
    }
    return ok;
}

// Returns the rows of the first result set, with NULL as an empty string. An empty answer can mean
// no rows, a statement without a result set, or a failure, which sets m_lastError.
std::vector<std::vector<std::string>> TestDatabase::Rows(const std::string& sql)
{
    std::vector<std::vector<std::string>> rows;
    if (!m_conn) {
        m_lastError = "not connected";
        return rows;
    }
    if (mysql_real_query(m_conn, sql.data(), sql.size()) != 0) {
        m_lastError = mysql_error(m_conn);
        return rows;
    }
    MYSQL_RES* res = mysql_store_result(m_conn);
    if (!res) {
        if (mysql_field_count(m_conn) != 0)
            m_lastError = mysql_error(m_conn);
        return rows;
    }
    unsigned n = mysql_num_fields(res);
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        unsigned long* len = mysql_fetch_lengths(res);
        std::vector<std::string> r;
        for (unsigned i = 0; i < n; ++i)
            r.emplace_back(row[i] ? std::string(row[i], len[i]) : std::string());
        rows.push_back(std::move(r));
    }
    mysql_free_result(res);
    // Later result sets are thrown away, to leave the connection ready for the next query.
    while (mysql_next_result(m_conn) == 0) {
        if (MYSQL_RES* more = mysql_store_result(m_conn))
            mysql_free_result(more);
    }
    return rows;
}

// Gives an empty string for no row, NULL, an empty value and a failed query alike.
std::string TestDatabase::Value(const std::string& sql)
{
    auto rows = Rows(sql);
    if (rows.empty() || rows[0].empty())
        return "";
    return rows[0][0];
}

namespace {

// The log files to search: those under the folder, and those this process
// has open (the logger keeps a file open in the folder it began in, which
// may be an earlier test's).
struct LogFile {
    std::string open;  // path to read it by
    std::string name;  // its real path
};

std::vector<LogFile> LogFiles(const std::string& dir)
{
    std::vector<LogFile> files;
    // A log file can turn up both in the folder and among the open descriptors; device and inode
    // show that it is the same file, whatever path led to it.
    std::vector<std::pair<dev_t, ino_t>> seen;
    auto add = [&](const std::string& path, const std::string& name) {
        struct stat st {};
        // stat follows links, so a /proc/self/fd entry is judged by the file behind it; folders,
        // sockets and pipes are passed over.
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return;
        for (const auto& s : seen)
            if (s.first == st.st_dev && s.second == st.st_ino)
                return;
        seen.emplace_back(st.st_dev, st.st_ino);
        files.push_back({path, name});
    };
    std::error_code ec;
    if (fs::exists(dir, ec))
        for (const auto& entry : fs::recursive_directory_iterator(dir, ec))
            add(entry.path().string(), entry.path().string());
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
        std::error_code lec;
        std::string target = fs::read_symlink(entry.path(), lec).string();
        // Matched anywhere in the target, since the link text of a removed file ends in "
        // (deleted)". Such a file can still be read through its descriptor's entry.
        if (!lec && target.find(".log") != std::string::npos && target.find("/log/") != std::string::npos)
            add(entry.path().string(), target);
    }
    return files;
}

} // namespace

// fileName may match any part of the real path, folders included. Lines keep their order within a
// file.
std::vector<std::string> TestDatabase::LogLines(const std::string& text,
                                                const std::string& fileName) const
{
    std::vector<std::string> lines;
    for (const auto& file : LogFiles(LogDir())) {
        if (file.name.find(fileName) == std::string::npos)
            continue;
        std::stringstream in(ReadAll(file.open));
        std::string line;
        while (std::getline(in, line))
            if (line.find(text) != std::string::npos)
                lines.push_back(line);
    }
    return lines;
}

// Searches each file as one text, so a match may span lines, unlike in LogLines.
bool TestDatabase::LogContains(const std::string& text) const
{
    for (const auto& file : LogFiles(LogDir()))
        if (ReadAll(file.open).find(text) != std::string::npos)
            return true;
    return false;
}

// Port 0 makes the kernel choose a free port, which getsockname reads back. The socket is closed
// so that the caller can bind the port; nothing reserves it until then. 0 means failure.
int TestDatabase::FreePort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    int port = 0;
    socklen_t len = sizeof addr;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    close(fd);
    return port;
}
