/*
 * Builds four number fields and a button that sends their contents to m_fnSetRange. SetValues
 * fills the fields, OnSet reads them back, and nothing is kept in between: the field texts are the
 * only copy of the range.
 */
#include "ZrCDS/ProcessView/ZrSetRangeDlg.h"

#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "ZrUI/Edit/CEditNumber.h"

namespace {
CEditNumber* NumberField(QWidget* parent, const char* id)
{
    auto* edit = new CEditNumber(parent);
    edit->setObjectName(QString::fromLatin1(id));
    edit->SetDLen(2);
    return edit;
}
}

ZrSetRangeDlg::ZrSetRangeDlg(double maxSignal, double minSignal, double maxTime, double minTime,
                             QWidget* parent)
    : QDialog(parent, Qt::Tool)
{
    setWindowTitle(QStringLiteral("设置显示量程范围"));
    m_maxSignal = NumberField(this, "1134");
    m_minSignal = NumberField(this, "1003");
    m_maxTime = NumberField(this, "1135");
    m_minTime = NumberField(this, "1005");
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("最大信号："), m_maxSignal);
    form->addRow(QStringLiteral("最小信号："), m_minSignal);
    form->addRow(QStringLiteral("最大时间："), m_maxTime);
    form->addRow(QStringLiteral("最小时间："), m_minTime);
    auto* set = new QPushButton(QStringLiteral("设置"), this);
    set->setObjectName(QStringLiteral("1001"));
    connect(set, &QPushButton::clicked, this, [this] { OnSet(); });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(set);
    SetValues(maxSignal, minSignal, maxTime, minTime);
}

void ZrSetRangeDlg::SetValues(double maxSignal, double minSignal, double maxTime, double minTime)
{
    // Fixed to two decimals, so OnSet later reads the rounded number: 1234.5678 is shown and sent
    // on as 1234.57.
    m_maxSignal->setText(QString::number(maxSignal, 'f', 2));
    m_minSignal->setText(QString::number(minSignal, 'f', 2));
    m_maxTime->setText(QString::number(maxTime, 'f', 2));
    m_minTime->setText(QString::number(minTime, 'f', 2));
}

void ZrSetRangeDlg::OnSet()
{
    if (m_fnSetRange)
        m_fnSetRange(m_minSignal->text().toDouble(), m_maxSignal->text().toDouble(),
                     m_minTime->text().toDouble(), m_maxTime->text().toDouble());
}
