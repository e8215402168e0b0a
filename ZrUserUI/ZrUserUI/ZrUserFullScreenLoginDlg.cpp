/*
 * Hosts the login pane in a maximised window and turns the message the pane posts into the
 * dialog's own result. The constructor builds the pane, but only OnInitDialog creates it as a
 * window, once the picture has been loaded. OpenUserLogin has the user store checked first, then
 * hands the dialog and the pane's m_userInfo to ZrLoginFlow::Run.
 */
#include "ZrUserUI/ZrUserUI/ZrUserFullScreenLoginDlg.h"

#include <QPainter>

#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrUI/Image/CvvImage.h"
#include "ZrUI/ZrWnd/ZrWndBinding.h"
#include "ZrUserUI/ZrUserUI/ZrLoginFlow.h"
#include "ZrUserUI/ZrUserUI/ZrUserLoginDlg.h"

ZrUserFullScreenLoginDlg::ZrUserFullScreenLoginDlg(QWidget* parent)
    : ZrDialog(1022, parent), m_pLoginDlg(std::make_unique<ZrUserLoginDlg>(1027, this))
{
    setWindowFlag(Qt::FramelessWindowHint, true);
    resize(DluSize(863, 402));
    // Registered before OnInitDialog shows the pane, so no close message can arrive without a
    // handler.
    ZrWndBinding::Of(this)->SetHandler(WM_LOGIN_CLOSE,
                                       [this](WPARAM w, LPARAM l) { return OnMessageClose(w, l); });
}

// The pane is a child widget: it must go before Qt deletes the children.
ZrUserFullScreenLoginDlg::~ZrUserFullScreenLoginDlg()
{
    m_pLoginDlg.reset();
}

bool ZrUserFullScreenLoginDlg::HasPicture() const
{
    // The image object exists even after a failed load, so its width has to be checked too.
    return m_pImage && m_pImage->Width() > 0;
}

BOOL ZrUserFullScreenLoginDlg::OnInitDialog()
{
    ZrDialog::OnInitDialog();
    const std::string path = ZrTool::GetApplicationPath() + "/Png/bg.png";
    m_pImage = std::make_unique<CvvImage>();
    m_pImage->Load(path.c_str(), 1);
    setWindowState(windowState() | Qt::WindowMaximized);
    m_pLoginDlg->CreateModeless(this, true);
    m_pLoginDlg->setFocus();
    // FALSE, by the MFC convention, because the focus has already been set here.
    return FALSE;
}

void ZrUserFullScreenLoginDlg::paintEvent(QPaintEvent* e)
{
    ZrDialog::paintEvent(e);
    if (!HasPicture())
        return;
    QPainter painter(this);
    const QRect client = rect();
    m_pImage->DrawToHDC(&painter, &client);
}

void ZrUserFullScreenLoginDlg::resizeEvent(QResizeEvent* e)
{
    ZrDialog::resizeEvent(e);
    // Maximised after the pane was placed: keep it centred.
    if (m_pLoginDlg && m_pLoginDlg->parentWidget() == this)
        m_pLoginDlg->PlaceOver(rect());
}

LRESULT ZrUserFullScreenLoginDlg::OnMessageClose(WPARAM wParam, LPARAM)
{
    // The pane's 1 becomes IDOK and its 0 becomes IDCANCEL.
    EndDialog(wParam != 0 ? IDOK : IDCANCEL);
    return 0;
}

int ZrUserFullScreenLoginDlg::OpenUserLogin()
{
    bool first = false;
    if (!ZrLoginFlow::CheckStore(first))
        return 2;
    ZrUserFullScreenLoginDlg dlg(nullptr);
    return ZrLoginFlow::Run(dlg, dlg.m_pLoginDlg->m_userInfo, first);
}
