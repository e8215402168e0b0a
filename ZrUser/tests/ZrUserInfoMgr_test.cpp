// Login, the first administrator, password changes and the user list,
// against the real database.
#include "ZrUser/DBTool/ZrPassword.h"
#include "ZrUser/ZrUser/ZrLogin.h"
#include "ZrUser/ZrUser/ZrUserDAL.h"
#include "ZrUser/ZrUser/ZrUserInfoMgr.h"
#include "ZrUser/ZrUser/ZrUserRight.h"
#include "ZrUser/tests/support/UserDbTest.h"
#include "testing/kit/LocalTime.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

// Asks for the instance at each use, so the tests keep no manager pointer across
// ZrUserTestAccess::Reset().
ZrUserInfoMgr* Mgr()
{
    return ZrUserInfoMgr::GetInstance();
}

// Tests here use Reset() to drop what is held in memory while the tables stay, which acts like a
// restart of the program. Users come from StoreUser() or from plain SQL when a row needs special
// values.
class ZrUserInfoMgrTest : public UserDbTest {
protected:
    // Moves the last failed check of the login name back by ms, as if that
    // time had passed.
    void PassLoginTime(const std::string& name, int ms)
    {
        // Moves the stored time instead of sleeping, which works because the wait is reckoned from
        // LastFail. Milliseconds times 1000 gives microseconds, computed as long long so that
        // large values do not overflow an int. The name has to be the trimmed one and free of
        // quotes, since it goes into the SQL as it is.
        ASSERT_TRUE(db.Exec("update tb_loginfail set LastFail = LastFail - interval " + std::to_string(ms * 1000LL) +
                            " microsecond where UserName = '" + name + "'"));
    }
};

}  // namespace

TEST_F(ZrUserInfoMgrTest, LoginMatchesTrimmedNameAndPassword)
{
    ASSERT_GT(StoreUser("alice", "s3cret", ROLE_OPERATOR), 0);
    // Blanks, tabs and line ends around name and password are dropped, but not inside, so "al ice"
    // is another name. Both are compared with case. The successes stand first because five
    // failures in a row would make alice wait.
    struct { const char* name; const char* pwd; bool ok; } cases[] = {
        {"alice", "s3cret", true},
        {"  alice  ", "  s3cret ", true},
        {"\talice\r\n", "s3cret\t", true},
        {"alice", "S3cret", false},
        {"alice", "s3cret1", false},
        {"alice", "", false},
        {"alic", "s3cret", false},
        {"ALICE", "s3cret", false},
        {"al ice", "s3cret", false},
    };
    for (const auto& c : cases) {
        // Logs out the user of the previous case; otherwise IsLoggedIn() would still be true after
        // a failure.
        ZrUserTestAccess::Reset();
        EXPECT_EQ(Mgr()->LogIn(c.name, c.pwd), c.ok) << "[" << c.name << "] [" << c.pwd << "]";
        EXPECT_EQ(Mgr()->IsLoggedIn(), c.ok);
        EXPECT_EQ(Mgr()->GetCurrentUser()->m_userName, c.ok ? "alice" : "");
    }
}

TEST_F(ZrUserInfoMgrTest, SuccessfulLoginFillsTheCurrentUserAndRecordsIt)
{
    std::string hash;
    ASSERT_TRUE(ZrPassword::Hash("bob-pw", hash));
    // Inserted by SQL so that guid, telephone and mail have known values to compare with after the
    // login.
    ASSERT_TRUE(db.Exec("insert into tb_user(UserGuid, UserName, pwd, Name, Tel, Mail, RoleType, isDel) "
                        "values('0A1B2C3D-0000-4000-8000-000000000001', 'bob', '" + hash + "', 'Bob Smith', "
                        "'555-1', 'bob@lab', 4, 0)"));
    ZrUserInfo* current = Mgr()->GetCurrentUser();
    // A blank user already has a guid of its own, so a guid that is merely not empty would prove
    // nothing; it has to be replaced by the stored one.
    std::string blankGuid = current->m_guid;
    // The login time is taken from the clock, so it can only be checked as lying between two
    // readings around the call.
    std::time_t before = std::time(nullptr);
    ASSERT_TRUE(Mgr()->LogIn("bob", "bob-pw"));
    std::time_t after = std::time(nullptr);

    EXPECT_EQ(Mgr()->GetCurrentUser(), current);  // filled in place
    EXPECT_NE(current->m_guid, blankGuid);
    EXPECT_EQ(current->m_guid, "0A1B2C3D-0000-4000-8000-000000000001");
    EXPECT_EQ(current->m_id, std::stoi(db.Value("select ID from tb_user where UserName = 'bob'")));
    EXPECT_EQ(current->m_userName, "bob");
    EXPECT_EQ(current->m_name, "Bob Smith");
    EXPECT_EQ(current->m_tel, "555-1");
    EXPECT_EQ(current->m_mail, "bob@lab");
    EXPECT_EQ(current->m_roleType, ROLE_QA);
    // After the login neither the typed password nor the stored hash stays in the current user.
    EXPECT_TRUE(current->m_pwd.empty());
    EXPECT_GE(current->m_lastLoginTime, before);
    EXPECT_LE(current->m_lastLoginTime, after);
    // The table holds the same second as the object, written as local time.
    EXPECT_EQ(db.Value("select LastLoginTime from tb_user where UserName = 'bob'"),
              LocalTimeText(static_cast<std::time_t>(current->m_lastLoginTime)));

    auto ops = Ops();
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0][OP_CONTENT], "登录");
    EXPECT_EQ(ops[0][OP_MODULE], "14");
    EXPECT_EQ(ops[0][OP_MODULE_NAME], "用户管理");
    // For a login the user is both the one who acts and the object acted on, so both guids are
    // his. The names in the record are the real name, not the login name "bob".
    EXPECT_EQ(ops[0][OP_USER_GUID], current->m_guid);
    EXPECT_EQ(ops[0][OP_CLASS_GUID], current->m_guid);
    EXPECT_EQ(ops[0][OP_USER_NAME], "Bob Smith");
    EXPECT_EQ(ops[0][OP_CLASS_NAME], "Bob Smith");
}

