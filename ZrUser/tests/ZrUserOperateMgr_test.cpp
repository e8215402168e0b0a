// Operation records and the audit trail: the record texts, the entries
// posted to the audit-trail view, concurrent entries and failed stores.
#include "ZrTool/platform/ZrQueueWindow.h"
#include "ZrUser/ZrUser/ZrAuditTrailMgr.h"
#include "ZrUser/ZrUser/ZrUserInfoMgr.h"
#include "ZrUser/ZrUser/ZrUserOperateMgr.h"
#include "ZrUser/ZrUser/ZrUserRight.h"
#include "ZrUser/tests/support/UserDbTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

namespace {

// Fetches the singleton on each call, so the capture-free lambdas of the case table below can use
// it as well.
ZrUserOperateMgr* Recorder()
{
    return ZrUserOperateMgr::GetInstance();
}

// regex_match has to cover the whole string, so trailing milliseconds would fail. Only the digit
// pattern is checked: "9999-99-99 99:99:99" would pass too.
bool IsTimeText(const std::string& text)
{
    return std::regex_match(text, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"));
}

// Starts each test with one administrator logged in and an empty operation table, so that the
// tests can expect exact row counts.
class ZrUserOperateTest : public UserDbTest {
protected:
    void SetUp() override
    {
        UserDbTest::SetUp();
        ASSERT_GT(StoreUser("rec", "rec-pw", ROLE_ADMIN, "Recorder User"), 0);
        ASSERT_TRUE(ZrUserInfoMgr::GetInstance()->LogIn("rec", "rec-pw"));
        // Has to follow LogIn, which writes a row of its own; left in place, that row would shift
        // ops[0] and every expected count.
        ASSERT_TRUE(db.Exec("delete from tb_useroperate"));  // the login record
        // A copy, so the expected guid stays that of "rec" even when a test logs in somebody else
        // later.
        user = ZrUserInfoMgr::GetInstance()->GetCurrentUserCopy();
        // The record texts end in this name: "点击修改" plus "M" gives "点击修改M".
        object.m_name = "M";
    }

    ZrUserInfo user;
    ZrObj object;
};

}  // namespace

TEST_F(ZrUserOperateTest, EachOperationStoresOneRecordWithItsText)
{
    struct Case {
        const char* what;
        // Takes the object as an argument so that one loop can drive recorder methods with
        // different signatures.
        std::function<bool(ZrObj*)> record;
        int module;
        const char* content;
        const char* reason;
        const char* oldValue;
        const char* newValue;
    };
    // ClickOperate puts the text of the right between "点击" and the object name. RIGHT_EXECUTE and
    // 32 yield no such text, which leaves "点击M". The free record stores its content as given,
    // without the object name appended.
    const Case cases[] = {
        {"click modify", [](ZrObj* o) { return Recorder()->ClickOperate(4, o, RIGHT_MODIFY); }, 4, "点击修改M", "", "", ""},
        {"click view", [](ZrObj* o) { return Recorder()->ClickOperate(6, o, RIGHT_VIEW); }, 6, "点击查看M", "", "", ""},
        {"click execute", [](ZrObj* o) { return Recorder()->ClickOperate(9, o, RIGHT_EXECUTE); }, 9, "点击M", "", "", ""},
        {"click open", [](ZrObj* o) { return Recorder()->ClickOperate(9, o, 32); }, 9, "点击M", "", "", ""},
        {"cancel delete", [](ZrObj* o) { return Recorder()->CancleOperate(5, o, RIGHT_DELETE); }, 5, "取消删除M", "", "", ""},
        {"add", [](ZrObj* o) { return Recorder()->AddOperate(10, o); }, 10, "确认增加M", "", "", ""},
        {"delete", [](ZrObj* o) { return Recorder()->DelOperate(12, o); }, 12, "确认删除M", "", "", ""},
        {"modify", [](ZrObj* o) { return Recorder()->ModifyOperate(4, o, "wrong flow"); }, 4, "确认修改M", "wrong flow", "", ""},
        {"free record", [](ZrObj* o) { return Recorder()->RecordOperation(9, o, "积分", "a=1", "a=2", "why"); },
         9, "积分", "why", "a=1", "a=2"},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so the single row found afterwards can only come from the call
        // under test.
        ASSERT_TRUE(db.Exec("delete from tb_useroperate"));
        EXPECT_TRUE(c.record(&object)) << c.what;
        auto ops = Ops();
        // Fatal on purpose: without a row, ops[0] below would read past the end of the vector.
        ASSERT_EQ(ops.size(), 1u) << c.what;
        const auto& op = ops[0];
        EXPECT_EQ(op[OP_CONTENT], c.content) << c.what;
        EXPECT_EQ(op[OP_REASON], c.reason) << c.what;
        EXPECT_EQ(op[OP_OLD], c.oldValue) << c.what;
        EXPECT_EQ(op[OP_NEW], c.newValue) << c.what;
        EXPECT_EQ(op[OP_MODULE], std::to_string(c.module)) << c.what;
        // The caller passes only the module number; the name in the row has to be the matching
        // text, such as 色谱方法 for 4.
        EXPECT_EQ(op[OP_MODULE_NAME], ZrUserRight::GetModuleText(c.module)) << c.what;
        EXPECT_EQ(op[OP_CLASS_GUID], object.m_guid) << c.what;
        EXPECT_EQ(op[OP_CLASS_NAME], "M") << c.what;
        EXPECT_EQ(op[OP_USER_GUID], user.m_guid) << c.what;
        // The display name given to StoreUser, not the login name "rec".
        EXPECT_EQ(op[OP_USER_NAME], "Recorder User") << c.what;
        EXPECT_TRUE(IsTimeText(op[OP_TIME])) << op[OP_TIME];
    }
}

TEST_F(ZrUserOperateTest, RecordsByNameLogoutAndMissingObjects)
{
    // This overload takes the name and then the guid as plain strings instead of an object. The
    // quotes in the name must reach the table unchanged, so they must not end the SQL literal
    // early.
    EXPECT_TRUE(Recorder()->RecordOperation(12, "Tmpl 'A'", "GUID-OF-TEMPLATE", "删除打印模板", "", "", "r"));
    EXPECT_TRUE(Recorder()->Logout());
    EXPECT_FALSE(Recorder()->ClickOperate(4, nullptr, RIGHT_ADD));
    EXPECT_FALSE(Recorder()->AddOperate(4, nullptr));
    EXPECT_FALSE(Recorder()->ModifyOperate(4, nullptr, "x"));
    // The cast gives the null a type, so the overload taking an object is the one called.
    EXPECT_FALSE(Recorder()->RecordOperation(4, static_cast<ZrObj*>(nullptr), "x", "", "", ""));

    auto ops = Ops();
    // Six calls but two rows: the four calls with a null object return false and must leave
    // nothing in the table.
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0][OP_CLASS_NAME], "Tmpl 'A'");
    EXPECT_EQ(ops[0][OP_CLASS_GUID], "GUID-OF-TEMPLATE");
    EXPECT_EQ(ops[0][OP_CONTENT], "删除打印模板");
    EXPECT_EQ(ops[0][OP_REASON], "r");
    EXPECT_EQ(ops[0][OP_MODULE_NAME], "打印模板");
    // A logout has no object of its own, so the row points at the user: module 14 and the user's
    // guid as the class guid.
    EXPECT_EQ(ops[1][OP_CONTENT], "退出登录");
    EXPECT_EQ(ops[1][OP_MODULE], "14");
    EXPECT_EQ(ops[1][OP_CLASS_GUID], user.m_guid);
}

