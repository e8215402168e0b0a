// Result rows, the blob array and the failure event.
#include "ZrDBTool/db/BlobData.h"
#include "ZrDBTool/db/ZrEvent_DBException.h"
#include "ZrDBTool/db/ZrQueryResult.h"
#include "ZrTool/ZrTool/ZrTool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// Names and values pair up by index. "Name" stands twice so that a lookup has to show which one it
// takes, "12abc" starts with digits but is no plain number, and "Empty" is a column that exists
// without text, to set beside a column that is missing.
ZrQueryResult Row()
{
    ZrQueryResult r;
    r.names = {"ID", "Guid", "Name", "Value", "Name", "Empty"};
    r.values = {"12abc", "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9", "first", "2.5", "second", ""};
    return r;
}

} // namespace

TEST(ZrQueryResult, GetValueFindsColumnsByNameIgnoringCase)
{
    struct Case {
        const char* column;
        const char* value;
    };
    const Case cases[] = {
        {"GUID", "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9"},
        {"guid", "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9"},
        {"Name", "first"},    // the first of two equal names
        {"NAME", "first"},
        {"Nam", ""},          // a prefix is no match
        {"Names", ""},
        {"Missing", ""},
        {"", ""},
        {"Empty", ""},
    };
    ZrQueryResult row = Row();
    for (const auto& c : cases)
        EXPECT_EQ(row.GetValue(c.column), c.value) << c.column;
    EXPECT_EQ(ZrQueryResult().GetValue("ID"), "");
}

TEST(ZrQueryResult, TypedGettersConvertAsTheTextHelpers)
{
    ZrQueryResult row = Row();
    EXPECT_EQ(row.GetValue_Int("ID"), 12);
    EXPECT_EQ(row.GetValue_Int("Empty"), 0);
    EXPECT_EQ(row.GetValue_Int("Missing"), 0);
    EXPECT_EQ(row.GetValue_Int("Name"), 0);
    // The expected number is the text's value plus 0.0000001, so "2.5" reads as 2.5000001.
    // EXPECT_DOUBLE_EQ allows only a few units in the last place, so a getter that dropped the
    // offset would fail here.
    EXPECT_DOUBLE_EQ(row.GetValue_Double("Value"), 2.5000001);
    // A missing column counts as zero and still gets the offset, so a caller cannot compare the
    // result with exactly 0.
    EXPECT_DOUBLE_EQ(row.GetValue_Double("Missing"), 0.0000001);
    EXPECT_EQ(ZrTool::FormatGuid(row.GetValue_Guid("guid")), "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9");
    GUID none{};
    EXPECT_TRUE(row.GetValue_Guid("Empty") == none);
    EXPECT_TRUE(row.GetValue_Guid("Missing") == none);
}

TEST(ZrQueryResult, RowsCopyByValue)
{
    ZrQueryResult a = Row();
    ZrQueryResult b = a;
    // Index 2 is the first "Name", the one GetValue returns, so a row that shared its storage
    // would show the change through b.
    a.values[2] = "changed";
    EXPECT_EQ(b.GetValue("Name"), "first");
}

TEST(BlobData, FreesItsBuffersAndSharesOnAssignment)
{
    {
        BlobData empty(3);
        ASSERT_NE(empty.data, nullptr);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(empty.data[i], nullptr);
    } // destroyed with no buffer set
    BlobData a(2);
    // Four bytes hold "abc" and its terminating zero.
    a.data[0] = static_cast<char*>(std::malloc(4));
    std::memcpy(a.data[0], "abc", 4);
    BlobData b(5);
    b.data[1] = static_cast<char*>(std::malloc(8)); // freed by the assignment
    // The array pointer is taken over, not the bytes: b drops its five slots and ends with a's
    // two.
    b = a;
    EXPECT_EQ(b.data, a.data);
    EXPECT_EQ(b.count, 2);
    EXPECT_STREQ(b.data[0], "abc");
    a.data = nullptr; // only one of the two may be destroyed
    a.count = 0;
}

TEST(ZrEvent_DBException, ReachesListenersFiledUnderItsId)
{
    ZrEvent_DBException event("server gone");
    IC_EventListenerDBException listener;
    EXPECT_EQ(event.GetListenerID(), "IC_EventListenerDBException");
    EXPECT_EQ(listener.m_listenerId, event.GetListenerID());
    // The id must not depend on the error text, not even on an empty one.
    ZrEvent_DBException empty("");
    EXPECT_EQ(empty.GetListenerID(), "IC_EventListenerDBException");

    ZrEventDispatcher dispatcher;
    auto* filed = new IC_EventListenerDBException();
    std::string seen;
    filed->m_callback = [&](ZrEvent* e) { seen = static_cast<ZrEvent_DBException*>(e)->m_error; };
    dispatcher.AddEventListener(filed); // deleted by the dispatcher
    dispatcher.DispatchEvent(&event);
    EXPECT_EQ(seen, "server gone");

    ZrEvent_DBException copy = event;
    ZrEvent_DBException moved = std::move(copy);
    EXPECT_EQ(moved.m_error, "server gone");
}
