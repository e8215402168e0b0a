/*
 * Shows the parameters of an integration method as a form and writes them back. Values travel in
 * two steps: Flush turns the method's numbers into the text members and Exchange puts those into
 * the edits; Done runs the same path backwards. The kFields table ties each edit to its text
 * member, so the form's layout and the exchange follow one list. A derived page that passes
 * another template number gets no form, and the code that looks for form widgets skips what it
 * doesn't find.
 */
#include "ZrCDS/ProcessView/IntegralParameter_DlgBase.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include "ZrCDS/IntegralInfo/IntegralInfo.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUI/Edit/CEditNumber.h"
#include "ZrUI/RecourceChange/ResourceChange.h"

namespace {

constexpr int kFormTemplate = 15214;

struct Field {
    const char* label;
    int labelId;
    int editId;
    QString IntegralParameter_DlgBase::*text;
    bool hidden;
};

// An edit is found again by editId, kept as its object name. A labelId of 0 means that the label's
// text stays fixed; a null text member keeps the edit out of Exchange, as for the start and end
// times.
const Field kFields[] = {
    {"最小峰宽[sec]：", 0, 1046, &IntegralParameter_DlgBase::m_strWidth, false},
    {"最小峰高：", 1117, 1048, &IntegralParameter_DlgBase::m_strMinHeight, false},
    {"最小斜率：", 1119, 1047, &IntegralParameter_DlgBase::m_strSlope, false},
    {"最小峰面积：", 1118, 1049, &IntegralParameter_DlgBase::m_strMinArea, false},
    {"开始时间[min]：", 0, 1050, nullptr, false},
    {"结束时间[min]：", 0, 1051, nullptr, false},
    {"漂移：", 0, 1002, &IntegralParameter_DlgBase::m_strDrift, true},
    {"T. DBL[min]：", 0, 1003, &IntegralParameter_DlgBase::m_strTDBL, true},
};

QString Text(double v)
{
    return QString::fromStdString(ZrTool::DoubleToStr(v));
}

}  // namespace

IntegralParameter_DlgBase::IntegralParameter_DlgBase(IntegralInfo* method, OpenFlag flag, QWidget* parent)
    : IntegralParameter_DlgBase(kFormTemplate, method, flag, parent)
{
}

IntegralParameter_DlgBase::IntegralParameter_DlgBase(int templateId, IntegralInfo* method, OpenFlag flag,
                                                     QWidget* parent)
    : CSubDlgBase(templateId, flag, parent), m_pIntegral(method)
{
    // A page with its own template leaves m_pRisingTrend null, hence the null checks in Flush and
    // Done.
    if (templateId == kFormTemplate)
        BuildForm();
}

void IntegralParameter_DlgBase::BuildForm()
{
    int y = 6;
    for (const Field& f : kFields) {
        auto* label = new QLabel(QString::fromUtf8(f.label), this);
        if (f.labelId)
            label->setObjectName(QString::number(f.labelId));
        label->setGeometry(ZrDialog::DluRect(6, y + 2, 80, 10));
        auto* edit = new CEditNumber(this);
        edit->setObjectName(QString::number(f.editId));
        edit->setGeometry(ZrDialog::DluRect(90, y, 60, 12));
        // textEdited reports only the user's typing, so the setText calls in Exchange don't count
        // as edits.
        connect(edit, &QLineEdit::textEdited, this, [this] { OnEditChanged(); });
        label->setVisible(!f.hidden);
        edit->setVisible(!f.hidden);
        // A hidden field takes no height: the six visible ones stand at 6, 22, 38, 54, 70 and 86,
        // and the rising trend follows at 102, where the two hidden edits also lie. The hidden
        // edits still carry drift and T. DBL through Exchange, so Done writes them back.
        if (!f.hidden)
            y += 16;
    }
    auto* label = new QLabel(QStringLiteral("上升趋势（点数）："), this);
    label->setGeometry(ZrDialog::DluRect(6, y + 2, 80, 10));
    m_pRisingTrend = new QSpinBox(this);
    m_pRisingTrend->setObjectName(QStringLiteral("1105"));
    m_pRisingTrend->setRange(1, 100);
    m_pRisingTrend->setGeometry(ZrDialog::DluRect(90, y, 60, 12));
    // Unlike textEdited, valueChanged also fires when Flush sets a different value from code.
    connect(m_pRisingTrend, &QSpinBox::valueChanged, this, [this] { OnEditChanged(); });
    y += 16;
    auto* help = new QLabel(QStringLiteral("判断峰起点，斜率持续大于最小斜率的点的个数。"), this);
    help->setGeometry(ZrDialog::DluRect(6, y, 160, 10));
    y += 14;
    auto* negative = new QCheckBox(QStringLiteral("禁判负峰"), this);
    negative->setObjectName(QStringLiteral("1109"));
    negative->setGeometry(ZrDialog::DluRect(6, y, 80, 12));
    resize(ZrDialog::DluSize(170, y + 18));
}

