#include "ZrCDS/ProcessView/ZrSummaryThread.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ZrCDS/ProcessView/ZrChromSummaryReportController.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrTool/platform/ZrWindow.h"

void ZrSummaryThread::LoopFun()
{
    using State = ZrChromSummaryReportController::LoadState;
    std::atomic<int32_t>& state = m_pOwner->m_loadState;
    std::string seqGuid;
    unsigned generation = 0;
    if (state.load() != State::Requested || !m_pOwner->TakeLoadRequest(seqGuid, generation)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return;
    }
    {
        // The chromatograms taken stay alive until the load ends, whatever
        // the list does meanwhile; the table tells from the list's
        // generation whether its rows' chromatograms still live when they
        // arrive. The hold ends before the load counts as loaded.
        IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
        const IC_ChromatogramMgr::Hold hold(mgr);
        m_pOwner->SetLoadList(generation, mgr->GetListGeneration());
        std::vector<IC_Chromatogram*> chroms;
        mgr->GetChromsBySeq(chroms, seqGuid);
        const HWND wnd = m_pOwner->GetMessageWnd();
        for (size_t i = 0; i < chroms.size(); ++i) {
            chroms[i]->InitData();
            const int32_t now = state.load();
            if (now == State::Requested || now == State::Stopping)
                return;
            PostMessage(wnd, WM_SUMMARY_RECORD, reinterpret_cast<WPARAM>(chroms[i]),
                        SummaryRecordParam(i + 1 == chroms.size() ? 2 : 1, generation));
        }
    }
    // Only a load still running ends as loaded: a request or a stop written
    // after the last check must stay.
    int32_t loading = State::Loading;
    state.compare_exchange_strong(loading, State::Loaded);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