TEST_F(ZrUserInfoMgrTest, FailedLoginsChangeNothingAndAreRecorded)
{
    ASSERT_GT(StoreUser("carol", "right-pw", ROLE_ADMIN), 0);
    ASSERT_GT(StoreUser("dave", "dave-pw", ROLE_ADMIN), 0);
    ASSERT_TRUE(db.Exec("update tb_user set isDel = 1 where UserName = 'dave'"));
    std::string blankGuid = Mgr()->GetCurrentUser()->m_guid;

    // A wrong password, an unknown name and a deleted user whose password is right. The three get
    // the same answer and the same kind of record.
    struct { const char* name; const char* pwd; } cases[] = {
        {"carol", "wrong-pw"}, {"nobody", "right-pw"}, {"dave", "dave-pw"}};
    for (const auto& c : cases)
        EXPECT_FALSE(Mgr()->LogIn(c.name, c.pwd)) << c.name;

    EXPECT_FALSE(Mgr()->IsLoggedIn());
    EXPECT_EQ(Mgr()->GetCurrentUser()->m_guid, blankGuid);
    EXPECT_EQ(Mgr()->GetCurrentUser()->m_roleType, ROLE_NULL);
    // Without a login there is no role, so even viewing is refused.
    EXPECT_FALSE(ZrUserRight::IsCanOperate(4, RIGHT_VIEW));

    auto ops = Ops();
    ASSERT_EQ(ops.size(), 3u);
    for (std::size_t i = 0; i < ops.size(); ++i) {
        EXPECT_EQ(ops[i][OP_CONTENT], "登录失败");
        EXPECT_EQ(ops[i][OP_MODULE], "14");
        // A failed login has no known user, so the record keeps the name that was entered and, as
        // the acting user, the guid of the blank current user.
        EXPECT_EQ(ops[i][OP_CLASS_NAME], cases[i].name);
        EXPECT_EQ(ops[i][OP_USER_GUID], blankGuid);
    }
}

TEST_F(ZrUserInfoMgrTest, QuotesInNameOrPasswordAreJustText)
{
    ASSERT_GT(StoreUser("o'brien", "it's \"q\" \\ ;--", ROLE_OPERATOR), 0);
    ASSERT_GT(StoreUser("eve", "eve-pw", ROLE_ADMIN), 0);
    EXPECT_TRUE(Mgr()->LogIn("o'brien", "it's \"q\" \\ ;--"));

    // These differ from the stored names or passwords only as text, so they fail like any wrong
    // entry. The last one has the right password, but the backslash makes it a different name.
    struct { const char* name; const char* pwd; } attacks[] = {
        {"x' or '1'='1", "anything"},
        {"eve' -- ", "x"},
        {"eve", "' or ''='"},
        {"eve'; delete from tb_user; -- ", "x"},
        {"o\\'brien", "it's \"q\" \\ ;--"},
    };
    for (const auto& a : attacks) {
        ZrUserTestAccess::Reset();
        EXPECT_FALSE(Mgr()->LogIn(a.name, a.pwd)) << a.name;
    }
    // Both users are still there: nothing in the entered texts ran as a statement.
    EXPECT_EQ(db.Value("select count(*) from tb_user"), "2");
}

TEST_F(ZrUserInfoMgrTest, PasswordsAreStoredSaltedAndNeverLogged)
{
    const std::string pwd = "Pw-Unique-7781";
    ASSERT_GT(StoreUser("frank", pwd, ROLE_ADMIN), 0);
    ASSERT_GT(StoreUser("grace", pwd, ROLE_QC), 0);
    auto rows = db.Rows("select pwd from tb_user order by ID");
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& row : rows) {
        // "$y$" and "$6$" are the crypt prefixes of yescrypt and SHA-512; either is accepted here.
        EXPECT_TRUE(row[0].rfind("$y$", 0) == 0 || row[0].rfind("$6$", 0) == 0) << row[0];
        EXPECT_EQ(row[0].find(pwd), std::string::npos);
    }
    EXPECT_NE(rows[0][0], rows[1][0]);  // a salt of its own

    // A failed login, a successful one and a password change first, so the log has lines from each
    // of these paths before it is searched.
    EXPECT_FALSE(Mgr()->LogIn("frank", pwd + "x"));
    ASSERT_TRUE(Mgr()->LogIn("frank", pwd));
    EXPECT_TRUE(Mgr()->ModifyPwd(pwd, pwd + "-new"));
    // Failed statements are logged too, without the values.
    ASSERT_TRUE(db.Exec("alter table tb_user change pwd pwd2 varchar(255)"));
    ZrUserInfo* current = Mgr()->GetCurrentUser();
    // ModifyUser writes a password only when one is entered, so this makes the failing statement
    // carry one.
    current->m_pwd = pwd;
    EXPECT_FALSE(Mgr()->ModifyUser(current));
    EXPECT_FALSE(Mgr()->CheckPwd(pwd + "-new"));
    EXPECT_EQ(StoreUser("heidi", pwd, ROLE_QC), -1);
    // Makes sure the failure was logged at all; otherwise the search for the password would pass
    // on an empty log.
    EXPECT_FALSE(db.LogLines("更新用户失败").empty());
    EXPECT_FALSE(db.LogContains(pwd));
    // Looks for the last 20 characters of each hash, so a hash logged without its beginning is
    // found as well.
    for (const auto& row : rows)
        EXPECT_FALSE(db.LogContains(row[0].substr(row[0].size() - 20)));
}