TEST_F(ZrUserOperateTest, NewEntryCarriesTheLoggedInUserAndTheTime)
{
    // Can live on the stack because it is never handed to AddTrail, which keeps the pointer it is
    // given.
    ZrAuditTrail entry;
    EXPECT_EQ(entry.UserGuid, user.m_guid);
    EXPECT_EQ(entry.UserName, "Recorder User");
    EXPECT_TRUE(IsTimeText(entry.OpTime)) << entry.OpTime;
    EXPECT_EQ(entry.Type, 0);
    EXPECT_EQ(entry.OperateModule, 0);
    EXPECT_TRUE(entry.ModuleName.empty() && entry.ClassGuid.empty() && entry.Content.empty());
}

TEST_F(ZrUserOperateTest, EntriesArePostedToTheViewAndStored)
{
    ZrQueueWindow view;
    ZrAuditTrailMgr* mgr = ZrAuditTrailMgr::GetInstance();
    // The manager is a singleton whose list can already hold entries from earlier tests, so sizes
    // and positions are taken relative to this count.
    std::size_t before = mgr->GetTrails().size();

    // No view registered: stored, not posted.
    auto* quiet = new ZrAuditTrail();
    quiet->Type = 2;
    quiet->OperateModule = 7;
    quiet->ClassGuid = "TASK-1";
    quiet->Content = "S1-T1 等待设备空闲";
    EXPECT_TRUE(mgr->AddTrail(quiet));

    // From here on AddTrail has a window to post to; the entry above was added without one.
    mgr->m_hTrailWnd = view.GetHwnd();
    // Allocated with new because both the manager's list and the posted message carry this very
    // address. A local object would leave a dangling pointer in the list once the test ends.
    auto* entry = new ZrAuditTrail();
    entry->Type = 1;
    entry->OperateModule = 2;
    // Deliberately wrong: the stored row must show 设备, the text derived from OperateModule 2, and
    // not this string.
    entry->ModuleName = "not the module text";
    entry->ClassGuid = "DEVICE-1";
    entry->Content = "打开设备Pump";
    EXPECT_TRUE(mgr->AddTrail(entry));

    UINT msg = 0;
    WPARAM wParam = 0;
    // Starts at 1 so that the 0 expected below must have come from the message.
    LPARAM lParam = 1;
    ASSERT_TRUE(view.WaitMessage(msg, wParam, lParam, 10000));
    EXPECT_EQ(msg, static_cast<UINT>(WM_AUDIT_TRAIL_ADD));
    // Pins the number itself, so changing the value behind the constant fails here even though the
    // line above would still pass.
    EXPECT_EQ(msg, 8435u);
    EXPECT_EQ(reinterpret_cast<ZrAuditTrail*>(wParam), entry);
    EXPECT_EQ(lParam, 0);
    // Nothing was queued for the first entry: the next message is our own.
    ASSERT_TRUE(PostMessage(view.GetHwnd(), WM_USER + 1, 0, 0));
    ASSERT_TRUE(view.WaitMessage(msg, wParam, lParam, 10000));
    EXPECT_EQ(msg, WM_USER + 1);

    std::vector<ZrAuditTrail*> trails = mgr->GetTrails();
    // Fatal, as the two lines below index up to before + 1. New entries go to the end in the order
    // they were added.
    ASSERT_EQ(trails.size(), before + 2);
    EXPECT_EQ(trails[before], quiet);
    EXPECT_EQ(trails[before + 1], entry);

    auto ops = Ops();
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0][OP_MODULE], "7");
    EXPECT_EQ(ops[0][OP_MODULE_NAME], "进样任务");
    EXPECT_EQ(ops[0][OP_CONTENT], "S1-T1 等待设备空闲");
    EXPECT_EQ(ops[1][OP_MODULE_NAME], "设备");
    EXPECT_EQ(ops[1][OP_CLASS_GUID], "DEVICE-1");
    EXPECT_EQ(ops[1][OP_CONTENT], "打开设备Pump");
    // Fields the entry never set are stored as empty text, while the user columns come from what
    // the constructor filled in.
    EXPECT_EQ(ops[1][OP_CLASS_NAME], "");
    EXPECT_EQ(ops[1][OP_REASON], "");
    EXPECT_EQ(ops[1][OP_USER_GUID], user.m_guid);
    EXPECT_EQ(ops[1][OP_USER_NAME], "Recorder User");

    // A view that is gone: the entry is still kept and stored.
    HWND gone = view.GetHwnd();
    // m_hTrailWnd still holds this handle, so the next AddTrail has a target that no longer
    // exists. It must still return true and store the third row.
    ZrDestroyWindowHandle(gone);
    auto* late = new ZrAuditTrail();
    late->Content = "关闭设备Pump";
    EXPECT_TRUE(mgr->AddTrail(late));
    EXPECT_EQ(Ops().size(), 3u);
    // The manager outlives this test, so a stale handle would stay registered for the tests that
    // follow.
    mgr->m_hTrailWnd = nullptr;
}

