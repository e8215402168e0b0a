// Two workstations finishing runs at the same moment on one server: each
// end-of-run store (row, then data and finishing state in one transaction)
// runs on a connection of its own; the server's lock conflicts between
// them must not cost a run its data.
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "support/ChromTestKit.h"
#include "testing/TestDatabase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

constexpr int kRuns = 30;

TEST(ChromStoreConcurrent, TwoStoresFinishingRunsAtOnceKeepEveryRunWhole)
{
    TestDatabase db;
    ASSERT_TRUE(db.Ok()) << db.Error();
    ZrDBTool::InstallLoaders();
    const std::vector<double> signal = chromkit::Sample(10, 2, [](double t) { return t * t; });

    std::atomic<int> failed{0};
    std::vector<std::string> guids[2];
    auto workstation = [&](int n) {
        for (int i = 0; i < kRuns; ++i) {
            std::unique_ptr<IC_Chromatogram> chrom(chromkit::MakeChrom(signal, 10));
            chrom->SetIds("P" + std::to_string(n), "S" + std::to_string(n), "T" + std::to_string(n));
            chrom->SetState(0);
            if (!ZrDBTool::GetInstance().AddChrom(chrom.get())) {
                ++failed;
                continue;
            }
            chrom->SetState(1);
            if (!ZrDBTool::GetInstance().UpdateStopInfo(chrom.get()))
                ++failed;
            guids[n].push_back(chrom->m_guid);
        }
    };
    std::thread first(workstation, 0), second(workstation, 1);
    first.join();
    second.join();

    EXPECT_EQ(failed.load(), 0);
    for (int n : {0, 1}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(db.Value("select count(*) from tb_chromatogram where SeqGuid = 'S" + std::to_string(n) + "'"),
                  std::to_string(kRuns));
        for (const std::string& guid : guids[n]) {
            auto stored = chromkit::LoadStored(guid);
            ASSERT_NE(stored, nullptr);
            EXPECT_FALSE(stored->IsFalsified());
            EXPECT_TRUE(stored->IsFinished()) << guid;
        }
    }
}

}  // namespace