TEST_F(ZrUserInfoMgrTest, StoredPasswordsThatAreNoHashMatchNothing)
{
    // Rows written by other tools: the schema's empty default, clear text,
    // and texts that only look like a hash.
    const char* stored[] = {"", "plain-1", "$", "$y$", "$6$broken", "*", "$1$ab$"};
    int n = 0;
    for (const char* value : stored) {
        const std::string name = "henry" + std::to_string(++n);
        // The guid ends in the running number, which keeps the guids of the seven rows apart.
        ASSERT_TRUE(db.Exec("insert into tb_user(UserGuid, UserName, pwd, Name, RoleType) values("
                            "'11111111-2222-4333-8444-55555555555" + std::to_string(n % 10) + "', '" + name +
                            "', '" + value + "', 'Henry', 3)"));
        // Tries no password, the stored text itself and the same text with a blank in front. That
        // makes three failures for each name, below the five that would start a wait and hide the
        // real reason for the refusal.
        for (const std::string& given : {std::string(), std::string(value), std::string(" ") + value}) {
            ZrUserTestAccess::Reset();
            EXPECT_FALSE(Mgr()->LogIn(name, given)) << "[" << value << "] given [" << given << "]";
        }
        // A failed login leaves the stored text as it was; it is not turned into a hash on the
        // way.
        EXPECT_EQ(db.Value("select pwd from tb_user where UserName = '" + name + "'"), value);
    }
    // The stored hash itself is no password either.
    ASSERT_GT(StoreUser("ida", "ida-pw", ROLE_QC), 0);
    const std::string hash = db.Value("select pwd from tb_user where UserName = 'ida'");
    EXPECT_FALSE(Mgr()->LogIn("ida", hash));
    ASSERT_TRUE(Mgr()->LogIn("ida", "ida-pw"));
    // The old-password check of a password change reads the same way.
    ASSERT_TRUE(db.Exec("update tb_user set pwd = '' where UserName = 'ida'"));
    EXPECT_FALSE(Mgr()->CheckPwd(""));
    EXPECT_FALSE(Mgr()->ModifyPwd("", "chosen"));
}

TEST_F(ZrUserInfoMgrTest, PasswordChangeChecksTheOldPassword)
{
    EXPECT_FALSE(Mgr()->ModifyPwd("a", "b"));  // nobody logged in
    ASSERT_GT(StoreUser("ivan", "old-pw", ROLE_OPERATOR), 0);
    ASSERT_TRUE(Mgr()->LogIn("ivan", "old-pw"));

    // Checking a password changes nothing and trims the entry the way the login does.
    EXPECT_TRUE(Mgr()->CheckPwd("old-pw"));
    EXPECT_TRUE(Mgr()->CheckPwd(" old-pw "));
    EXPECT_FALSE(Mgr()->CheckPwd("old-pw2"));
    EXPECT_FALSE(Mgr()->ModifyPwd("wrong", "new-pw"));
    EXPECT_TRUE(Mgr()->ModifyPwd("old-pw", "new-pw"));
    EXPECT_FALSE(Mgr()->CheckPwd("old-pw"));
    EXPECT_TRUE(Mgr()->CheckPwd("new-pw"));

    // The dialog form: the new password put into the current user.
    Mgr()->GetCurrentUser()->m_pwd = "third-pw";
    // The form without arguments takes the new password from m_pwd and empties that field on
    // success. The second call therefore finds no password and refuses, leaving the stored one as
    // it is.
    EXPECT_TRUE(Mgr()->ModifyPwd());
    EXPECT_TRUE(Mgr()->GetCurrentUser()->m_pwd.empty());
    EXPECT_FALSE(Mgr()->ModifyPwd());  // no new password

    ZrUserTestAccess::Reset();
    // Both earlier passwords are refused after the changes; two failures do not yet make the name
    // wait.
    EXPECT_FALSE(Mgr()->LogIn("ivan", "old-pw"));
    EXPECT_FALSE(Mgr()->LogIn("ivan", "new-pw"));
    EXPECT_TRUE(Mgr()->LogIn("ivan", "third-pw"));
}

TEST_F(ZrUserInfoMgrTest, PasswordsWithSurroundingBlanksCanBeEnteredAgain)
{
    // Login drops the blanks around what is typed, whatever way the
    // password was stored.
    ASSERT_GT(StoreUser("kate", " padded pw\t", ROLE_ADMIN), 0);
    // Both spellings fit the same stored hash, so the blanks were dropped before hashing as well
    // as at login.
    EXPECT_TRUE(Mgr()->LogIn("kate", " padded pw\t"));
    ZrUserTestAccess::Reset();
    ASSERT_TRUE(Mgr()->LogIn("kate", "padded pw"));

    // Each way of setting a password is tried with blanks around it: ModifyPwd with arguments,
    // ModifyPwd from the current user, and ModifyUser on a listed user.
    ASSERT_TRUE(Mgr()->ModifyPwd("padded pw", "  next pw  "));
    ZrUserTestAccess::Reset();
    ASSERT_TRUE(Mgr()->LogIn("kate", "  next pw  "));
    Mgr()->GetCurrentUser()->m_pwd = " third ";
    ASSERT_TRUE(Mgr()->ModifyPwd());
    EXPECT_TRUE(Mgr()->CheckPwd("third"));

    std::vector<ZrUserInfo*> users;
    Mgr()->GetUsers(users);
    ASSERT_EQ(users.size(), 1u);
    users[0]->m_pwd = "\tfourth ";
    // Kate is stored as an administrator because ModifyUser is refused to anyone else.
    ASSERT_TRUE(Mgr()->ModifyUser(users[0]));
    ZrUserTestAccess::Reset();
    EXPECT_TRUE(Mgr()->LogIn("kate", "fourth"));
}

