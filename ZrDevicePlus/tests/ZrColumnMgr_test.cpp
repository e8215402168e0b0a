// The column library: columns with every field and their gradients in
// row order, reference compounds sorted into anion and cation lists, and
// loads that fail or are retried.
#include "ZrDevicePlus/ZrColumnMgr.h"
#include "ZrDevicePlus/DBTool/ZrDeviceDBTool.h"
#include "testing/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

// The tolerance is ten times that offset, so the offset passes while a wrong digit in the test
// values does not.
const double kNear = 1e-6;  // stored reals read back with the reader's +1e-7

// Tests fill or damage the tables first and construct the ZrColumnMgr afterwards, because its
// constructor already reads the columns.
class ZrColumnMgrTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_db.Ok()) << m_db.Error(); }

    // Sets just the fields that sorting needs. The texts are pasted into the statement unescaped,
    // so they must not contain quotes or backslashes. A failed ASSERT leaves this helper but does
    // not stop the calling test.
    void AddCompound(const std::string& name, const std::string& column, double height = 1.0)
    {
        ASSERT_TRUE(m_db.Exec("insert into tb_colCompound(Name, ColumnName, Height) values('" + name + "', '" +
                              column + "', " + std::to_string(height) + ")"))
            << m_db.LastError();
    }

    TestDatabase m_db;
};

std::vector<std::string> NamesOf(const std::vector<tagZrVirtualCompuund*>& list)
{
    std::vector<std::string> names;
    for (auto* record : list)
        names.push_back(record->Name);
    return names;
}

}  // namespace

TEST_F(ZrColumnMgrTest, ColumnsComeBackWithEveryFieldAndTheirGradientInIndexOrder)
{
    // Column 02 is inserted before 01 and the gradient rows come as 2, 0, 1, so the order found
    // below cannot be that of insertion. Backslashes are escaped twice, for C++ and for SQL: four
    // of them in the source store one.
    ASSERT_TRUE(m_db.Exec(
        "insert into tb_columninfo values('02', 'IonPac \\'AS\\' 柱\\\\x', '4×250 mm', 1.2, 35.5, 1, 'KOH 淋洗', 3, 4, "
        "'KOH', 'H2O', 'c', 'd', 30.5, 10.25, 2, 1);"
        "insert into tb_columninfo(No, Name) values('01', 'first');"
        "insert into tb_colgradient values('02', 2, 10, 40), ('02', 0, 0, 20), ('02', 1, 5, 30), ('01', 0, 1, 2);"))
        << m_db.LastError();
    ZrColumnMgr mgr;
    ASSERT_EQ(mgr.m_vecColumn.size(), 2u);
    EXPECT_EQ(mgr.m_vecColumn[0]->No, "01");
    ASSERT_EQ(mgr.m_vecColumn[0]->m_vecGrad.size(), 1u);
    const ZrColumnInfo& c = *mgr.m_vecColumn[1];
    EXPECT_EQ(c.No, "02");
    EXPECT_EQ(c.Name, "IonPac 'AS' 柱\\x");
    EXPECT_EQ(c.Guige, "4×250 mm");
    EXPECT_NEAR(c.Speed, 1.2, kNear);
    EXPECT_NEAR(c.Temp, 35.5, kNear);
    EXPECT_EQ(c.EluentMode, 1);
    EXPECT_EQ(c.MobilePhase, "KOH 淋洗");
    EXPECT_EQ(c.Elec, 3);
    EXPECT_EQ(c.Count, 4);
    // Joins the four eluent names to check them at once: KOH, H2O, c and d.
    EXPECT_EQ(c.A + c.B + c.C + c.D, "KOHH2Ocd");
    EXPECT_NEAR(c.AC, 30.5, kNear);
    EXPECT_NEAR(c.BC, 10.25, kNear);
    EXPECT_NEAR(c.CC, 2, kNear);
    EXPECT_NEAR(c.DC, 1, kNear);
    ASSERT_EQ(c.m_vecGrad.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // In index order the times are 0, 5, 10 and the concentrations 20, 30, 40, which the two
        // formulas reproduce.
        EXPECT_NEAR(c.m_vecGrad[i].Time, 5.0 * i, kNear);
        EXPECT_NEAR(c.m_vecGrad[i].Conc, 20.0 + 10 * i, kNear);
    }
}