void IntegralParameter_DlgBase::CreateWnd(QWidget* parent)
{
    ResourceChange change(QStringLiteral("ZrCDS.dll"));
    CSubDlgBase::CreateWnd(parent);
}

BOOL IntegralParameter_DlgBase::OnInitDialog()
{
    CSubDlgBase::OnInitDialog();
    if (m_nIDTemplate == kFormTemplate) {
        InitUnit();
        Flush();
        // Must follow Flush, whose setValue on the spin box can report a change that the user
        // never made.
        SetChanged(false);
    }
    return TRUE;
}

void IntegralParameter_DlgBase::InitUnit()
{
    // Searches by object name; only labels given a labelId in kFields can be found here.
    auto set = [this](int id, const QString& text) {
        if (auto* label = findChild<QLabel*>(QString::number(id)))
            label->setText(text);
    };
    set(1117, QStringLiteral("最小峰高[%1]：").arg(m_strYUnit));
    set(1119, QStringLiteral("最小斜率[(%1)/min]：").arg(m_strYUnit));
    set(1118, QStringLiteral("最小面积[%1*min]：").arg(m_strYUnit));
}

void IntegralParameter_DlgBase::UpdateIntegral(IntegralInfo* method)
{
    // With a null method Flush returns early: the old texts stay on the form and Done answers
    // false.
    m_pIntegral = method;
    Flush();
}

void IntegralParameter_DlgBase::Exchange(bool toForm)
{
    for (const Field& f : kFields) {
        auto* edit = findChild<QLineEdit*>(QString::number(f.editId));
        if (edit == nullptr || f.text == nullptr)
            continue;
        if (toForm)
            edit->setText(this->*f.text);
        else
            this->*f.text = edit->text();
    }
}

void IntegralParameter_DlgBase::Flush()
{
    if (m_pIntegral == nullptr)
        return;
    m_strWidth = Text(m_pIntegral->Width);
    m_strSlope = Text(m_pIntegral->Slope);
    m_strDrift = Text(m_pIntegral->Drift);
    m_strTDBL = Text(m_pIntegral->TDBL);
    m_strMinHeight = Text(m_pIntegral->MinHeight);
    m_strMinArea = Text(m_pIntegral->MinArea);
    Exchange(true);
    // The spin box clamps to its range of 1 to 100, so a stored 0 would show as 1 and Done would
    // then write 1.
    if (m_pRisingTrend != nullptr)
        m_pRisingTrend->setValue(m_pIntegral->RisingTrend);
}

bool IntegralParameter_DlgBase::Done()
{
    if (m_pIntegral == nullptr)
        return false;
    Exchange(false);
    m_pIntegral->Width = m_strWidth.toDouble();
    m_pIntegral->Slope = m_strSlope.toDouble();
    m_pIntegral->Drift = m_strDrift.toDouble();
    m_pIntegral->TDBL = m_strTDBL.toDouble();
    m_pIntegral->MinHeight = m_strMinHeight.toDouble();
    m_pIntegral->MinArea = m_strMinArea.toDouble();
    if (m_pRisingTrend != nullptr)
        m_pIntegral->RisingTrend = m_pRisingTrend->value();
    return true;
}