TEST_F(ZrUserInfoMgrTest, FirstAdministratorNeedsTheSettingAndANewPassword)
{
    bool first = false;
    // The return value says whether the question could be answered; the answer itself is in the
    // argument.
    ASSERT_TRUE(Mgr()->IsFirstLogIn(first));
    EXPECT_TRUE(first);

    EXPECT_FALSE(Mgr()->SetAdminUser());  // no setting
    EXPECT_EQ(db.Value("select count(*) from tb_user"), "0");
    EXPECT_FALSE(db.LogLines("AdminInitPwd").empty());
    // An empty setting counts like a missing one: no administrator with an empty password is
    // created.
    WriteSetInfo("[User]\nAdminInitPwd=\n");
    EXPECT_FALSE(Mgr()->SetAdminUser());
    EXPECT_EQ(db.Value("select count(*) from tb_user"), "0");

    WriteSetInfo("[User]\nAdminInitPwd=Init-Pass-1\n");
    ASSERT_TRUE(Mgr()->SetAdminUser());
    auto rows = db.Rows("select UserName, Name, RoleType, PwdChange, isDel, pwd from tb_user");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "admin");
    EXPECT_EQ(rows[0][1], "admin");
    EXPECT_EQ(rows[0][2], "1");
    // PwdChange is 1 from the start, which makes IsMustChangePwd() true after the first login.
    EXPECT_EQ(rows[0][3], "1");
    EXPECT_EQ(rows[0][4], "0");
    EXPECT_EQ(rows[0][5].find("Init-Pass-1"), std::string::npos);
    EXPECT_FALSE(Mgr()->IsLoggedIn());  // neither current nor cached
    ASSERT_TRUE(Mgr()->IsFirstLogIn(first));
    EXPECT_FALSE(first);

    EXPECT_FALSE(Mgr()->LogIn("admin", ""));
    ASSERT_TRUE(Mgr()->LogIn("admin", "Init-Pass-1"));
    EXPECT_TRUE(Mgr()->IsMustChangePwd());
    EXPECT_TRUE(Mgr()->GetCurrentUser()->IsAdmin());
    ASSERT_TRUE(Mgr()->ModifyPwd("Init-Pass-1", "Chosen-Pass"));
    // Changing the password clears the mark both in memory and in the table.
    EXPECT_FALSE(Mgr()->IsMustChangePwd());
    EXPECT_EQ(db.Value("select PwdChange from tb_user"), "0");
}

TEST_F(ZrUserInfoMgrTest, ALongInitialPasswordIsTakenWhole)
{
    // 90 + 4 + 26 = 120 bytes. The middle holds characters that settings files often use as
    // separators or comment signs.
    const std::string pwd = std::string(90, 'a') + "=;#x" + std::string(26, 'z');  // 120 bytes
    WriteSetInfo("[User]\nAdminInitPwd=" + pwd + "\n");
    ASSERT_TRUE(Mgr()->SetAdminUser());
    // A password cut to 99 bytes when read would let this shorter one in, so its refusal shows
    // that the whole value was stored.
    EXPECT_FALSE(Mgr()->LogIn("admin", pwd.substr(0, 99)));
    EXPECT_TRUE(Mgr()->LogIn("admin", pwd));
}

TEST_F(ZrUserInfoMgrTest, UserListLeavesOutDeletedUsersAndIsLoadedOnce)
{
    int a = StoreUser("u1", "p1", ROLE_QC, "User One");
    int b = StoreUser("u2", "p2", ROLE_QA, "User Two");
    int c = StoreUser("u3", "p3", ROLE_VISITOR, "User Three");
    // The ids rise in the order of creation, which the checks on the order of the list rely on.
    ASSERT_TRUE(a > 0 && b > a && c > b);
    ASSERT_TRUE(db.Exec("update tb_user set isDel = 1 where ID = " + std::to_string(b)));
    // A missing login time has to load too; it reads as the start of 2020.
    ASSERT_TRUE(db.Exec("update tb_user set LastLoginTime = NULL where ID = " + std::to_string(c)));

    // IsExist looks at the loaded list and not at the table, so a stored name is unknown until
    // GetUsers has run.
    EXPECT_FALSE(Mgr()->IsExist("u1", nullptr));  // cache still empty
    std::vector<ZrUserInfo*> users;
    Mgr()->GetUsers(users);
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[0]->m_id, a);
    EXPECT_EQ(users[0]->m_userName, "u1");
    EXPECT_EQ(users[0]->m_name, "User One");
    EXPECT_EQ(users[0]->m_roleType, ROLE_QC);
    EXPECT_EQ(users[1]->m_id, c);
    for (ZrUserInfo* u : users)
        EXPECT_TRUE(u->m_pwd.empty());
    std::tm y2020{};
    // tm_year counts from 1900, so 120 is 2020; tm_mon stays 0 for January. A tm_isdst of -1 lets
    // mktime find out about daylight saving.
    y2020.tm_year = 120;
    y2020.tm_mday = 1;
    y2020.tm_isdst = -1;
    EXPECT_EQ(users[1]->m_lastLoginTime, static_cast<__int64>(std::mktime(&y2020)));

    // A second call serves the cache.
    ASSERT_GT(StoreUser("u4", "p4", ROLE_QC), 0);
    std::vector<ZrUserInfo*> again;
    Mgr()->GetUsers(again);
    // Compares pointers: the second call hands out the same objects, and u4, stored in between, is
    // not among them.
    EXPECT_EQ(again, users);

    // The second argument is the user to leave out, so a user keeping his own name is no clash: u1
    // against itself is false, against u3's entry true. Case matters, and the deleted u2 does not
    // hold its name here.
    EXPECT_FALSE(Mgr()->IsExist("u1", users[0]));
    EXPECT_TRUE(Mgr()->IsExist("u1", users[1]));
    EXPECT_TRUE(Mgr()->IsExist("u1", nullptr));
    EXPECT_FALSE(Mgr()->IsExist("U1", nullptr));
    EXPECT_FALSE(Mgr()->IsExist("u2", nullptr));
}