TEST_F(ZrUserOperateTest, EntriesFromSeveralThreadsAreAllKeptAndStored)
{
    ZrAuditTrailMgr* mgr = ZrAuditTrailMgr::GetInstance();
    std::size_t before = mgr->GetTrails().size();
    const int kThreads = 4;
    const int kEach = 25;
    std::vector<std::thread> threads;
    std::atomic<int> stored{0};
    // Each thread takes t by value, since the loop variable changes and goes out of scope while
    // the threads are still running.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                auto* entry = new ZrAuditTrail();
                entry->Type = 1;
                entry->OperateModule = 3;
                // Unique for each entry, such as "thread 2 entry 7", so that the distinct count
                // below exposes a row written twice in place of another.
                entry->Content = "thread " + std::to_string(t) + " entry " + std::to_string(i);
                if (mgr->AddTrail(entry))
                    ++stored;
            }
        });
    // Meanwhile the view copies the list.
    for (int i = 0; i < 50; ++i)
        for (ZrAuditTrail* e : mgr->GetTrails())
            ASSERT_NE(e, nullptr);
    // The totals are exact only after all threads have finished: 4 threads with 25 entries each
    // make 100.
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(stored.load(), kThreads * kEach);
    EXPECT_EQ(mgr->GetTrails().size(), before + kThreads * kEach);
    EXPECT_EQ(db.Value("select count(*) from tb_useroperate"), std::to_string(kThreads * kEach));
    EXPECT_EQ(db.Value("select count(distinct Content) from tb_useroperate"), std::to_string(kThreads * kEach));
}

