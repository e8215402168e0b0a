#pragma once
// The archive viewer's one top-level window: a ribbon of one tab over a
// tabbed MDI client, the status bar, and two docking panes, the tree of
// archived sequences and the archive's chromatogram list. Its commands
// switch the panes, import a sequence archive (then every window closes
// and both lists are read again; import and reading run off this thread
// behind a progress dialog) and show the audit trail. It is the window the
// processing panes and the task table post to. A failed
// statement and a falsified chromatogram, reported on any thread, are shown
// to the user on the frame's thread. It has no instruments, no timer and no
// theme command.
#include <QMainWindow>
#include <QSettings>
#include <map>
#include <memory>
#include <vector>

#include "ZrTool/platform/ZrWinTypes.h"

class CTreeCtrlPane;
class IC_Chromatogram;
class ZrFrameNotices;
class IC_Object;
class IC_TreeSeqController_Archival;
class QDockWidget;
class QLabel;
class QMdiArea;
class ZrArchiveDocs;
class ZrAuditTrailViewDlg;
class ZrChromPane_Archive;
class ZrRibbon;

class CArchiveMainFrame : public QMainWindow {
    Q_OBJECT
public:
    CArchiveMainFrame();
    ~CArchiveMainFrame() override;

    // Builds ribbon, status bar, MDI client and panes, loads the
    // calibrations and applies the look. False ends the program.
    bool OnCreate();

    // Runs a command by id (1600 to 1605; nothing for others), once the
    // cell editors left open are ended (a text refused stops it).
    void OnCommand(int id);

    ZrRibbon* GetRibbon() const { return m_pRibbon; }
    QAction* GetAction(int id) const;
    QMdiArea* GetMdiClient() const { return m_pMdiClient; }
    QDockWidget* GetPane(int id) const;
    IC_TreeSeqController_Archival* GetTreeController() const { return m_pTreeController.get(); }
    CTreeCtrlPane* GetTreePane() const { return m_pTreePane; }
    ZrChromPane_Archive* GetChromPane() const { return m_pChromPane; }
    ZrAuditTrailViewDlg* GetAuditTrailView() const { return m_pAuditTrailView; }
    ZrArchiveDocs* GetDocs() const { return m_pDocs.get(); }
    HWND GetSafeHwnd() const { return m_hWnd; }

    void ShowPane(int id);
    void ClosePane(int id);

    // The sequence tree's open callback: the sequence in the window of its
    // instrument, the sequence list shown.
    void OnOpenSeq(IC_Object* object);
    // The chromatogram's details loaded and shown in the processing window,
    // out of overlay mode; the chromatogram list shown.
    void OpenChromProcess(IC_Chromatogram* chrom);
    // The first chromatogram in the processing window with the others
    // overlaid.
    void OnBatchOverlap(std::vector<IC_Chromatogram*>& chosen);
    // After an import: every window closed, the audit trail view dropped,
    // the lists emptied, the archived sequences and chromatograms read
    // again on a worker behind a progress dialog, the lists made anew.
    void ReloadArchive();

    // The user's profile of the program (command bars, pane layout).
    static std::unique_ptr<QSettings> Profile();

protected:
    void closeEvent(QCloseEvent* e) override;
    // Ends the cell editors left open, asks once; then the logout is
    // recorded and the ribbon is kept.
    bool OnClose();

private:
    void CreateStatusBar();
    void CreateRibbon();
    void CreatePanes();
    void OnImport();
    // The messages of the processing window's panes.
    void BindProcessMessages();
    void OnTaskOpenChrom(WPARAM wParam);
    // A press on a window's tab: the window is activated; a sequence
    // window brings the sequence list, a processing window the
    // chromatogram list.
    void OnTabPressed(int index);
    void ShowAuditTrail();

    HWND m_hWnd = nullptr;
    // The main window before this one (a workstation in the same process),
    // given back when this one goes.
    HWND m_hPrevMainWnd = nullptr;
    ZrRibbon* m_pRibbon = nullptr;
    QMdiArea* m_pMdiClient = nullptr;
    QLabel* m_pLogo = nullptr;
    QLabel* m_pReadout = nullptr;
    std::map<int, QDockWidget*> m_panes;
    CTreeCtrlPane* m_pTreePane = nullptr;
    ZrChromPane_Archive* m_pChromPane = nullptr;
    std::unique_ptr<IC_TreeSeqController_Archival> m_pTreeController;
    ZrAuditTrailViewDlg* m_pAuditTrailView = nullptr;  // owned
    bool m_bCreated = false;
    std::unique_ptr<ZrArchiveDocs> m_pDocs;
    // A failed statement or a falsification reported on any thread, shown
    // on the frame's thread.
    std::unique_ptr<ZrFrameNotices> m_pNotices;
};