TEST_F(ZrUserInfoMgrTest, UsersAddedBeforeTheFirstListDoNotHideTheStoredOnes)
{
    int a = StoreUser("lena", "p1", ROLE_QC);
    ASSERT_GT(a, 0);
    // AddUser is open to administrators only, and the test user is one without needing a row.
    Mgr()->CreateTestUser();
    // Made with new because the manager's list owns the user once it is added, and a reset frees
    // it.
    auto* added = new ZrUserInfo();
    added->m_userName = "mike";
    added->m_pwd = "p2";
    ASSERT_TRUE(Mgr()->AddUser(added));
    // A name taken by a stored user is known once the list was read.
    std::vector<ZrUserInfo*> users;
    // The list already holds mike. The first read has to bring in lena as well and must not create
    // a second object for mike's row.
    Mgr()->GetUsers(users);
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[0]->m_id, a);
    EXPECT_EQ(users[0]->m_userName, "lena");
    EXPECT_EQ(users[1], added);  // the same object, listed once
    EXPECT_TRUE(Mgr()->IsExist("lena", nullptr));

    // A list that could not be read is read at the next call.
    ZrUserTestAccess::Reset();
    ASSERT_TRUE(db.Exec("rename table tb_user to tb_user_away"));
    // The vector still holds pointers from before the reset. GetUsers has to empty it even when
    // the read fails, or the caller would be left with freed users.
    Mgr()->GetUsers(users);
    EXPECT_TRUE(users.empty());
    ASSERT_TRUE(db.Exec("rename table tb_user_away to tb_user"));
    // The failed read must not count as loaded, or the list would stay empty from then on.
    Mgr()->GetUsers(users);
    EXPECT_EQ(users.size(), 2u);
}

TEST_F(ZrUserInfoMgrTest, AddAndModifyUsersAnswerTheRealResult)
{
    Mgr()->CreateTestUser();
    auto* user = new ZrUserInfo();
    user->m_userName = "judy";
    user->m_name = "Judy";
    user->m_pwd = "judy-pw";
    user->m_roleType = ROLE_QC;
    ASSERT_TRUE(Mgr()->AddUser(user));
    // A new user starts with id -1; storing it fills in the id of its row. The password is emptied
    // once it is stored.
    EXPECT_GT(user->m_id, 0);
    EXPECT_TRUE(user->m_pwd.empty());
    EXPECT_TRUE(Mgr()->IsExist("judy", nullptr));

    // Without a password entered the stored one stays.
    user->m_name = "Judy K";
    user->m_roleType = ROLE_QA;
    // m_pwd is empty after AddUser, and an empty password means unchanged, so this call writes
    // just the name and the role.
    ASSERT_TRUE(Mgr()->ModifyUser(user));
    EXPECT_EQ(db.Value("select concat(Name, '/', RoleType) from tb_user"), "Judy K/4");
    EXPECT_TRUE(Mgr()->LogIn("judy", "judy-pw"));

    // The login above made judy, a QA user, the current user. Changing users needs an
    // administrator again.
    Mgr()->CreateTestUser();
    user->m_pwd = "judy-pw2";
    ASSERT_TRUE(Mgr()->ModifyUser(user));
    // The manager's list owns the user: the reset frees it.
    ZrUserInfo judy;
    // CopyAllFrom and not assignment, because assignment leaves the id out, and the later
    // ModifyUser needs it.
    judy.CopyAllFrom(*user);
    ZrUserTestAccess::Reset();
    EXPECT_FALSE(Mgr()->LogIn("judy", "judy-pw"));
    EXPECT_TRUE(Mgr()->LogIn("judy", "judy-pw2"));

    ASSERT_TRUE(db.Exec("drop table tb_user"));
    // With an administrator in place, the failures below come from the missing table and not from
    // missing rights.
    Mgr()->CreateTestUser();
    EXPECT_FALSE(Mgr()->ModifyUser(&judy));
    auto* lost = new ZrUserInfo();
    lost->m_userName = "kim";
    EXPECT_FALSE(Mgr()->AddUser(lost));
    // A user the store did not take must not stay in the list either.
    EXPECT_FALSE(Mgr()->IsExist("kim", nullptr));
    bool first = false;
    // With no table to ask, the call reports failure instead of answering that this is the first
    // login.
    EXPECT_FALSE(Mgr()->IsFirstLogIn(first));
    EXPECT_FALSE(Mgr()->LogIn("judy", "judy-pw2"));
}

TEST_F(ZrUserInfoMgrTest, FiveFailedLoginsInARowMakeThatNameWaitThirtySecondsAlsoAfterARestart)
{
    ASSERT_GT(StoreUser("erin", "erin-pw", ROLE_QC), 0);
    ASSERT_GT(StoreUser("fred", "fred-pw", ROLE_QC), 0);
    auto wait = [](const char* name) { return Mgr()->GetLoginWaitSeconds(name); };

    // A success in between starts the count anew.
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(Mgr()->LogIn("erin", "wrong"));
    EXPECT_EQ(wait("erin"), 0);
    EXPECT_TRUE(Mgr()->LogIn("erin", "erin-pw"));
    // A success removes the name's row instead of setting a count to zero.
    EXPECT_EQ(db.Value("select count(*) from tb_loginfail"), "0");
    ZrUserTestAccess::Reset();
    // " erin " and "erin" share one count, since names are trimmed before they are counted.
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(Mgr()->LogIn(" erin ", "wrong"));
    ZrUserTestAccess::Reset();  // a restart forgets no failure
    EXPECT_EQ(wait("erin"), 0);
    EXPECT_FALSE(Mgr()->LogIn("erin", "wrong"));  // the fifth
    EXPECT_EQ(wait("erin"), 30);
    EXPECT_EQ(wait(" erin "), 30);
    EXPECT_EQ(wait("fred"), 0);  // only that name waits
    ZrUserTestAccess::Reset();
    EXPECT_EQ(wait("erin"), 30);

    // While waiting even the right password is refused, unchecked.
    PassLoginTime("erin", 29001);
    EXPECT_EQ(wait("erin"), 1);
    EXPECT_FALSE(Mgr()->LogIn("erin", "erin-pw"));
    EXPECT_FALSE(Mgr()->IsLoggedIn());
    EXPECT_TRUE(Mgr()->LogIn("fred", "fred-pw"));

    // Once waited, one more try; another failure waits again.
    PassLoginTime("erin", 999);
    EXPECT_EQ(wait("erin"), 0);
    EXPECT_FALSE(Mgr()->LogIn("erin", "wrong"));
    // The count is kept after the wait, so one more failure is enough for another 30 seconds; only
    // a success starts it anew.
    EXPECT_EQ(wait("erin"), 30);
    PassLoginTime("erin", 30000);
    EXPECT_TRUE(Mgr()->LogIn("erin", "erin-pw"));
    EXPECT_EQ(wait("erin"), 0);

    // Each checked failure is recorded; refused attempts are only logged.
    EXPECT_EQ(db.Value("select count(*) from tb_useroperate where Content = '登录失败' and ClassName = 'erin'"),
              "10");
    EXPECT_FALSE(db.LogLines("连续登录失败").empty());
}

