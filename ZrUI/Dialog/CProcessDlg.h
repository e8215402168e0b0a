#pragma once
// Wait window with a running progress bar and a caption the job can change.
#include <QProgressBar>
#include <QString>

#include "ZrTool/ZrTool/CWorkerThread.h"
#include "ZrUI/Dialog/ZrDialog.h"

constexpr UINT PBM_SETSTEP = WM_USER + 4;
constexpr UINT PBM_STEPIT = WM_USER + 5;

class CProcessDlg : public ZrDialog {
    Q_OBJECT
public:
    CProcessDlg();
    CProcessDlg(const QString& tip, QWidget* parent);
    ~CProcessDlg() override;

    // Stores the text and has the GUI thread show it; a call from another
    // thread returns once it is shown.
    void UpdateTipText(const QString& tip);
    QString GetTipText() const { return m_strTip; }
    QProgressBar* GetProgress() const { return m_pProgress; }
    HWND GetSafeHwnd() const { return m_hwnd; }

protected:
    BOOL OnInitDialog() override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void BuildTemplate();
    QProgressBar* m_pProgress = nullptr;
    QString m_strTip;
    HWND m_hwnd = nullptr;
};

// Steps the progress bar by sent messages, so the GUI thread paces it.
class ZrProcessThread : public CWorkerThread {
public:
    explicit ZrProcessThread(HWND progress);
    ~ZrProcessThread() override;
    // Ends the passes; then Stop returns at once.
    void Quit();

protected:
    void LoopFun() override;

private:
    HWND m_hProgress;
    HANDLE m_hQuit;
};

// Shows a progress dialog for its lifetime.
class CProcessTool {
public:
    CProcessTool();
    explicit CProcessTool(const QString& tip);
    ~CProcessTool();
    CProcessTool(const CProcessTool&) = delete;
    CProcessTool& operator=(const CProcessTool&) = delete;

    void UpdateTipText(const QString& tip);
    CProcessDlg* GetDialog() const { return m_pDlg; }

private:
    CProcessDlg* m_pDlg;
    ZrProcessThread* m_pThread;
};