TEST_F(ZrColumnMgrTest, EmptyTableGivesNoColumns)
{
    ZrColumnMgr mgr;
    EXPECT_TRUE(mgr.m_vecColumn.empty());
    // No rows is a successful query, in contrast to the missing table in the next test.
    EXPECT_TRUE(mgr.GetColumns_Sql());
    EXPECT_TRUE(mgr.m_vecColumn.empty());
}

TEST_F(ZrColumnMgrTest, FailedColumnQueryAnswersFalseAndAppendsNothing)
{
    // The table is gone before the constructor runs, so this also shows that construction survives
    // a failed load and leaves an empty list.
    ASSERT_TRUE(m_db.Exec("drop table tb_columninfo"));
    ZrColumnMgr mgr;
    EXPECT_TRUE(mgr.m_vecColumn.empty());
    EXPECT_FALSE(mgr.GetColumns_Sql());
}

TEST_F(ZrColumnMgrTest, FailedGradientQueryKeepsTheColumnWithoutGradient)
{
    // The columns can still be read while the query for their gradients fails; a column must not
    // be lost over that.
    ASSERT_TRUE(m_db.Exec("insert into tb_columninfo(No, Name) values('01', 'a'), ('02', 'b');"
                          "drop table tb_colgradient"));
    ZrColumnMgr mgr;
    ASSERT_EQ(mgr.m_vecColumn.size(), 2u);
    EXPECT_TRUE(mgr.m_vecColumn[1]->m_vecGrad.empty());
}

TEST_F(ZrColumnMgrTest, GetColumnsSqlAppendsToTheList)
{
    ASSERT_TRUE(m_db.Exec("insert into tb_columninfo(No, Name) values('01', 'a')"));
    ZrColumnMgr mgr;
    // The constructor has already loaded the row, and this call does not clear the list, so the
    // same column is now in it twice.
    EXPECT_TRUE(mgr.GetColumns_Sql());
    ASSERT_EQ(mgr.m_vecColumn.size(), 2u);
    EXPECT_EQ(mgr.m_vecColumn[1]->Name, "a");
}

TEST_F(ZrColumnMgrTest, CompoundsAreSortedByTheColumnNameAtCharactersThreeAndFour)
{
    // Positions count from zero: ICSAC-5 has AC at 3 and 4 and is an anion, ICSCC-5 has CC and is
    // a cation. ICSAC is just long enough, AC is too short, and small letters do not match, so
    // "none" and "lower" land in neither list.
    AddCompound("chloride", "ICSAC-5");
    AddCompound("sodium", "ICSCC-5");
    AddCompound("none", "AC");
    AddCompound("short", "ICSAC");
    AddCompound("nitrate", "XYZAC18");
    AddCompound("lower", "ICSac-5");
    ZrColumnMgr mgr;
    mgr.InitVirtualInfo();
    EXPECT_EQ(NamesOf(mgr.m_vecAnion), (std::vector<std::string>{"chloride", "short", "nitrate"}));
    EXPECT_EQ(NamesOf(mgr.m_vecCation), (std::vector<std::string>{"sodium"}));
}

