#pragma once
// The worker that loads the rows of a summary table: it takes the
// chromatograms of the requested sequence, loads each one's details and
// posts it to the table's window as one WM_SUMMARY_RECORD.
#include <cstdint>

#include "ZrTool/ZrTool/CWorkerThread.h"
#include "ZrTool/platform/ZrWinTypes.h"

class ZrChromSummaryReportController;

// wParam the chromatogram (IC_Chromatogram*, taken from the chromatogram
// manager's list under a hold: a reload may have freed it by the time the
// message arrives, see ZrChromSummaryReportController::AddSummaryRecord);
// lParam as SummaryRecordParam makes it.
inline constexpr UINT WM_SUMMARY_RECORD = 7692;

// lParam of WM_SUMMARY_RECORD: the position (1, or 2 for the last row of a
// load) in the low two bits, the load's generation above them, so a table
// can drop rows of a load it has abandoned. Generations are unique in the
// process, so no table takes another's rows. Generation 0 is untagged.
inline LPARAM SummaryRecordParam(int position, unsigned generation)
{
    return static_cast<LPARAM>((static_cast<std::uint64_t>(generation) << 2) | (position & 3));
}
inline int SummaryRecordPosition(LPARAM lParam)
{
    return static_cast<int>(lParam & 3);
}
inline unsigned SummaryRecordGeneration(LPARAM lParam)
{
    return static_cast<unsigned>(static_cast<std::uint64_t>(lParam) >> 2);
}

class ZrSummaryThread : public CWorkerThread {
public:
    explicit ZrSummaryThread(ZrChromSummaryReportController* owner) : m_pOwner(owner) {}
    ~ZrSummaryThread() override { Stop(); }

protected:
    void LoopFun() override;

private:
    ZrChromSummaryReportController* m_pOwner;   // not owned; outlives the thread
};
