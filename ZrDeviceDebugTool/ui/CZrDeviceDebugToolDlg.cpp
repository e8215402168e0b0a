/*
 * Lays out the main window and the about box, and opens the modal dialogs reached from the main
 * window. Each constructor creates its controls and connects their clicks, while OnInitDialog adds
 * the about entry. The K3 button leads to the service dialog, which does the device work.
 */
#include "ZrDeviceDebugTool/ui/CZrDeviceDebugToolDlg.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "ZrDeviceDebugTool/ui/ZrDebugK3Dlg.h"

CAboutDlg::CAboutDlg(QWidget* parent) : ZrDialog(100, parent)
{
    setWindowTitle(QStringLiteral("关于 ZrDeviceDebugTool"));
    setFixedSize(DluSize(170, 62));
    auto* text = new QLabel(QStringLiteral("ZrDeviceDebugTool，1.0 版"), this);
    Place(text, 0, QRect(42, 14, 114, 8));
    auto* ok = AddButton(1, QStringLiteral("确定"), QRect(113, 41, 50, 14), true);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
}

CZrDeviceDebugToolDlg::CZrDeviceDebugToolDlg(QWidget* parent) : ZrDialog(102, parent)
{
    setWindowTitle(QStringLiteral("ZrDeviceDebugTool"));
    setFixedSize(DluSize(320, 200));
    auto* ok = AddButton(1, QStringLiteral("确定"), QRect(209, 179, 50, 14), true);
    auto* cancel = AddButton(2, QStringLiteral("取消"), QRect(263, 179, 50, 14));
    auto* k3 = AddButton(1000, QStringLiteral("K3"), QRect(7, 7, 50, 14));
    auto* list = new QComboBox(this);
    Place(list, 1001, QRect(7, 30, 100, 30));
    auto* button1 = AddButton(1002, QStringLiteral("Button1"), QRect(115, 30, 50, 14));
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(k3, &QPushButton::clicked, this, [this] { OnBnClickedK3(); });
    connect(button1, &QPushButton::clicked, this, [] {});
}

BOOL CZrDeviceDebugToolDlg::OnInitDialog()
{
    // The window menu's about item.
    auto* about = new QAction(QStringLiteral("关于 ZrDeviceDebugTool(&A)..."), this);
    connect(about, &QAction::triggered, this, [this] { OnAbout(); });
    addAction(about);
    // With this policy Qt builds the right-click menu from the widget's own actions, so the about
    // entry needs no menu object or event handler.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    return TRUE;
}

void CZrDeviceDebugToolDlg::OnBnClickedK3()
{
    // The dialog lives on the stack, so closing it also destroys its manager; the next click
    // starts again without a connection.
    ZrDebugK3Dlg dlg(nullptr);
    dlg.DoModal();
}

void CZrDeviceDebugToolDlg::OnAbout()
{
    CAboutDlg dlg(this);
    dlg.DoModal();
}
