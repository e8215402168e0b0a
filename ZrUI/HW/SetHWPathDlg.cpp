/*
 * Lets the user type or browse for the path of "HW.exe" and hands it back in m_strPath. That field
 * starts as the caller's path and is overwritten on accepting, so after a cancel it still holds
 * the old value.
 */
#include "ZrUI/HW/SetHWPathDlg.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

SetHWPathDlg::SetHWPathDlg(const QString& path, QWidget* parent) : QDialog(parent), m_strPath(path)
{
    setObjectName(QStringLiteral("2000"));
    setWindowTitle(QStringLiteral("设置千谱工作站路径"));
    m_edit = new QLineEdit(path, this);
    m_edit->setObjectName(QStringLiteral("2002"));
    auto* browse = new QToolButton(this);
    browse->setText(QStringLiteral("..."));
    auto* change = new QPushButton(QStringLiteral("更改"), this);
    change->setObjectName(QStringLiteral("2001"));
    change->setDefault(true);
    auto* row = new QHBoxLayout;
    row->addWidget(m_edit, 1);
    row->addWidget(browse);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(change, 0, Qt::AlignRight);
    resize(420, sizeHint().height());
    connect(browse, &QToolButton::clicked, this, &SetHWPathDlg::OnBrowse);
    connect(change, &QPushButton::clicked, this, &SetHWPathDlg::accept);
}

void SetHWPathDlg::OnBrowse()
{
    const QString file = QFileDialog::getOpenFileName(this, QString(), m_edit->text(),
                                                      QStringLiteral("Text Files(HW.exe) (HW.exe)"));
    // An empty name means the file dialog was cancelled; the text typed so far then stays.
    if (!file.isEmpty())
        m_edit->setText(file);
}

void SetHWPathDlg::accept()
{
    // Stored before the base call, because QDialog::accept() emits the dialog's signals and slots
    // connected to them may already read m_strPath.
    m_strPath = m_edit->text();
    QDialog::accept();
}
