/*
 * Takes a user name and password, has ZrUserInfoMgr check them and ends with IDOK once they are
 * accepted; a refusal leaves the pane open for another try. One class serves two layouts, chosen
 * by template id in BuildTemplate, while the field contents are set later in OnInitDialog. With a
 * parent widget, a login or Escape is also reported to it by a posted message.
 */
#include "ZrUserUI/ZrUserUI/ZrUserLoginDlg.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "ZrTool/platform/ZrWindow.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/ZrWnd/ZrWndBinding.h"
#include "ZrUser/ZrUser/ZrUserInfoMgr.h"
#include "ZrUserUI/ZrUserUI/ZrLoginFlow.h"

ZrUserLoginDlg::ZrUserLoginDlg(QWidget* parent) : ZrUserLoginDlg(1000, parent) {}

ZrUserLoginDlg::ZrUserLoginDlg(int templateId, QWidget* parent) : ZrDialog(templateId, parent)
{
    BuildTemplate();
}

void ZrUserLoginDlg::BuildTemplate()
{
    setWindowFlag(Qt::FramelessWindowHint, true);
    m_userEdit = new QLineEdit(this);
    m_pwdEdit = new QLineEdit(this);
    m_pwdEdit->setEchoMode(QLineEdit::Password);
    m_btnLogin = new QPushButton(QStringLiteral("登录"), this);
    // The captions of the two edits, at their left.
    auto caption = [this](const char* text, int x, int y) {
        auto* label = new QLabel(QString::fromUtf8(text), this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (m_nIDTemplate == 1027) {
            // Over the dark background picture.
            QPalette p = label->palette();
            p.setColor(QPalette::WindowText, Qt::white);
            label->setPalette(p);
        }
        // In dialog units: an edit at x 480 gets a caption from 430 to 476, a gap of 4. Both share
        // y and height, so their texts line up.
        Place(label, -1, QRect(x - 50, y, 46, 14));
    };
    if (m_nIDTemplate == 1027) {
        setFixedSize(DluSize(742, 385));
        caption("用户名：", 480, 150);
        caption("密码：", 480, 180);
        Place(m_userEdit, 1002, QRect(480, 150, 113, 14));
        Place(m_pwdEdit, 1003, QRect(480, 180, 113, 14));
        Place(m_btnLogin, 1020, QRect(460, 215, 155, 29));
    } else {
        setFixedSize(DluSize(355, 181));
        caption("用户名：", 150, 60);
        caption("密码：", 150, 85);
        Place(m_userEdit, 1002, QRect(150, 60, 113, 14));
        Place(m_pwdEdit, 1003, QRect(150, 85, 113, 14));
        Place(m_btnLogin, 1020, QRect(130, 120, 155, 29));
        AddButton(1, QStringLiteral("确定"), QRect(0, 0, 1, 1))->hide();
        AddButton(2, QStringLiteral("取消"), QRect(0, 0, 1, 1))->hide();
    }
    // Without auto-default a focused button passes Enter on to keyPressEvent.
    m_btnLogin->setAutoDefault(false);
    connect(m_btnLogin, &QPushButton::clicked, this, [this] { OnBnClickedButton1(); });
}

BOOL ZrUserLoginDlg::OnInitDialog()
{
    ZrDialog::OnInitDialog();
    m_userEdit->setMaxLength(32);
    m_userEdit->setText(QString::fromStdString(m_userInfo.m_userName));
    // Whatever the caller put into m_userInfo, no password is pre-filled.
    m_pwdEdit->setMaxLength(32);
    m_pwdEdit->clear();
    m_userEdit->setFocus();
    // A child widget moves in its parent's coordinates, a top-level one in those of the screen.
    // With neither at hand, the empty rectangle makes PlaceOver do nothing.
    PlaceOver(parentWidget() ? parentWidget()->rect() : (screen() ? screen()->availableGeometry() : QRect()));
    return FALSE;
}

void ZrUserLoginDlg::PlaceOver(const QRect& area)
{
    if (!area.isValid())
        return;
    // Example for areas starting at x 0 and a pane 1000 wide: in 1600, centring gives 799 - 499 =
    // 300, below the limit of 600, and stays. In 800, centring gives -100 but the limit is -200,
    // so the pane's right edge meets the area's.
    QPoint at = area.center() - rect().center();
    // A pane wider than the screen keeps its right half, the fields, on it.
    at.setX(std::min(at.x(), area.right() + 1 - width()));
    move(at);
}

void ZrUserLoginDlg::OnBnClickedButton1()
{
    const std::string name = m_userEdit->text().trimmed().toStdString();
    std::string pwd = m_pwdEdit->text().trimmed().toStdString();
    ZrUserInfoMgr* mgr = ZrUserInfoMgr::GetInstance();
    const bool ok = mgr->LogIn(name, pwd);
    std::fill(pwd.begin(), pwd.end(), '\0');
    if (ok) {
        // Posted rather than sent, so the pane has ended before the parent handles the message and
        // closes in turn.
        PostToParent(1);
        EndDialog(IDOK);
        return;
    }
    // LogIn only says yes or no; this value picks the message. The failed check is tested first,
    // then a positive number is shown as seconds to wait, so 30 gives "请30秒后再试".
    const int wait = mgr->GetLoginWaitSeconds(name);
    ZrMessageBox(this,
                 wait == ZrUserInfoMgr::kLoginCheckFailed ? QStringLiteral("严重错误：数据库连接失败！")
                 : wait > 0                               ? QStringLiteral("登录失败，请%1秒后再试").arg(wait)
                                                          : QStringLiteral("登录失败"),
                 QString(), MB_OK);
    // A refused password is typed afresh.
    m_pwdEdit->clear();
    m_userEdit->setFocus();
}

void ZrUserLoginDlg::PostToParent(WPARAM wParam)
{
    if (QWidget* parent = parentWidget())
        PostMessage(ZrWndBinding::HwndOf(parent), WM_LOGIN_CLOSE, wParam, 0);
}

void ZrUserLoginDlg::keyPressEvent(QKeyEvent* e)
{
    // Escape and Enter return without reaching the base class, so a pane that only reports Escape
    // to its parent stays open itself.
    switch (e->key()) {
    case Qt::Key_Escape:
        // Over the full-screen login the parent decides; alone, Escape gives up.
        if (parentWidget())
            PostToParent(0);
        else
            EndDialog(IDCANCEL);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        OnBnClickedButton1();
        return;
    default:
        ZrDialog::keyPressEvent(e);
    }
}

int ZrUserLoginDlg::OpenUserLogin()
{
    bool first = false;
    // A store that fails the check ends the login with 2 before a dialog is built.
    if (!ZrLoginFlow::CheckStore(first))
        return 2;
    ZrUserLoginDlg dlg(nullptr);
    return ZrLoginFlow::Run(dlg, dlg.m_userInfo, first);
}
