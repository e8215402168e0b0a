/*
 * Sets the title at construction and leaves size, labels and button to OnInitDialog, where the
 * labels become children that Qt deletes with the dialog.
 */
#include "OrvelLab/ZrFrameDoc/CAboutDlg.h"

#include <QLabel>
#include <QPushButton>

#include "OrvelLab/ZrFrameDoc/COrvelLabApp.h"

CAboutDlg::CAboutDlg(QWidget* parent) : ZrDialog(100, parent)
{
    setWindowTitle(QStringLiteral("关于 OrvelLab"));
}

BOOL CAboutDlg::OnInitDialog()
{
    setFixedSize(DluSize(170, 62));
    auto* name = new QLabel(QStringLiteral("OrvelLab"), this);
    Place(name, 1001, QRect(42, 14, 114, 8));
    // Each byte of kVersion becomes one character, so text outside Latin-1 would show wrongly.
    auto* version = new QLabel(QStringLiteral("Version %1").arg(QString::fromLatin1(COrvelLabApp::kVersion)), this);
    Place(version, 1002, QRect(42, 26, 114, 8));
    QPushButton* ok = AddButton(1, QStringLiteral("确定"), QRect(113, 41, 50, 14), true);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    return TRUE;
}
