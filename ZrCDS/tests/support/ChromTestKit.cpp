/*
 * Makes synthetic signals and chromatograms, watches events, and works out where a detector should
 * find starts and flat places. Sample turns a function such as a sum of Gauss peaks into values,
 * and MakeChrom feeds these into a chromatogram. The Expected functions scan the same values with
 * the two stencils and return -1 when nothing fits. The watchers register a listener for their own
 * lifetime.
 */
#include "ChromTestKit.h"

#include <cmath>

#include "ZrCDS/ZrChromatogram/IC_ChromEvents.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrDBTool/db/ZrDBPool_MySql.h"
#include "ZrTool/ZrTool/ZrEventDispatcher.h"
#include "ZrTool/ZrTool/ZrTool.h"

namespace chromkit {

FalsifyWatch::FalsifyWatch() : listener(new IC_EventListenerFalsify())
{
    listener->m_callback = [this](ZrEvent* e) {
        ++count;
        texts.push_back(static_cast<ZrEvent_Falsify*>(e)->m_text);
    };
    ZrEventDispatcher::GetInstance().AddEventListener(listener);
}

FalsifyWatch::~FalsifyWatch()
{
    // Unregister before deleting, or the dispatcher would keep a dangling pointer.
    ZrEventDispatcher::GetInstance().EraseEventListener(listener);
    delete listener;
}

KeptNotices::KeptNotices() : m_listener(new IC_EventListenerChromKept())
{
    m_listener->m_callback = [this](ZrEvent* e) {
        // Notices can arrive on another thread while the test reads, so both the listener and
        // Texts take the lock.
        std::lock_guard lock(m_lock);
        m_texts.push_back(static_cast<IC_Event_ChromKept*>(e)->m_text);
    };
    ZrEventDispatcher::GetInstance().AddEventListener(m_listener);
}

KeptNotices::~KeptNotices()
{
    ZrEventDispatcher::GetInstance().EraseEventListener(m_listener);
    delete m_listener;
}

std::vector<std::string> KeptNotices::Texts()
{
    std::lock_guard lock(m_lock);
    // The copy is made before the lock is released, so the caller can walk it freely.
    return m_texts;
}

std::unique_ptr<IC_Chromatogram> LoadStored(const std::string& guid)
{
    std::vector<ZrQueryResult> rows;
    if (!ZrDBPool_MySql::GetInstance().Query("select * from tb_chromatogram where Guid = ?", {guid}, rows))
        return nullptr;
    std::vector<IC_Chromatogram*> list;
    ZrDBTool::GetInstance().FillChroms(rows, list);
    // Any count but one gives null, as a failed query does; the objects already filled are freed
    // here because no one else receives them.
    if (list.size() != 1) {
        for (IC_Chromatogram* c : list)
            delete c;
        return nullptr;
    }
    return std::unique_ptr<IC_Chromatogram>(list[0]);
}

std::vector<double> Sample(int hz, double minutes, const std::function<double(double)>& signal)
{
    const int ppm = hz * 60;
    // Rounding keeps a product just below a whole number from losing a point. At 1 Hz, 10 minutes
    // give 600 values, the last at 599 / 60 minutes, so the end time itself is not sampled.
    const int n = static_cast<int>(std::lround(minutes * ppm));
    std::vector<double> y(n);
    for (int i = 0; i < n; ++i)
        y[i] = signal(static_cast<double>(i) / ppm);
    return y;
}

double Gauss(double t, double height, double centre, double sigma)
{
    const double z = (t - centre) / sigma;
    return height * std::exp(-0.5 * z * z);
}

IC_Chromatogram* MakeChrom(const std::vector<double>& values, int hz)
{
    auto* chrom = new IC_Chromatogram();
    chrom->SetHZ(hz);
    chrom->SetDetailsLoaded(true);
    // One GUID serves the whole loop, so every value arrives under the same interface.
    const GUID iface = ZrTool::NewGuid();
    for (double v : values) {
        ZrValueSmart value(v);
        chrom->AddCollectData(kDetectorMachineType, CValueSmart::Type_Double, "detector", value,
                              iface);
    }
    return chrom;
}

double Stencil1(const std::vector<double>& y, int i)
{
    // The result is per index step, not per minute: the values 0, 1, 4, 9, 16 give 48 / 12 = 4 at
    // i = 2.
    return (y[i - 2] - 8 * y[i - 1] + 8 * y[i + 1] - y[i + 2]) / 12.0;
}

double Stencil2(const std::vector<double>& y, int i)
{
    // For the same squares this gives 24 / 12 = 2 at i = 2.
    return (-y[i - 2] + 16 * y[i - 1] - 30 * y[i] + 16 * y[i + 1] - y[i + 2]) / 12.0;
}

int ExpectedPositiveStart(const std::vector<double>& y, double th, int n, int from)
{
    const int size = static_cast<int>(y.size());
    // The last stencil is taken at i + n and reads two points beyond it, hence the upper bound.
    for (int i = std::max(from, 2); i + n + 2 < size; ++i) {
        const double d1 = Stencil1(y, i), d2 = Stencil2(y, i);
        if (!(d1 > th && d2 > 0))
            continue;
        bool rising = true;
        double a = d1;
        for (int j = 1; j <= n && rising; ++j) {
            const double next = Stencil1(y, i + j);
            // Equal slopes still count as rising. With th = 1 and n = 2, slopes 2, 3, 3 pass,
            // while 2, 3, 2.5 fail and the scan moves on by one.
            rising = std::fabs(next) > th && std::fabs(a) <= std::fabs(next);
            a = next;
        }
        if (rising)
            return i;
    }
    return -1;
}

int ExpectedFlat(const std::vector<double>& y, double th, int from)
{
    const int size = static_cast<int>(y.size());
    for (int i = std::max(from, 2); i + 2 < size; ++i) {
        const double d1 = Stencil1(y, i), d2 = Stencil2(y, i);
        // A constant signal has both derivatives at 0 and is not reported; neither is a falling
        // tail, where d1 < 0 but d2 > 0. The scan includes `from` itself.
        if (std::fabs(d1) <= th && ((d1 > 0 && d2 > 0) || (d1 < 0 && d2 < 0)))
            return i;
    }
    return -1;
}

// Both ends are included, and the strict comparison keeps the first of equal maxima; ArgMin does
// the same for minima.
int ArgMax(const std::vector<double>& y, int from, int to)
{
    int best = from;
    for (int i = from; i <= to; ++i)
        if (y[i] > y[best])
            best = i;
    return best;
}

int ArgMin(const std::vector<double>& y, int from, int to)
{
    int best = from;
    for (int i = from; i <= to; ++i)
        if (y[i] < y[best])
            best = i;
    return best;
}

} // namespace chromkit
