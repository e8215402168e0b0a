// Object base: GUIDs, copies, device trees and the class-name factory.
#include "ZrBase/ZrDeviceObj.h"
#include "ZrBase/ZrObj.h"
#include "ZrBase/ZrObjFactory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <set>
#include <thread>

namespace {

// A device that counts destructions, to see who deletes what.
struct CountedDevice : ZrDeviceObj {
    // The counter belongs to the test and must outlive the device, because the destructor writes
    // to it.
    explicit CountedDevice(int* deleted, ZrDeviceType type = ZrDeviceType_None) : m_deleted(deleted)
    {
        m_type = type;
    }
    // Copies the counter's address too, so a device and its copies count on the same counter.
    CountedDevice(const CountedDevice&) = default;
    ~CountedDevice() override { ++*m_deleted; }
    // Without this override a copied child would be whatever the base Copy makes, and its deletion
    // would go uncounted.
    ZrDeviceObj* Copy() override { return new CountedDevice(*this); }
    int* m_deleted;
};

// Upper-case hex digits in groups of 8-4-4-4-12, without braces.
const std::regex kGuidForm("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");

} // namespace

TEST(ZrObj, NewObjectsHaveDistinctGuidsAndDefaults)
{
    std::set<std::string> guids;
    // The set drops duplicates, so 500 entries at the end prove that no GUID came twice.
    for (int i = 0; i < 500; ++i) {
        ZrObj o;
        EXPECT_TRUE(std::regex_match(o.m_guid, kGuidForm)) << o.m_guid;
        EXPECT_TRUE(o.m_name.empty());
        EXPECT_EQ(o.m_id, -1);
        EXPECT_EQ(o.m_del, 0);
        EXPECT_TRUE(o.IsVisible());
        guids.insert(o.m_guid);
    }
    EXPECT_EQ(guids.size(), 500u);
}

TEST(ZrObj, CopyFromTakesGuidNameAndDeletedMarkButNotTheRow)
{
    ZrObj source;
    source.m_name = "标准品 A";
    source.m_id = 7;
    source.SetDel();
    EXPECT_FALSE(source.IsVisible());

    ZrObj target;
    // 42 differs from both the default -1 and the source's 7, so a row number that was reset or
    // copied would show.
    target.m_id = 42;
    target.CopyFrom(&source);
    EXPECT_EQ(target.m_guid, source.m_guid);
    EXPECT_EQ(target.m_name, source.m_name);
    EXPECT_EQ(target.m_del, 1);
    EXPECT_FALSE(target.IsVisible());
    EXPECT_EQ(target.m_id, 42);

    // Takes the state before two calls that must do nothing: copying from itself and from null.
    const ZrObj before = target;
    target.CopyFrom(&target);
    target.CopyFrom(nullptr);
    EXPECT_EQ(target.m_guid, before.m_guid);
    EXPECT_EQ(target.m_name, before.m_name);
    EXPECT_EQ(target.m_del, before.m_del);
}

// Three ways to copy, three results: copy construction and assignment take even the row number,
// while the base Copy ignores its source and gives an object with a new GUID.
TEST(ZrObj, CopyConstructionKeepsAllFieldsWhileCopyMakesAFreshObject)
{
    ZrObj source;
    source.m_name = "x";
    source.m_id = 3;
    source.m_del = 1;
    const ZrObj copy(source);
    EXPECT_EQ(copy.m_guid, source.m_guid);
    EXPECT_EQ(copy.m_name, "x");
    EXPECT_EQ(copy.m_id, 3);
    EXPECT_EQ(copy.m_del, 1);

    ZrObj assigned;
    assigned = source;
    EXPECT_EQ(assigned.m_guid, source.m_guid);
    EXPECT_EQ(assigned.m_id, 3);

    std::unique_ptr<ZrObj> fresh(source.Copy());
    EXPECT_NE(fresh->m_guid, source.m_guid);
    EXPECT_TRUE(std::regex_match(fresh->m_guid, kGuidForm));
    EXPECT_TRUE(fresh->m_name.empty());
    EXPECT_EQ(fresh->m_id, -1);
}