// A failure count the store cannot give counts as locked for that attempt,
// for a locked name and for any other, at login and at the password check.
TEST_F(ZrUserInfoMgrTest, ALoginFailureCountThatCannotBeReadRefusesTheAttempt)
{
    ASSERT_GT(StoreUser("hank", "hank-pw", ROLE_QC), 0);
    ASSERT_GT(StoreUser("ivy", "ivy-pw", ROLE_QC), 0);
    ASSERT_TRUE(Mgr()->LogIn("ivy", "ivy-pw"));
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(Mgr()->LogIn("hank", "wrong"));
    EXPECT_EQ(Mgr()->GetLoginWaitSeconds("hank"), 30);
    ZrUserTestAccess::Reset();
    ASSERT_TRUE(Mgr()->LogIn("ivy", "ivy-pw"));

    ASSERT_TRUE(db.Exec("rename table tb_loginfail to t_hidden"));
    for (const char* name : {"hank", "ivy"}) {
        // A value of its own, so a caller can tell an unreadable count from a real wait or from
        // none.
        EXPECT_EQ(Mgr()->GetLoginWaitSeconds(name), ZrUserInfoMgr::kLoginCheckFailed) << name;
        ZrUserTestAccess::Reset();
        // Both passwords are the right ones, so the refusal comes from the unreadable count alone.
        EXPECT_FALSE(Mgr()->LogIn(name, std::string(name) + "-pw")) << name;
        EXPECT_FALSE(Mgr()->IsLoggedIn()) << name;
    }
    EXPECT_FALSE(db.LogLines("的登录失败次数无法查询").empty());
    ASSERT_TRUE(db.Exec("rename table t_hidden to tb_loginfail"));

    // The stored count was kept: hank still waits, ivy comes in; with the
    // count unreadable again her old password is not checked. The renames
    // take real time, so hank's wait may have run down by a second or so.
    const int stillWaits = Mgr()->GetLoginWaitSeconds("hank");
    EXPECT_GT(stillWaits, 20);
    EXPECT_LE(stillWaits, 30);
    // CheckPwd works on the current user, so ivy has to be logged in before the table is hidden
    // again.
    ASSERT_TRUE(Mgr()->LogIn("ivy", "ivy-pw"));
    ASSERT_TRUE(db.Exec("rename table tb_loginfail to t_hidden"));
    bool match = true;
    // The result false says that no check was possible, while a wrong password gives true with
    // match false. match starts as true to show that it is set in this case as well.
    EXPECT_FALSE(Mgr()->CheckPwd("ivy-pw", match));
    EXPECT_FALSE(match);
    ASSERT_TRUE(db.Exec("rename table t_hidden to tb_loginfail"));
}

TEST_F(ZrUserInfoMgrTest, WrongOldPasswordsCountWithFailedLogins)
{
    ASSERT_GT(StoreUser("gwen", "gwen-pw", ROLE_QC), 0);
    ASSERT_TRUE(Mgr()->LogIn("gwen", "gwen-pw"));
    // Four failures, one short of a wait, so the right password that follows is still checked.
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(Mgr()->CheckPwd("wrong"));
    EXPECT_TRUE(Mgr()->CheckPwd("gwen-pw"));  // starts the count anew
    // Three refused changes and one failed login make four in the one count for gwen. The next
    // CheckPwd is the fifth, whichever call the failure comes from. The failed login leaves gwen
    // logged in, or that check would have no user to work on.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(Mgr()->ModifyPwd("wrong", "new-pw"));
    EXPECT_FALSE(Mgr()->LogIn("gwen", "wrong"));
    EXPECT_EQ(Mgr()->GetLoginWaitSeconds("gwen"), 0);
    bool match = true;
    EXPECT_TRUE(Mgr()->CheckPwd("wrong", match));  // the fifth
    EXPECT_FALSE(match);
    EXPECT_EQ(Mgr()->GetLoginWaitSeconds("gwen"), 30);

    // While the name waits the old password is not checked at all.
    const std::string stored = db.Value("select pwd from tb_user");
    // During the wait the call still succeeds with match false, so the caller sees the same as for
    // a wrong password.
    EXPECT_TRUE(Mgr()->CheckPwd("gwen-pw", match));
    EXPECT_FALSE(match);
    EXPECT_FALSE(Mgr()->ModifyPwd("gwen-pw", "new-pw"));
    // The refused change left the stored hash untouched.
    EXPECT_EQ(db.Value("select pwd from tb_user"), stored);
    EXPECT_FALSE(Mgr()->LogIn("gwen", "gwen-pw"));

    PassLoginTime("gwen", 30000);
    // A change with the right old password counts as a success and removes the row, as a login
    // does.
    EXPECT_TRUE(Mgr()->ModifyPwd("gwen-pw", "new-pw"));
    EXPECT_EQ(db.Value("select count(*) from tb_loginfail"), "0");
}

