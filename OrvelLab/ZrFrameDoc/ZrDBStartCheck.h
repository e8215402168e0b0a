#pragma once
// The database check a program makes before its login: one connection to
// the server of "db.ini" within its connect time-out.
#include <QString>

#include <string>

namespace ZrDBStartCheck {

// The program's exit status when the database cannot be reached.
inline constexpr int kExitNoDatabase = 2;

// True when the server of section [db] answers and takes the login;
// otherwise one message box names the server and the reason, and false.
bool Connect();

// The message of a failed check: host, port and the client's reason.
QString Message(const std::string& host, int port, const std::string& reason);

} // namespace ZrDBStartCheck