// The two objects differ in name and GUID, so an untouched diff cannot be put down to equal input.
// The member placed in it beforehand would reveal a hook that clears or replaces the value.
TEST(ZrObj, HooksWriteNothing)
{
    ZrObj a, b;
    b.m_name = "different";
    rapidjson::Document doc;
    rapidjson::Value diff(rapidjson::kObjectType);
    diff.AddMember("kept", 1, doc.GetAllocator());
    EXPECT_TRUE(a.GetDiff(&b, diff, doc.GetAllocator()));
    ASSERT_TRUE(diff.IsObject());
    EXPECT_EQ(diff.MemberCount(), 1u);
    EXPECT_EQ(a.GetOpContext(1), "");
}

// Tests each range at both ends and just outside, for example 99, 100, 102 and 103 for the first
// one.
TEST(ZrDeviceObj, KindRangesIncludeTheirBounds)
{
    struct Case {
        int type;
        bool ic, cc, temp, as;
    };
    const Case cases[] = {
        {99, false, false, false, false},  {100, true, false, false, false}, {102, true, false, false, false},
        {103, false, false, false, false}, {400, false, true, false, false}, {402, false, true, false, false},
        {403, false, false, false, false}, {500, false, false, true, false}, {502, false, false, true, false},
        {699, false, false, false, false}, {700, false, false, false, true}, {703, false, false, false, true},
        {704, false, false, false, false}, {0, false, false, false, false},
    };
    for (const auto& c : cases) {
        ZrDeviceObj d;
        // The enum has int as its fixed underlying type, so numbers without an enumerator, such as
        // 99, are valid values too.
        d.SetType(static_cast<ZrDeviceType>(c.type));
        EXPECT_EQ(d.GetType(), c.type);
        EXPECT_EQ(d.IsICType(), c.ic) << c.type;
        EXPECT_EQ(d.IsCCType(), c.cc) << c.type;
        EXPECT_EQ(d.IsTempType(), c.temp) << c.type;
        EXPECT_EQ(d.IsASType(), c.as) << c.type;
    }
}

TEST(ZrDeviceObj, ChildByTypeLooksAtDirectChildrenInOrder)
{
    // Declared before root, so it is destroyed after it and the children can still count their
    // deletion.
    int deleted = 0;
    ZrDeviceObj root;
    auto* first = new CountedDevice(&deleted, static_cast<ZrDeviceType>(700));
    // Same kind as first but added last, so the lookup for 700 has to choose by position in the
    // list.
    auto* second = new CountedDevice(&deleted, static_cast<ZrDeviceType>(700));
    auto* middle = new CountedDevice(&deleted, static_cast<ZrDeviceType>(500));
    auto* grandchild = new CountedDevice(&deleted, static_cast<ZrDeviceType>(100));
    root.AddChild(first);
    root.AddChild(middle);
    root.AddChild(second);
    middle->AddChild(grandchild);
    EXPECT_EQ(first->m_parent, &root);
    EXPECT_EQ(grandchild->m_parent, middle);
    EXPECT_EQ(root.GetChildByType(static_cast<ZrDeviceType>(700)), first);
    EXPECT_EQ(root.GetChildByType(static_cast<ZrDeviceType>(500)), middle);
    // The only device of kind 100 sits below middle; the search does not go down to it.
    EXPECT_EQ(root.GetChildByType(static_cast<ZrDeviceType>(100)), nullptr);
    EXPECT_EQ(root.GetChilds(), (std::vector<ZrDeviceObj*>{first, middle, second}));
}

// The inner block ends the life of root before the counter is read: child, grandchild and the
// second child make 3.
TEST(ZrDeviceObj, DestroyingDeletesTheSubtreeUnlessCleared)
{
    int deleted = 0;
    {
        ZrDeviceObj root;
        auto* child = new CountedDevice(&deleted);
        child->AddChild(new CountedDevice(&deleted));
        root.AddChild(child);
        root.AddChild(new CountedDevice(&deleted));
    }
    EXPECT_EQ(deleted, 3);

    deleted = 0;
    auto* kept = new CountedDevice(&deleted);
    {
        ZrDeviceObj root;
        root.AddChild(kept);
        // From here root no longer knows the device, so the test owns it and has to delete it
        // itself.
        root.Clear();
        EXPECT_TRUE(root.GetChilds().empty());
    }
    EXPECT_EQ(deleted, 0);
    delete kept;
    EXPECT_EQ(deleted, 1);
}

