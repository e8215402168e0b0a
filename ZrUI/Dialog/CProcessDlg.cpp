/*
 * Shows a wait window with a busy bar for as long as a CProcessTool lives. The tool builds the
 * dialog first and then a worker thread, which sends step messages to the bar's window handle;
 * handlers bound to that handle turn them into repaints. The thread has to end before the dialog
 * goes, since it keeps using the bar's handle.
 */
#include "ZrUI/Dialog/CProcessDlg.h"

#include <QKeyEvent>

#include "ZrTool/platform/ZrWinEvent.h"
#include "ZrTool/platform/ZrWindow.h"
#include "ZrUI/RecourceChange/ResourceChange.h"
#include "ZrUI/ZrWnd/ZrWndBinding.h"
#include "ZrUI/ZrWnd/ZrWndMessages.h"

namespace {
const QString kDefaultTip = QStringLiteral("耗时较长，请等待......");
}

CProcessDlg::CProcessDlg() : CProcessDlg(kDefaultTip, nullptr) {}

CProcessDlg::CProcessDlg(const QString& tip, QWidget* parent) : ZrDialog(1001, parent), m_strTip(tip)
{
    BuildTemplate();
}

CProcessDlg::~CProcessDlg() = default;

void CProcessDlg::BuildTemplate()
{
    setFixedSize(DluSize(195, 17));
    m_pProgress = new QProgressBar(this);
    Place(m_pProgress, 1002, QRect(0, 0, 194, 16));
    m_pProgress->setTextVisible(false);
    ZrWndBinding* b = ZrWndBinding::Of(this, true);
    m_hwnd = b->GetHwnd();
    // The message carries no text: the handler takes it from m_strTip, so UpdateTipText stores the
    // tip before it sends.
    b->SetHandler(WM_UPDATE_TIP_TEXT, [this](WPARAM, LPARAM) -> LRESULT {
        setWindowTitle(m_strTip);
        return 0;
    });
    ZrWndBinding* bar = ZrWndBinding::Of(m_pProgress, true);
    // A running (marquee) bar moves by itself; a step only asks for a repaint.
    bar->SetHandler(PBM_SETSTEP, [this](WPARAM, LPARAM) -> LRESULT {
        m_pProgress->update();
        return 1;
    });
    bar->SetHandler(PBM_STEPIT, [this](WPARAM, LPARAM) -> LRESULT {
        m_pProgress->update();
        return 0;
    });
}

BOOL CProcessDlg::OnInitDialog()
{
    ZrDialog::OnInitDialog();
    m_pProgress->setRange(0, 0);   // marquee
    setWindowTitle(m_strTip);
    return TRUE;
}

void CProcessDlg::UpdateTipText(const QString& tip)
{
    m_strTip = tip;
    SendMessage(m_hwnd, WM_UPDATE_TIP_TEXT, 0, 0);
}

void CProcessDlg::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        e->accept();   // the dialog cannot be dismissed from the keyboard
        return;
    default:
        ZrDialog::keyPressEvent(e);
    }
}

// The event is manual-reset and starts unset. Once Quit sets it, it stays set, so every later wait
// in LoopFun ends at once.
ZrProcessThread::ZrProcessThread(HWND progress)
    : m_hProgress(progress), m_hQuit(CreateEvent(nullptr, TRUE, FALSE, nullptr))
{
}

ZrProcessThread::~ZrProcessThread()
{
    // CProcessTool has already made both calls by now; repeating them covers a thread used without
    // it. The event is closed last because LoopFun waits on it.
    Quit();
    Stop();
    CloseHandle(m_hQuit);
}

void ZrProcessThread::Quit()
{
    SetEvent(m_hQuit);
}

void ZrProcessThread::LoopFun()
{
    SendMessage(m_hProgress, PBM_SETSTEP, 1, 0);
    // The bar animates itself; stepping every 100 ms keeps the GUI thread free.
    WaitForSingleObject(m_hQuit, 100);
}

CProcessTool::CProcessTool() : CProcessTool(kDefaultTip) {}

CProcessTool::CProcessTool(const QString& tip)
{
    {
        // The resource switch lasts only while the dialog is built and shown, and ends before the
        // thread starts.
        ResourceChange change(QStringLiteral("ZrUI.dll"));
        m_pDlg = new CProcessDlg(tip, nullptr);
        m_pDlg->CreateModeless(nullptr, false);
    }
    m_pThread = new ZrProcessThread(ZrWndBinding::HwndOf(m_pDlg->GetProgress()));
    m_pThread->ReStart();
}

CProcessTool::~CProcessTool()
{
    // Quit comes first so that a pass waiting its 100 ms wakes up and Stop has little to wait for.
    m_pThread->Quit();
    m_pThread->Stop();   // runs the thread's pending send meanwhile
    delete m_pThread;
    delete m_pDlg;
}

void CProcessTool::UpdateTipText(const QString& tip)
{
    m_pDlg->UpdateTipText(tip);
}
