#pragma once
// Synthetic chromatograms and an independent reading of the detector's
// rules (the textbook five-point stencils for the derivatives).
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "testing/TestDatabase.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class IC_Chromatogram;
class IC_EventListenerChromKept;
class IC_EventListenerFalsify;

namespace chromkit {

// A test on its own database, with the store's series loaders and UTC times.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.Ok()) << db.Error();
        setenv("TZ", "UTC", 1);
        tzset();
        ZrDBTool::InstallLoaders();
    }
    TestDatabase db;
};

// values[i] is the signal at time i / (hz * 60) minutes.
std::vector<double> Sample(int hz, double minutes, const std::function<double(double)>& signal);
double Gauss(double t, double height, double centre, double sigma);

// The stored row of the chromatogram read into a new object through the
// store's row loader (check code included); null unless exactly one row.
std::unique_ptr<IC_Chromatogram> LoadStored(const std::string& guid);

// Counts the falsification events raised while it lives, with their texts.
struct FalsifyWatch {
    FalsifyWatch();
    ~FalsifyWatch();
    FalsifyWatch(const FalsifyWatch&) = delete;
    FalsifyWatch& operator=(const FalsifyWatch&) = delete;
    IC_EventListenerFalsify* listener;
    int count = 0;
    std::vector<std::string> texts;
};

// Records the notices about kept chromatograms (IC_Event_ChromKept) given
// while it lives, from any thread.
class KeptNotices {
public:
    KeptNotices();
    ~KeptNotices();
    KeptNotices(const KeptNotices&) = delete;
    KeptNotices& operator=(const KeptNotices&) = delete;
    std::vector<std::string> Texts();

private:
    IC_EventListenerChromKept* m_listener;
    std::mutex m_lock;
    std::vector<std::string> m_texts;
};

// A chromatogram holding the values as its detector channel.
IC_Chromatogram* MakeChrom(const std::vector<double>& values, int hz);

// First and second derivative per point at i (2 <= i < n-2).
double Stencil1(const std::vector<double>& y, int i);
double Stencil2(const std::vector<double>& y, int i);

// The first index from `from` on where a positive start holds: slope above
// th and rising for n further points, curvature above 0.
int ExpectedPositiveStart(const std::vector<double>& y, double th, int n, int from);
// The first index after `from` where the signal is flat: |d1| <= th with
// d1 and d2 of one strict sign.
int ExpectedFlat(const std::vector<double>& y, double th, int from);

int ArgMax(const std::vector<double>& y, int from, int to);
int ArgMin(const std::vector<double>& y, int from, int to);

} // namespace chromkit
