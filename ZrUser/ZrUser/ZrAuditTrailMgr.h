#pragma once
// The audit trail of the running program: keeps every entry until exit,
// posts WM_AUDIT_TRAIL_ADD to the registered view and stores each entry as
// an operation record. AddTrail may be called on any thread.
#include "ZrTool/platform/ZrWinTypes.h"
#include "ZrUser/ZrUser/ZrAuditTrail.h"

#include <atomic>
#include <mutex>
#include <vector>

class ZrAuditTrailMgr {
public:
    static ZrAuditTrailMgr* GetInstance();

    ZrAuditTrailMgr(const ZrAuditTrailMgr&) = delete;
    ZrAuditTrailMgr& operator=(const ZrAuditTrailMgr&) = delete;

    // Takes the entry over (also on failure), posts it to m_hTrailWnd when
    // set, and stores it with the current user and time (or only logs it,
    // see m_bLogOnly). False (logged) when the entry is null or its record
    // could not be stored.
    bool AddTrail(ZrAuditTrail* entry);
    // The entries so far, in order, as a snapshot; they stay owned by the
    // manager and valid until exit.
    std::vector<ZrAuditTrail*> GetTrails();

    // The audit-trail view's window; 0 when none is open.
    std::atomic<HWND> m_hTrailWnd{nullptr};
    // Set by a program without a database: entries are written to the
    // program's log (INFO, module "ZrAuditTrail") and not stored.
    std::atomic<bool> m_bLogOnly{false};

private:
    ZrAuditTrailMgr() = default;
    ~ZrAuditTrailMgr() = default;

    std::mutex m_cs;
    std::vector<ZrAuditTrail*> m_trails;
};