TEST(ZrDeviceObj, CopiesOwnTheirOwnChildren)
{
    // Lives outside the block, as the devices write to it while the block is being left.
    int deleted = 0;
    {
        ZrDeviceObj root;
        root.m_name = "AS";
        root.m_text2 = "second";
        root.m_readerName = "reader";
        root.SetMachineType(ZrMachineType_AS);
        auto* child = new CountedDevice(&deleted, static_cast<ZrDeviceType>(701));
        child->m_name = "tray";
        child->AddChild(new CountedDevice(&deleted, static_cast<ZrDeviceType>(100)));
        root.AddChild(child);

        ZrDeviceObj copy(root);
        EXPECT_EQ(copy.m_guid, root.m_guid);
        EXPECT_EQ(copy.m_text2, "second");
        EXPECT_EQ(copy.GetReaderName(), "reader");
        EXPECT_EQ(copy.GetMachineType(), ZrMachineType_AS);
        ASSERT_EQ(copy.GetChilds().size(), 1u);
        ZrDeviceObj* copiedChild = copy.GetChilds()[0];
        EXPECT_NE(copiedChild, child);
        EXPECT_EQ(copiedChild->m_name, "tray");
        // The copied child must point to its new owner; a parent copied as it stands would still
        // be root.
        EXPECT_EQ(copiedChild->m_parent, &copy);
        ASSERT_EQ(copiedChild->GetChilds().size(), 1u);
        // The copy goes down the whole tree: grandchildren are new objects as well.
        EXPECT_NE(copiedChild->GetChilds()[0], child->GetChilds()[0]);

        ZrDeviceObj assigned;
        assigned.AddChild(new CountedDevice(&deleted));  // replaced, so deleted
        assigned = root;
        // Checked before the block ends, so the one deletion can only be the child that the
        // assignment replaced.
        EXPECT_EQ(deleted, 1);
        ASSERT_EQ(assigned.GetChilds().size(), 1u);
        EXPECT_NE(assigned.GetChilds()[0], child);
        // Self-assignment must not delete the children before they are copied; the list keeps its
        // one child.
        assigned = assigned;
        EXPECT_EQ(assigned.GetChilds().size(), 1u);

        // Unlike the base Copy, the device's Copy keeps the GUID and brings the children along.
        std::unique_ptr<ZrDeviceObj> full(root.Copy());
        EXPECT_EQ(full->m_guid, root.m_guid);
        ASSERT_EQ(full->GetChilds().size(), 1u);
        EXPECT_NE(full->GetChilds()[0], child);
    }
    // Four trees of two devices each, every device deleted exactly once.
    EXPECT_EQ(deleted, 1 + 4 * 2);
}

