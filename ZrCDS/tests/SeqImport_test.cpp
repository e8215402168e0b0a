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

#include <fstream>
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

TEST_F(SeqImport, AFileThatCannotBeReadIsReportedAndMakesNothing)
{
    EXPECT_FALSE(seq.ImportTest({dir.Path() + "/missing.txt"}));
    EXPECT_TRUE(Imported().empty());
}

} // namespace