TEST_F(ZrColumnMgrTest, CompoundComesBackWithEveryField)
{
    // The values follow the table's column order. They differ from each other, so two mixed-up
    // fields would be noticed.
    ASSERT_TRUE(m_db.Exec("insert into tb_colCompound values(7, '氟离子 \\'F\\'\\\\', 2.5, 25, 'ICSAC-5', 1.0, 30, "
                          "'20 mM KOH', 20.5, 12.75, 0.125, 3.5)"));
    ZrColumnMgr mgr;
    ASSERT_TRUE(mgr.GetCompounds_Sql());
    ASSERT_EQ(mgr.m_vecAnion.size(), 1u);
    const tagZrVirtualCompuund& r = *mgr.m_vecAnion[0];
    EXPECT_EQ(r.ID, 7);
    EXPECT_EQ(r.Name, "氟离子 'F'\\");
    EXPECT_NEAR(r.Concentration, 2.5, kNear);
    EXPECT_EQ(r.InjectVol, 25);
    EXPECT_EQ(r.ColumnName, "ICSAC-5");
    EXPECT_NEAR(r.Speed, 1.0, kNear);
    EXPECT_NEAR(r.Temp, 30, kNear);
    EXPECT_EQ(r.MobilePhase, "20 mM KOH");
    EXPECT_NEAR(r.EluentConcentration, 20.5, kNear);
    EXPECT_NEAR(r.Height, 12.75, kNear);
    EXPECT_NEAR(r.HalfWidth, 0.125, kNear);
    EXPECT_NEAR(r.RetentionTime, 3.5, kNear);
}

TEST_F(ZrColumnMgrTest, ReloadReplacesTheCompounds)
{
    AddCompound("a", "ICSAC-5");
    ZrColumnMgr mgr;
    ASSERT_TRUE(mgr.GetCompounds_Sql());
    AddCompound("b", "ICSCC-5");
    // The second load has to empty the lists first, otherwise "a" would appear twice.
    ASSERT_TRUE(mgr.GetCompounds_Sql());
    EXPECT_EQ(NamesOf(mgr.m_vecAnion), (std::vector<std::string>{"a"}));
    EXPECT_EQ(NamesOf(mgr.m_vecCation), (std::vector<std::string>{"b"}));
}

TEST_F(ZrColumnMgrTest, FailedCompoundQueryEmptiesBothLists)
{
    AddCompound("a", "ICSAC-5");
    ZrColumnMgr mgr;
    // Loads once successfully so that there is something to lose; the failed reload must not leave
    // the old compounds behind.
    ASSERT_TRUE(mgr.GetCompounds_Sql());
    ASSERT_TRUE(m_db.Exec("drop table tb_colCompound"));
    EXPECT_FALSE(mgr.GetCompounds_Sql());
    EXPECT_TRUE(mgr.m_vecAnion.empty());
    EXPECT_TRUE(mgr.m_vecCation.empty());
}

TEST_F(ZrColumnMgrTest, InitVirtualInfoLoadsOnceButRetriesAfterAFailedLoad)
{
    // Renaming makes the load fail but, unlike a drop, lets the table come back later in the test.
    ASSERT_TRUE(m_db.Exec("rename table tb_colCompound to tb_colCompound_away"));
    ZrColumnMgr mgr;
    mgr.InitVirtualInfo();
    EXPECT_TRUE(mgr.m_vecAnion.empty());

    ASSERT_TRUE(m_db.Exec("rename table tb_colCompound_away to tb_colCompound"));
    AddCompound("a", "ICSAC-5");
    // The first attempt must not have been remembered as done, or this call would skip the query
    // and the list would stay empty.
    mgr.InitVirtualInfo();
    EXPECT_EQ(NamesOf(mgr.m_vecAnion), (std::vector<std::string>{"a"}));

    // Loaded: later calls read nothing more.
    AddCompound("b", "ICSAC-5");
    mgr.InitVirtualInfo();
    EXPECT_EQ(NamesOf(mgr.m_vecAnion), (std::vector<std::string>{"a"}));
}

TEST_F(ZrColumnMgrTest, GetInstanceIsOneLibrary)
{
    // The row has to exist before GetInstance is first called, because the constructor reads the
    // columns. An instance created earlier in the same process would still hold what it found
    // then.
    ASSERT_TRUE(m_db.Exec("insert into tb_columninfo(No, Name) values('01', 'a')"));
    EXPECT_EQ(&ZrColumnMgr::GetInstance(), &ZrColumnMgr::GetInstance());
    EXPECT_EQ(ZrColumnMgr::GetInstance().m_vecColumn.size(), 1u);
}
