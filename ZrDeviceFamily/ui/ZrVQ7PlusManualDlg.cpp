/*
 * Turns a mode and an optional pump into a fixed-size confirmation box: the constructor only
 * stores them, and OnInitDialog builds title, text and buttons from them before the user answers.
 */
#include "ZrDeviceFamily/ui/ZrVQ7PlusManualDlg.h"

#include <QLabel>
#include <QPushButton>

#include "ZrDevicePlus/SubDevice/ZrSubDevice.h"
#include "ZrUI/Dialog/ZrMessageBox.h"

ZrVQ7PlusManualDlg::ZrVQ7PlusManualDlg(int mode, ZrSubDevice* perPump, QWidget* parent)
    : ZrDialog(0, parent), m_mode(mode), m_perPump(perPump)
{
}

BOOL ZrVQ7PlusManualDlg::OnInitDialog()
{
    // Mode 1 alone selects the wash texts; any other value falls back to the injection texts.
    const bool wash = m_mode == 1;
    QString title = wash ? QStringLiteral("清洗") : QStringLiteral("手动进样");
    if (m_perPump)
        title += QStringLiteral(" - ") + QString::fromStdString(m_perPump->m_name);
    setWindowTitle(title);
    setFixedSize(DluSize(200, 70));
    auto* text = new QLabel(wash ? QStringLiteral("进样已全部完成，点击“确定”后蠕动泵开始清洗。")
                                 : QStringLiteral("请将样品接到进样口，点击“确定”后蠕动泵开始进样。"),
                            this);
    text->setWordWrap(true);
    Place(text, IDC_TEXT, QRect(10, 10, 180, 28));
    AddButton(IDOK, QStringLiteral("确定"), QRect(80, 48, 50, 14), true);
    AddButton(IDCANCEL, QStringLiteral("取消"), QRect(140, 48, 50, 14));
    // The buttons are found again by object name, the decimal text of their id, so this must
    // follow both AddButton calls.
    connect(findChild<QPushButton*>(QString::number(IDOK)), &QPushButton::clicked, this, [this] { OnOK(); });
    connect(findChild<QPushButton*>(QString::number(IDCANCEL)), &QPushButton::clicked, this, [this] { OnCancel(); });
    return TRUE;
}
