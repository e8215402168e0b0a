/*
 * Checks how a lost connection becomes text and a stored record, and how records are then read,
 * dated and filtered. A ZrDeviceException writes its loss records into the ZrDevice it was built
 * on, and the list is read back from that device, also while another thread adds to it. The date
 * tests need no device: they build records with chosen local times and pass them to a
 * ZrExecptionQuery, handing in the current time where the mode depends on it.
 */
#include "ZrDevicePlus/ZrDevice.h"
#include "ZrDevicePlus/ZrDeviceException.h"

#include <gtest/gtest.h>

#include <ctime>
#include <thread>

namespace {
// Takes calendar numbers as written, so March is 3 here and 2 in tm_mon. The -1 in tm_isdst lets
// mktime work out daylight saving for that date; a fixed 0 could shift the hour in summer.
std::int64_t LocalTime(int year, int month, int day, int hour = 12)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&tm));
}

ZrExceptionInfo At(std::int64_t t)
{
    ZrExceptionInfo info;
    info.m_createTime = t;
    return info;
}
}

TEST(ZrDeviceException, ALostConnectionIsTextAndRecord)
{
    ZrDevice device;
    device.m_name = "泵A";
    ZrDeviceException e(&device);
    std::wstring text = L"unchanged";
    EXPECT_FALSE(e.GetException(text));
    EXPECT_EQ(text, L"unchanged");
    e.SetDisConn(false);
    EXPECT_TRUE(device.GetExceptions().empty());
    e.SetDisConn(true);
    EXPECT_TRUE(e.GetException(text));
    EXPECT_EQ(text, L"泵A掉线");
    ASSERT_EQ(device.GetExceptions().size(), 1u);
    EXPECT_EQ(device.GetExceptions()[0]->m_content, "掉线");
    EXPECT_EQ(device.GetExceptions()[0]->m_subModuleName, "泵A");
    // Setting the loss again without a reset in between still appends a second record; repeated
    // losses are not merged.
    e.SetDisConn(true);
    EXPECT_EQ(device.GetExceptions().size(), 2u);
    device.ClearExceptions();  // the device owns and frees them
    EXPECT_TRUE(device.GetExceptions().empty());
}

// The poll thread records losses while the fault window reads the list:
// each copy the window takes holds whole records, in order, never fewer
// than the one before.
TEST(ZrDeviceException, RecordsAddedWhileAnotherThreadCopiesTheListAreAllSeen)
{
    ZrDevice device;
    device.m_name = "泵A";
    ZrDeviceException e(&device);
    constexpr size_t kRecords = 500;
    std::thread poll([&] {
        for (size_t i = 0; i < kRecords; ++i)
            e.SetDisConn(true);
    });
    size_t seen = 0;
    while (seen < kRecords) {
        // The vector belongs to this thread but holds pointers, so nothing may clear the device's
        // list while the loop below reads through them.
        const std::vector<ZrExceptionInfo*> records = device.CopyExceptions();
        ASSERT_GE(records.size(), seen);
        for (ZrExceptionInfo* info : records)
            ASSERT_EQ(info->m_content, "掉线");
        seen = records.size();
    }
    // The lambda holds e by reference, so the thread must end before e and the device leave scope.
    // The final count is also exact only after the join.
    poll.join();
    EXPECT_EQ(device.CopyExceptions().size(), kRecords);
    EXPECT_TRUE(e.IsDisconn());
}

TEST(ZrDeviceException, AutosamplerCodes)
{
    ZrDeviceException_AS e(nullptr);
    e.m_code = 3;
    EXPECT_TRUE(e.IsException());
    EXPECT_TRUE(e.IsMissVial());
    e.ResetException();
    EXPECT_FALSE(e.IsException());
    EXPECT_FALSE(e.IsMissVial());
    // Code 5 is an exception but no missing vial, while 3 above is both.
    e.m_code = 5;
    EXPECT_TRUE(e.IsException());
    EXPECT_FALSE(e.IsMissVial());
}

TEST(ZrExceptionInfo, TimeTextIsFixed)
{
    ZrExceptionInfo info = At(LocalTime(2021, 3, 4, 5));
    // LocalTime sets whole hours only, so 367 seconds are added: 05:00:00 becomes 05:06:07. Single
    // digits must come out padded with a zero.
    info.m_createTime += 6 * 60 + 7;
    EXPECT_EQ(info.GetCreateTimestr(), "2021-03-04 05:06:07");
    EXPECT_EQ(info.GetCreateTimestrW(), L"2021-03-04 05:06:07");
}

TEST(ZrExecptionQuery, DateModes)
{
    struct Case {
        const char* what;
        int mode;
        std::int64_t now;
        std::int64_t record;
        bool match;
    };
    const std::int64_t wed15 = LocalTime(2023, 3, 15);  // a Wednesday
    const std::int64_t sun19 = LocalTime(2023, 3, 19);  // a Sunday
    const std::int64_t wed1 = LocalTime(2023, 3, 1);
    const std::int64_t sun1 = LocalTime(2023, 1, 1);    // a Sunday
    // Mode 0 compares the full date, mode 1 the week from Monday to Sunday, mode 2 the month. For
    // wed15 the week is 13 to 19 March: hour 0 on the 13th is in, hour 0 on the 20th is out.
    const Case cases[] = {
        {"today", 0, wed15, LocalTime(2023, 3, 15, 23), true},
        {"today, last month's same day", 0, wed15, LocalTime(2023, 2, 15), false},
        {"today, last year's same day", 0, wed15, LocalTime(2022, 3, 15), false},
        {"week start Monday", 1, wed15, LocalTime(2023, 3, 13, 0), true},
        {"week end Sunday", 1, wed15, LocalTime(2023, 3, 19, 23), true},
        {"previous Sunday", 1, wed15, LocalTime(2023, 3, 12, 23), false},
        {"next Monday", 1, wed15, LocalTime(2023, 3, 20, 0), false},
        // The mended week: Sunday belongs to the week it ends, not the next.
        {"on Sunday its Monday", 1, sun19, LocalTime(2023, 3, 13), true},
        {"on Sunday the next Monday", 1, sun19, LocalTime(2023, 3, 20), false},
        // and a week across a month end keeps the other month's days.
        {"week across month end", 1, wed1, LocalTime(2023, 2, 27), true},
        {"week across year end", 1, sun1, LocalTime(2022, 12, 26), true},
        {"this month", 2, wed15, LocalTime(2023, 3, 31), true},
        {"other month", 2, wed15, LocalTime(2023, 4, 1), false},
    };
    for (const Case& c : cases) {
        ZrExecptionQuery q;
        q.m_active = true;
        q.m_mode = c.mode;
        ZrExceptionInfo info = At(c.record);
        EXPECT_EQ(q.bMatchDate(&info, c.now), c.match) << c.what;
    }

    ZrExecptionQuery range;
    range.m_active = true;
    range.m_mode = 3;
    // Both ends are 18:00 on the same day, yet hours 0, 12 and 23 match: the range goes by whole
    // days and includes its end day.
    range.m_from = range.m_to = LocalTime(2023, 3, 15, 18);
    for (int hour : {0, 12, 23}) {
        ZrExceptionInfo info = At(LocalTime(2023, 3, 15, hour));
        EXPECT_TRUE(range.bMatchDate(&info)) << hour;
    }
    ZrExceptionInfo next = At(LocalTime(2023, 3, 16, 0));
    EXPECT_FALSE(range.bMatchDate(&next));
    // An inactive query lets the record through that the same range has just refused.
    range.m_active = false;
    EXPECT_TRUE(range.bMatchDate(&next));
}
