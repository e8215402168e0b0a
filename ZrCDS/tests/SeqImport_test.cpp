// Importing detector traces from text files into a sequence: one finished,
// stored and integrated chromatogram per file, named after the file.
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "support/ChromTestKit.h"
#include "testing/TestDatabase.h"
#include "testing/kit/ScratchDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

class SeqImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.Ok()) << db.Error();
        seq.m_guid = ZrTool::FormatGuid(ZrTool::NewGuid());
    }
    std::vector<IC_Chromatogram*> Imported()
    {
        std::vector<IC_Chromatogram*> out;
        IC_ChromatogramMgr::GetInstance()->GetChromsBySeq(out, seq.m_guid);
        return out;
    }

    TestDatabase db;
    ScratchDir dir;
    IC_Seq seq{nullptr};
};

TEST_F(SeqImport, EachFileBecomesAStoredIntegratedChromatogramNamedAfterIt)
{
    // One peak on a flat baseline at 5 points a second, in thousandths; a
    // header line and a line without a second field are skipped, and
    // Windows line ends are read.
    const std::vector<double> signal =
        chromkit::Sample(5, 2.0, [](double t) { return chromkit::Gauss(t, 40.0, 1.0, 0.05); });
    const std::string path = dir.Path() + "/run1.txt";
    {
        std::ofstream out(path, std::ios::binary);
        out.precision(17);
        out << "time\tsignal\r\n";
        for (size_t i = 0; i < signal.size(); ++i) {
            out << i << '\t' << signal[i] * 1000.0 << "\r\n";
            if (i == 10)
                out << "17\r\n";
        }
    }
    ASSERT_TRUE(seq.ImportTest({path}));

    const auto chroms = Imported();
    ASSERT_EQ(chroms.size(), 1u);
    IC_Chromatogram* chrom = chroms[0];
    EXPECT_EQ(chrom->m_name, "run1");
    EXPECT_TRUE(chrom->IsFinished());
    std::vector<ZrValueSmart> points;
    ASSERT_TRUE(chrom->CopyNodeValues(chrom->GetDetectorNode(), points));
    ASSERT_EQ(points.size(), signal.size());
    for (size_t i = 0; i < signal.size(); i += 97)
        EXPECT_NEAR(points[i].value.doubleValue, signal[i], 1e-9) << i;
    ASSERT_EQ(chrom->GetPeaks().size(), 1u);
    EXPECT_TRUE(chromkit::LoadStored(chrom->m_guid) != nullptr) << "the row is stored";
}

// Files without a readable point, or with a value no signal can have, are
// refused with the reason and the line; nothing is made or stored for them,
// and a good file beside them is imported.
TEST_F(SeqImport, AFileWithoutUsableValuesIsRefusedNamingTheLine)
{
    std::string random(1 << 20, '\0');
    std::mt19937 gen(41);
    for (char& c : random)
        c = static_cast<char>(gen());
    struct Case {
        const char* name;
        std::string text;
        const char* why;
    };
    const Case cases[] = {
        {"empty", "", "没有可读的数据点"},
        {"split by spaces", "0 1.5\n1 2.5\n2 3.5\n", "没有可读的数据点"},
        {"split by commas", "0,1.5\n1,2.5\n2,3.5\n", "没有可读的数据点"},
        {"random bytes", random, "行"},
        {"nan", "0\t1.5\n1\tnan\n2\t3\n", "第2行：数值无效或超出范围"},
        {"inf", "t\tv\n0\t1.5\n1\t2\n2\t-inf\n", "第4行：数值无效或超出范围"},
        {"1e308", "0\t1e308\n", "第1行：数值无效或超出范围"},
        {"past double", "0\t1\n1\t1e999\n", "第2行：数值无效或超出范围"},
        {"text after a value", "0\t1\n1\t2abc\n", "第2行：第二列不是数值"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Path() + "/bad.txt";
        {
            std::ofstream out(path, std::ios::binary);
            out << c.text;
        }
        std::string message;
        EXPECT_FALSE(seq.ImportTest({path}, &message));
        EXPECT_EQ(message.rfind(path + "：", 0), 0u) << message;
        EXPECT_NE(message.find(c.why), std::string::npos) << message;
        EXPECT_TRUE(Imported().empty());
        EXPECT_EQ(db.Value("select count(*) from tb_chromatogram where SeqGuid = '" + seq.m_guid + "'"), "0");
    }
    const std::string good = dir.Path() + "/good.txt";
    std::ofstream(good, std::ios::binary) << "0\t1\n1\t2\n2\t1\n";
    std::string message;
    EXPECT_FALSE(seq.ImportTest({dir.Path() + "/bad.txt", good}, &message));
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    ASSERT_EQ(Imported().size(), 1u);
    EXPECT_EQ(Imported()[0]->m_name, "good");
}

TEST_F(SeqImport, AFileThatCannotBeReadIsReportedAndMakesNothing)
{
    EXPECT_FALSE(seq.ImportTest({dir.Path() + "/missing.txt"}));
    EXPECT_TRUE(Imported().empty());
}

} // namespace