TEST_F(ZrUserOperateTest, RecordsThatCannotBeStoredAreReported)
{
    // Without the table every insert fails, which lets the test check that the failure reaches the
    // caller as false.
    ASSERT_TRUE(db.Exec("drop table tb_useroperate"));
    EXPECT_FALSE(Recorder()->AddOperate(4, &object));
    EXPECT_FALSE(Recorder()->ClickOperate(4, &object, RIGHT_ADD));
    EXPECT_FALSE(Recorder()->ModifyOperate(4, &object, "r"));
    EXPECT_FALSE(Recorder()->Logout());
    ZrAuditTrailMgr* mgr = ZrAuditTrailMgr::GetInstance();
    auto* entry = new ZrAuditTrail();
    entry->Content = "lost";
    EXPECT_FALSE(mgr->AddTrail(entry));
    EXPECT_EQ(mgr->GetTrails().back(), entry);  // kept all the same
    EXPECT_FALSE(mgr->AddTrail(nullptr));
    // The false results are not enough: the failed insert and the unsaved trail entry must each
    // leave their own message in the log.
    EXPECT_FALSE(db.LogLines("插入用户操作记录失败").empty());
    EXPECT_FALSE(db.LogLines("审计追踪条目未能保存").empty());
}

// Reader threads build entries while the main thread keeps switching users. A guid from one user
// paired with the name of the other would mean that the constructor read the user in the middle of
// a change.
TEST_F(ZrUserOperateTest, EntriesMadeDuringLoginsCarryOneWholeUser)
{
    ASSERT_GT(StoreUser("other", "other-pw", ROLE_QC, "Other User"), 0);
    ZrUserInfoMgr* mgr = ZrUserInfoMgr::GetInstance();
    std::set<std::pair<std::string, std::string>> seen;
    std::mutex seenLock;
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&] {
            // Collected per thread and merged once at the end, so the readers do not wait for each
            // other on seenLock and keep overlapping with the logins.
            std::set<std::pair<std::string, std::string>> local;
            while (!stop.load()) {
                ZrAuditTrail entry;
                local.insert({entry.UserGuid, entry.UserName});
                // The answer does not matter here; the call makes rights checks run alongside the
                // logins as well.
                ZrUserRight::IsCanOperate(4, RIGHT_ADD);
            }
            std::lock_guard<std::mutex> lock(seenLock);
            seen.insert(local.begin(), local.end());
        });
    std::string otherGuid;
    // "rec" is already logged in, so starting with "other" at i = 0 and alternating makes each of
    // the six logins a real change of user.
    for (int i = 0; i < 6; ++i) {
        const bool odd = i % 2 != 0;
        ASSERT_TRUE(mgr->LogIn(odd ? "rec" : "other", odd ? "rec-pw" : "other-pw"));
        if (!odd)
            otherGuid = mgr->GetCurrentUserCopy().m_guid;
    }
    stop = true;
    for (auto& th : readers)
        th.join();
    // Only these two pairs may appear. An empty user seen between two logins would fail just like
    // a mixed pair.
    const std::set<std::pair<std::string, std::string>> allowed = {
        {user.m_guid, "Recorder User"}, {otherGuid, "Other User"}};
    for (const auto& pair : seen)
        EXPECT_TRUE(allowed.count(pair)) << pair.first << " / " << pair.second;
}