// Fills the source with values that differ from the defaults, so each field shows whether it was
// carried over. Row number, deleted mark and m_text2 must stay at the target's defaults.
TEST(ZrDeviceObj, CopyFromDeviceAppendsCopiesOfTheChildren)
{
    int deleted = 0;
    ZrDeviceObj source;
    source.m_name = "detector";
    source.m_id = 5;
    source.SetDel();
    source.SetType(static_cast<ZrDeviceType>(401));
    source.SetMachineType(ZrMachineType_LC);
    source.m_readerName = "r1";
    source.m_text2 = "not copied";
    source.AddChild(new CountedDevice(&deleted, static_cast<ZrDeviceType>(500)));
    source.AddChild(new CountedDevice(&deleted, static_cast<ZrDeviceType>(501)));

    ZrDeviceObj target;
    auto* own = new CountedDevice(&deleted, static_cast<ZrDeviceType>(700));
    target.AddChild(own);
    // The argument's static type is ZrDeviceObj*, which picks the device overload, not the object
    // one.
    target.CopyFrom(&source);
    EXPECT_EQ(target.m_name, "detector");
    EXPECT_EQ(target.m_guid, source.m_guid);
    EXPECT_EQ(target.GetType(), 401);
    EXPECT_EQ(target.GetMachineType(), ZrMachineType_LC);
    EXPECT_EQ(target.GetReaderName(), "r1");
    EXPECT_EQ(target.m_id, -1);
    EXPECT_EQ(target.m_del, 0);
    EXPECT_TRUE(target.m_text2.empty());
    ASSERT_EQ(target.GetChilds().size(), 3u);
    // The target's own child stays in front; the two copies follow it in the source's order,
    // giving 3.
    EXPECT_EQ(target.GetChilds()[0], own);
    EXPECT_EQ(target.GetChilds()[1]->GetType(), 500);
    EXPECT_EQ(target.GetChilds()[2]->GetType(), 501);
    EXPECT_NE(target.GetChilds()[1], source.GetChilds()[0]);
    EXPECT_EQ(target.GetChilds()[1]->m_parent, &target);

    // Onto itself: nothing changes, nothing is appended.
    target.CopyFrom(&target);
    EXPECT_EQ(target.GetChilds().size(), 3u);

    // Through a base pointer the object overload is used: GUID, name, mark.
    ZrDeviceObj viaBase;
    // The overload is chosen from the static types, so children are not copied here, but the
    // deleted mark is, which the device overload leaves alone.
    static_cast<ZrObj&>(viaBase).CopyFrom(static_cast<ZrObj*>(&source));
    EXPECT_EQ(viaBase.m_del, 1);
    EXPECT_TRUE(viaBase.GetChilds().empty());
}

// The registry lasts for the whole process, so the names used here must not be filed by other
// tests.
TEST(ZrObjFactory, CreatesByClassName)
{
    ZrObjFactory* f = ZrObjFactory::GetInstance();
    EXPECT_EQ(f, ZrObjFactory::GetInstance());
    EXPECT_EQ(f->createObject(""), nullptr);
    EXPECT_EQ(f->createObject("ZrNeverFiled"), nullptr);
    // Asked a second time to show that a failed lookup does not file the name.
    EXPECT_EQ(f->createObject("ZrNeverFiled"), nullptr);

    f->AddObj("ZrTestObj", [] {
        auto* o = new ZrObj();
        o->m_name = "first";
        return o;
    });
    // Filed under the same name, so it takes the place of the first creator, as the name "second"
    // and the cast below show.
    f->AddObj("ZrTestObj", [] {
        auto* o = new ZrDeviceObj();
        o->m_name = "second";
        return o;
    });
    std::unique_ptr<ZrObj> a(f->createObject("ZrTestObj"));
    std::unique_ptr<ZrObj> b(f->createObject("ZrTestObj"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_name, "second");
    EXPECT_NE(dynamic_cast<ZrDeviceObj*>(a.get()), nullptr);
    // The creator runs on each call, so two calls give two objects with their own GUIDs.
    EXPECT_NE(a.get(), b.get());
    EXPECT_NE(a->m_guid, b->m_guid);
}

// Eight threads file and create under 16 shared names at the same time. Names are never removed,
// so each lookup after the thread's own AddObj must find a creator, whichever thread filed it
// last.
TEST(ZrObjFactory, FilingAndCreatingFromManyThreads)
{
    ZrObjFactory* f = ZrObjFactory::GetInstance();
    std::atomic<int> made{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, f, &made] {
            for (int i = 0; i < 200; ++i) {
                // The offset t makes the threads walk the same names shifted: thread 0 starts at
                // 0, thread 7 at 7, and both wrap after 15.
                const std::string name = "ZrThreadObj" + std::to_string((t + i) % 16);
                f->AddObj(name, [] { return new ZrObj(); });
                std::unique_ptr<ZrObj> o(f->createObject(name));
                if (o)
                    ++made;
            }
        });
    // All threads must have ended before the count is read and before the vector is destroyed.
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(made.load(), 8 * 200);
}