TEST_F(ZrUserInfoMgrTest, LoginNamesAreStoredTrimmedAndUnique)
{
    Mgr()->CreateTestUser();
    auto* first = new ZrUserInfo();
    first->m_userName = "  gina\t";
    first->m_pwd = "p1";
    ASSERT_TRUE(Mgr()->AddUser(first));
    // The name is trimmed in the caller's object too, so the list and the table hold the same
    // text.
    EXPECT_EQ(first->m_userName, "gina");
    EXPECT_TRUE(Mgr()->IsExist(" gina ", nullptr));
    EXPECT_FALSE(Mgr()->IsExist(" gina ", first));

    // The store refuses a second "gina", also past the cache.
    auto* second = new ZrUserInfo();
    // Equal to the stored name after trimming. The add has to fail because the store refuses it,
    // not because someone asked IsExist first.
    second->m_userName = "gina ";
    second->m_pwd = "p2";
    EXPECT_FALSE(Mgr()->AddUser(second));
    auto* other = new ZrUserInfo();
    other->m_userName = "hank";
    other->m_pwd = "p3";
    ASSERT_TRUE(Mgr()->AddUser(other));
    // Renaming is held to the same rule: " gina" becomes "gina", which another row already has.
    other->m_userName = " gina";
    EXPECT_FALSE(Mgr()->ModifyUser(other));
    // The refused rename left hank's row as it was.
    EXPECT_EQ(db.Value("select group_concat(UserName order by ID) from tb_user"), "gina,hank");
    EXPECT_TRUE(Mgr()->LogIn("gina", "p1"));
}

TEST_F(ZrUserInfoMgrTest, OnlyAdministratorsAddOrChangeUsers)
{
    const int lara = StoreUser("lara", "lara-pw", ROLE_QC, "Lara");
    ASSERT_GT(lara, 0);
    ASSERT_GT(StoreUser("mia", "mia-pw", ROLE_OPERATOR), 0);
    // Includes the hash, so a change of the password alone would show as well.
    const std::string before = db.Value("select group_concat(concat(UserName, '/', Name, '/', RoleType, '/', pwd) "
                                        "order by ID) from tb_user");
    // Nobody logged in, then a user who is no administrator.
    for (bool loggedIn : {false, true}) {
        if (loggedIn) {
            ASSERT_TRUE(Mgr()->LogIn("mia", "mia-pw"));
        }
        auto* added = new ZrUserInfo();
        added->m_userName = "nina";
        added->m_pwd = "nina-pw";
        added->m_roleType = ROLE_ADMIN;
        EXPECT_FALSE(Mgr()->AddUser(added)) << loggedIn;
        // Carries the id of lara's row and tries to change name, role and password at once; none
        // of it may reach the table.
        ZrUserInfo changed;
        changed.m_id = lara;
        changed.m_userName = "lara";
        changed.m_name = "Lara X";
        changed.m_roleType = ROLE_ADMIN;
        changed.m_pwd = "taken-over";
        EXPECT_FALSE(Mgr()->ModifyUser(&changed, "why")) << loggedIn;
    }
    EXPECT_EQ(db.Value("select group_concat(concat(UserName, '/', Name, '/', RoleType, '/', pwd) order by ID) "
                       "from tb_user"),
              before);
    EXPECT_EQ(db.Value("select count(*) from tb_useroperate where Content like '%增加%' or Content like '%修改%'"),
              "0");
    // Two rounds with one refused add and one refused change each make 4 warnings.
    EXPECT_EQ(db.LogLines("当前用户不是系统管理员", ".ZrUserDBTool.WARNING.log").size(), 4u);
}

TEST_F(ZrUserInfoMgrTest, StoredChangesAreRecordedWithOldAndNewValuesButNoPassword)
{
    Mgr()->CreateTestUser();
    auto* user = new ZrUserInfo();
    user->m_userName = "nora";
    user->m_name = "Nora";
    user->m_pwd = "Secret-Nora-1";
    user->m_roleType = ROLE_QC;
    ASSERT_TRUE(Mgr()->AddUser(user));
    // Copied now because the reset further down frees the user.
    const std::string guid = user->m_guid;
    user->m_name = "Nora B";
    user->m_roleType = ROLE_QA;
    user->m_pwd = "Secret-Nora-2";
    ASSERT_TRUE(Mgr()->ModifyUser(user, "married"));
    // Nothing entered but the same values: nothing to record.
    ASSERT_TRUE(Mgr()->ModifyUser(user, "again"));
    // A change the store refuses is not recorded.
    ASSERT_TRUE(db.Exec("alter table tb_user change pwd pwd_away VARCHAR(255)"));
    user->m_name = "Nora C";
    user->m_pwd = "Secret-Nora-x";
    EXPECT_FALSE(Mgr()->ModifyUser(user, "typo"));
    ASSERT_TRUE(db.Exec("alter table tb_user change pwd_away pwd VARCHAR(255)"));
    // A user's change of his own password.
    ZrUserTestAccess::Reset();
    ASSERT_TRUE(Mgr()->LogIn("nora", "Secret-Nora-2"));
    ASSERT_TRUE(Mgr()->ModifyPwd("Secret-Nora-2", "Secret-Nora-3"));

    using Row = std::vector<std::string>;
    // One change call gives a record for each field that differs: name, role and password make
    // three, with the same reason. Their texts use the name from before the change, "Nora". The
    // password records leave the old and new value empty, and roles appear as names, not numbers.
    const std::vector<Row> expected = {
        {"确认增加Nora", "", "用户名：nora；真实姓名：Nora；角色：QC", "", guid},
        {"修改用户‘Nora’的真实姓名", "Nora", "Nora B", "married", guid},
        {"修改用户‘Nora’的角色", "QC", "实验室QA", "married", guid},
        {"修改用户‘Nora’的密码", "", "", "married", guid},
        {"修改密码", "", "", "", guid},
    };
    // Logins are left out, so the list holds just the changes, in the order they were stored.
    EXPECT_EQ(db.Rows("select Content, OldValue, NewValue, Reason, ClassGuid from tb_useroperate "
                      "where Content <> '登录' order by ID"),
              expected);
    EXPECT_EQ(db.Value("select count(*) from tb_useroperate where concat_ws('|', Content, OldValue, NewValue, "
                       "Reason) like '%Secret%'"),
              "0");
    // Covers the refused change as well, whose error was logged while a password was entered.
    EXPECT_FALSE(db.LogContains("Secret-Nora"));
}

