// System settings: start values, stored and read back, changed values
// only, unknown names, switch texts and failed writes.
#include "ZrUser/ZrUser/ZrSystemSetup.h"
#include "ZrUser/tests/support/UserDbTest.h"

#include <gtest/gtest.h>

namespace {

using Settings = std::map<std::string, std::string>;

// Runs on the database fixture UserDbTest. The tests come in two forms: some save through the
// store and then read the getters, the value map and the table; others write rows by SQL and call
// Reload() to see what the loader makes of them.
class ZrSystemSetupTest : public UserDbTest {
protected:
    ZrSystemSetup& Store() { return ZrSystemSetup::GetInstance(); }
    // Start values, then what the table holds.
    bool Reload()
    {
        // The settings sit in one shared instance, so values saved earlier in the same test would
        // still be in its fields. Without the reset a reload could pass without reading anything
        // from the table.
        ZrUserTestAccess::Reset();
        return Store().LoadSystemSetup();
    }
};

}  // namespace

TEST_F(ZrSystemSetupTest, EmptyTableGivesTheStartValues)
{
    ASSERT_TRUE(Reload());
    EXPECT_TRUE(Store().GetAuditTrail());
    EXPECT_FALSE(Store().GetAutoPDF());
    EXPECT_EQ(Store().GetPDFPath(), "");
    // The map holds texts, so the switches appear as "1" and "0". The defaults need no rows.
    EXPECT_EQ(Store().GetValueMap(), (Settings{{"bAuditTrail", "1"}, {"bAutoPDF", "0"}, {"PDFPath", ""}}));
}

TEST_F(ZrSystemSetupTest, TheThreeSettingsAreStoredAndReadBack)
{
    ASSERT_TRUE(Reload());
    // Non-ASCII characters and an apostrophe have to survive both the write and the read.
    const std::string folder = "/data/报告/it's here";
    EXPECT_TRUE(Store().SaveSystemSetup({{"bAuditTrail", "0"}, {"bAutoPDF", "1"}, {"PDFPath", folder}}));
    EXPECT_TRUE(Store().GetAutoPDF());
    EXPECT_EQ(Store().GetPDFPath(), folder);
    EXPECT_TRUE(ZrSystemSetup::GetInstance()->GetAutoPDF());
    EXPECT_TRUE(ZrSystemSetup::GetInstance()->GetAuditTrail());
    EXPECT_EQ(ZrSystemSetup::GetInstance()->GetPDFPath(), folder);
    EXPECT_TRUE(Store().GetAuditTrail());  // cannot be switched off
    EXPECT_EQ(db.Value("select count(*) from tb_systemsetup"), "3");

    ASSERT_TRUE(Reload());
    // The map shows the stored "0" for bAuditTrail while GetAuditTrail() still answers true: the
    // text is kept as saved and the getter does not follow it.
    EXPECT_EQ(Store().GetValueMap(), (Settings{{"bAuditTrail", "0"}, {"bAutoPDF", "1"}, {"PDFPath", folder}}));
    EXPECT_TRUE(Store().GetAuditTrail());

    // Changed again: the rows are updated, not added.
    EXPECT_TRUE(Store().SaveSystemSetup({{"bAutoPDF", "0"}, {"PDFPath", "/tmp/pdf"}}));
    EXPECT_EQ(db.Value("select count(*) from tb_systemsetup"), "3");
    ASSERT_TRUE(Reload());
    EXPECT_FALSE(Store().GetAutoPDF());
    EXPECT_EQ(Store().GetPDFPath(), "/tmp/pdf");
}

TEST_F(ZrSystemSetupTest, OnlyChangedKnownSettingsAreWritten)
{
    ASSERT_TRUE(Reload());
    // Saving the map just read changes no value, so the table stays empty; the defaults are not
    // written out.
    EXPECT_TRUE(Store().SaveSystemSetup(Store().GetValueMap()));
    EXPECT_EQ(db.Value("select count(*) from tb_systemsetup"), "0");

    // One of the three entries reaches the table. "Other" is unknown, and "bautopdf" differs from
    // the real name in case, which makes it unknown too.
    EXPECT_TRUE(Store().SaveSystemSetup({{"bAutoPDF", "1"}, {"Other", "x"}, {"bautopdf", "1"}}));
    EXPECT_EQ(db.Rows("select SetupName, Value from tb_systemsetup"),
              (std::vector<std::vector<std::string>>{{"bAutoPDF", "1"}}));
    EXPECT_TRUE(Store().GetAutoPDF());
    EXPECT_EQ(Store().GetValueMap().count("Other"), 0u);
}

TEST_F(ZrSystemSetupTest, SwitchValuesReadAsIntegers)
{
    // A text is on when its leading integer is exactly 1: " 1" and "1abc" read as 1, while "2" and
    // "-1" are off although they are not zero. Texts without a leading number, such as "yes", are
    // off.
    struct { const char* value; bool on; } cases[] = {
        {"1", true}, {"01", true}, {" 1", true}, {"1abc", true}, {"0", false}, {"2", false},
        {"yes", false}, {"true", false}, {"", false}, {"-1", false}};
    for (const auto& c : cases) {
        // Clears the row of the previous case, so each case is judged by its own value.
        ASSERT_TRUE(db.Exec("delete from tb_systemsetup"));
        // The extra 'Unknown' row checks that a name the store does not know does not disturb
        // loading.
        ASSERT_TRUE(db.Exec(std::string("insert into tb_systemsetup(SetupName, Value) values('bAutoPDF', '") +
                            c.value + "'), ('Unknown', '1')"));
        ASSERT_TRUE(Reload());
        EXPECT_EQ(Store().GetAutoPDF(), c.on) << "[" << c.value << "]";
    }
}

TEST_F(ZrSystemSetupTest, AFailedWriteIsReportedAndKeepsTheOldValue)
{
    ASSERT_TRUE(Reload());
    ASSERT_TRUE(Store().SaveSystemSetup({{"PDFPath", "/old"}}));
    ASSERT_TRUE(db.Exec("drop table tb_systemsetup"));
    // Both values differ from the current ones, so writes are attempted and fail. The fields may
    // change only after a successful write, otherwise they would disagree with the table.
    EXPECT_FALSE(Store().SaveSystemSetup({{"PDFPath", "/new"}, {"bAutoPDF", "1"}}));
    EXPECT_EQ(Store().GetPDFPath(), "/old");
    EXPECT_FALSE(Store().GetAutoPDF());
    EXPECT_FALSE(Store().UpdateSystem("PDFPath", "/new"));
    // Unreadable table: the fields stay.
    EXPECT_FALSE(Store().LoadSystemSetup());
    EXPECT_EQ(Store().GetPDFPath(), "/old");
}
