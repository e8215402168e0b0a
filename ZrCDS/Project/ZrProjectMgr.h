#pragma once
// The projects the logged-in user may see, the current project (kept in
// "processSetInfo.ini" across program starts), and their creation and
// deletion. Used on the user-interface thread.
#include "ZrCDS/Instrument/ZrInstrumentMessages.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

class IC_Seq;
class ZrProject;
class ZrSeqQueue;

class ZrProjectMgr {
public:
    // The manager, made and loaded on first use.
    static ZrProjectMgr& GetInstance();
    // Deletes the projects and loads them again (after a login).
    void Reload();
    ~ZrProjectMgr();
    ZrProjectMgr(const ZrProjectMgr&) = delete;
    ZrProjectMgr& operator=(const ZrProjectMgr&) = delete;

    bool GetProject_Sql();
    // Appends and stores a project made elsewhere (taking it); the first
    // project is the running one.
    bool AddProject(ZrProject* project);
    bool AddProject_Sql(ZrProject* project);
    // Refused while the project has a running or paused sequence, and
    // while one of its sequences is waiting in an instrument's queue that
    // cannot give it up.
    bool DelProject(ZrProject* project);
    bool DelProject_Sql(ZrProject* project);
    void SetProjectRun(ZrProject* project);
    IC_Seq* GetSeq(const std::string& guid) const;
    ZrProject* GetCurProject() const { return m_cur; }
    void SetCurProject(ZrProject* project);
    // Whether another visible project has the name, without regard to case.
    bool IsProjectNameExist(const std::string& guid, const std::wstring& name) const;
    const std::vector<ZrProject*>& GetProjects() const { return m_projects; }

    // The workstation's main window: receives WM_PROJECT_DELETE and
    // WM_SEQ_DELETE. Set on the user-interface thread; run threads read it
    // to post to the window.
    void SetMainWnd(HWND wnd) { m_mainWnd = wnd; }
    HWND GetMainWnd() const { return m_mainWnd; }
    // The queue of an instrument, by its GUID, or null; set by the
    // instrument manager.
    using QueueLookup = std::function<ZrSeqQueue*(const std::string& instrumentGuid)>;
    void SetQueueLookup(QueueLookup lookup) { m_queueLookup = std::move(lookup); }
    ZrSeqQueue* GetQueue(const std::string& instrumentGuid) const;

    static std::string GetSetInfoPath();

private:
    ZrProjectMgr();
    void Load();
    void Clear();

    std::vector<ZrProject*> m_projects;
    ZrProject* m_cur = nullptr;
    std::atomic<HWND> m_mainWnd{nullptr};
    QueueLookup m_queueLookup;
};