TEST_F(ZrUserInfoMgrTest, TestUserIsAnUnstoredAdministrator)
{
    ZrUserInfo* current = Mgr()->GetCurrentUser();
    ZrUserInfo* test = Mgr()->CreateTestUser();
    // The current user is filled in place, so pointers to it taken earlier stay valid.
    EXPECT_EQ(test, current);
    EXPECT_EQ(test->m_name, "test");
    EXPECT_TRUE(test->IsAdmin());
    EXPECT_TRUE(ZrUserRight::IsCanOperate(4, RIGHT_ADD));
    EXPECT_EQ(db.Value("select count(*) from tb_user"), "0");
}

TEST(ZrUserInfoRecord, BlankUserCopyAndAssignment)
{
    ZrUserInfo blank;
    EXPECT_EQ(blank.m_guid.size(), 36u);
    EXPECT_EQ(blank.m_id, -1);
    EXPECT_TRUE(blank.m_name.empty() && blank.m_userName.empty() && blank.m_pwd.empty());
    EXPECT_EQ(blank.m_lastLoginTime, 0);
    EXPECT_EQ(blank.m_roleType, 0);
    EXPECT_FALSE(blank.IsAdmin());
    // Each new user draws a guid of its own, so blank users can be told apart before they are
    // stored.
    EXPECT_NE(ZrUserInfo().m_guid, blank.m_guid);

    ZrUserInfo source;
    source.m_name = "Full";
    source.m_userName = "login";
    source.m_pwd = "pw";
    source.m_roleType = 1;
    source.m_del = 1;
    source.m_id = 7;
    source.m_tel = "t";
    source.m_mail = "m";
    source.m_lastLoginTime = 99;

    ZrUserInfo target;
    // Values that differ from the source, to show which fields the assignment leaves alone.
    target.m_id = 3;
    target.m_tel = "keep";
    target.m_mail = "keep@";
    target.m_lastLoginTime = 5;
    // Assignment takes the guid, names, password, role and deletion mark, but keeps the target's
    // id, telephone, mail and last login. Where those are needed too, the copy constructor or
    // CopyAllFrom is the one to use.
    target = source;
    EXPECT_EQ(target.m_name, "Full");
    EXPECT_EQ(target.m_guid, source.m_guid);
    EXPECT_EQ(target.m_del, 1);
    EXPECT_EQ(target.m_pwd, "pw");
    EXPECT_EQ(target.m_roleType, 1);
    EXPECT_EQ(target.m_userName, "login");
    EXPECT_EQ(target.m_id, 3);
    EXPECT_EQ(target.m_tel, "keep");
    EXPECT_EQ(target.m_mail, "keep@");
    EXPECT_EQ(target.m_lastLoginTime, 5);

    ZrUserInfo copy(source);
    EXPECT_EQ(copy.m_id, 7);
    EXPECT_EQ(copy.m_tel, "t");
    EXPECT_EQ(copy.m_lastLoginTime, 99);
}

TEST(ZrUserInfoRecord, LoginRecordCopiesIntoItsOwnUser)
{
    ZrLogin* login = ZrLogin::GetInstance();
    ZrUserInfo* held = login->GetUserInfo();
    ZrUserInfo user;
    user.m_name = "Lee";
    user.m_userName = "lee";
    user.m_pwd = "secret";
    user.m_roleType = 2;
    // Copies the values into the user the login record already holds, so its pointer stays the
    // same and the caller keeps its own object. The password is not taken over.
    login->SetUserInfo(&user);
    EXPECT_EQ(login->GetUserInfo(), held);
    EXPECT_EQ(held->m_guid, user.m_guid);
    EXPECT_EQ(held->m_name, "Lee");
    EXPECT_EQ(held->m_userName, "lee");
    EXPECT_EQ(held->m_roleType, 2);
    EXPECT_TRUE(held->m_pwd.empty());
}

TEST(ZrUserDALAnswers, FixedResults)
{
    ZrUserDAL dal;
    ZrUserInfo user;
    // An id of -1 is also what a blank user has, so it stands for no user found.
    EXPECT_EQ(dal.UserLogin("admin", "x").m_id, -1);
    EXPECT_TRUE(dal.UserLogin("admin", "x").m_userName.empty());
    EXPECT_EQ(dal.GetUserById("1").m_id, -1);
    EXPECT_TRUE(dal.GetAllUsers().empty());
    EXPECT_FALSE(dal.AddUser(&user));
    EXPECT_FALSE(dal.UpdateUser(&user));
    EXPECT_FALSE(dal.DeleteUser(&user));
    EXPECT_FALSE(dal.IsExist(&user));
    // Starts as true, so the check below shows that Init does not clear it.
    bool flag = true;
    EXPECT_TRUE(dal.Init(flag));
    EXPECT_TRUE(flag);
    // -1 cannot be mistaken for a right mask, which is never negative, nor for the 0 that means no
    // rights.
    EXPECT_EQ(dal.GetRoleRight(1, 4), -1);
    EXPECT_EQ(dal.SetRoleRight(1, 4, 31), -1);
}

TEST(ZrUserDBToolTime, LastLoginTexts)
{
    std::tm y2020{};
    y2020.tm_year = 120;
    y2020.tm_mday = 1;
    y2020.tm_isdst = -1;
    const __int64 fallback = std::mktime(&y2020);
    std::tm t{};
    // 124 is 2024, and month 2 is March because months count from 0.
    t.tm_year = 124;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 13;
    t.tm_min = 4;
    t.tm_sec = 59;
    t.tm_isdst = -1;
    const __int64 march = std::mktime(&t);
    // An empty text, a text that is no time and a year before 1900 all give the start of 2020
    // rather than an error or a negative time.
    struct { const char* text; __int64 expected; } cases[] = {
        {"2024-03-05 13:04:59", march}, {"", fallback}, {"not a time", fallback}, {"1899-12-31 00:00:00", fallback}};
    for (const auto& c : cases)
        EXPECT_EQ(ZrUserDBTool::GetValue_Time(c.text), c.expected) << c.text;
}
