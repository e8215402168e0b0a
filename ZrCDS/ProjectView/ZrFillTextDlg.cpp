/*
 * Asks for fill texts, fill numbers and row counts in three small modal dialogs. Each static
 * function builds its dialog on the stack, copies the caller's starting values into the members
 * and runs it; OnInitDialog moves the members into the edits and OnOK moves the edits back. The
 * caller's variables are written only after IDOK, so a cancelled fill leaves them as they were.
 */
#include "ZrCDS/ProjectView/ZrFillTextDlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Edit/CEditNumber.h"
#include "ZrUI/RecourceChange/ResourceChange.h"

#include <QPushButton>

namespace {

// An empty edit counts as 0: the edit's own range would make it the minimum.
int Whole(CEditNumber* edit)
{
    return edit->text().trimmed().isEmpty() ? 0 : edit->GetIValue();
}

CEditNumber* NumberEdit(QWidget* parent, int decimals, float minimum, float maximum)
{
    auto* edit = new CEditNumber(parent);
    edit->SetDLen(decimals);
    edit->SetLimit(minimum, maximum);
    return edit;
}

} // namespace

ZrFillTextDlg::ZrFillTextDlg(QWidget* parent) : ZrDialog(109, parent)
{
    setWindowTitle(QStringLiteral("填充"));
    resize(DluSize(170, 80));
    Place(new QLabel(QStringLiteral("内容："), this), -1, QRect(7, 9, 30, 10));
    m_editText = new QLineEdit(this);
    m_editText->setMaxLength(50);
    Place(m_editText, 1006, QRect(40, 7, 120, 14));
    Place(new QLabel(QStringLiteral("行数："), this), -1, QRect(7, 27, 30, 10));
    m_editRows = NumberEdit(this, 0, 1, 100);
    Place(m_editRows, 1005, QRect(40, 25, 50, 14));
    m_checkStep = new QCheckBox(QStringLiteral("设置步长"), this);
    Place(m_checkStep, 5008, QRect(7, 45, 50, 12));
    m_editStep = NumberEdit(this, 0, 1, 10000);
    Place(m_editStep, 1007, QRect(60, 44, 50, 14));
    connect(AddButton(1, QStringLiteral("确定"), QRect(110, 62, 50, 14), true), &QPushButton::clicked, this,
            [this] { OnOK(); });
}

BOOL ZrFillTextDlg::OnInitDialog()
{
    // Only hidden, not removed: OnOK still reads the step edit, which is why it must hold a value
    // either way.
    m_checkStep->setVisible(m_bShowStep);
    m_editStep->setVisible(m_bShowStep);
    m_editText->setText(m_result.text);
    m_editStep->setText(QString::number(m_result.step));
    return TRUE;
}

void ZrFillTextDlg::OnOK()
{
    const QString text = m_editText->text();
    const int rows = Whole(m_editRows);
    // A hidden check box does not count, so a caller that offered no step gets bStep false.
    const bool bStep = m_bShowStep && m_checkStep->isChecked();
    const int step = Whole(m_editStep);
    // The step matters only when the box is ticked. With the box clear an empty step passes and is
    // stored as 0, so a caller has to look at bStep before using step.
    if (text.isEmpty() || rows <= 0 || (bStep && step <= 0))
        return;
    m_result.text = text;
    m_result.rows = rows;
    m_result.bStep = bStep;
    m_result.step = step;
    EndDialog(IDOK);
}

bool ZrFillTextDlg::GetFillText(ZrFillText& result, const QString& initial, bool showStep)
{
    // Declared before the dialog and therefore destroyed after it, so it spans the dialog's whole
    // life.
    ResourceChange change(QStringLiteral("ZrCDS.dll"));
    ZrFillTextDlg dlg;
    dlg.m_result.text = initial;
    dlg.m_bShowStep = showStep;
    if (dlg.DoModal() != IDOK)
        return false;
    result = dlg.m_result;
    return true;
}

ZrFillNumberDlg::ZrFillNumberDlg(QWidget* parent) : ZrDialog(111, parent)
{
    setWindowTitle(QStringLiteral("填充"));
    resize(DluSize(170, 80));
    Place(new QLabel(QStringLiteral("内容："), this), -1, QRect(7, 9, 30, 10));
    m_editText = new CEditNumber(this);
    Place(m_editText, 1008, QRect(40, 7, 120, 14));
    Place(new QLabel(QStringLiteral("行数："), this), -1, QRect(7, 27, 30, 10));
    m_editRows = NumberEdit(this, 0, 1, 100);
    Place(m_editRows, 1005, QRect(40, 25, 50, 14));
    m_checkStep = new QCheckBox(QStringLiteral("设置步长"), this);
    Place(m_checkStep, 5008, QRect(7, 45, 50, 12));
    m_editStep = NumberEdit(this, 0, 1, 100);
    Place(m_editStep, 1007, QRect(60, 44, 50, 14));
    connect(AddButton(1, QStringLiteral("确定"), QRect(110, 62, 50, 14), true), &QPushButton::clicked, this,
            [this] { OnOK(); });
}

BOOL ZrFillNumberDlg::OnInitDialog()
{
    // Decimals and range are set before the text goes in. Without m_bLimit the edit keeps the
    // range it was created with, and m_min and m_max are ignored.
    m_editText->SetDLen(m_decimals);
    if (m_bLimit)
        m_editText->SetLimit(m_min, m_max);
    m_editText->setText(m_text);
    m_editStep->setText(QString::number(m_step));
    m_checkStep->setVisible(m_bShowStep);
    m_editStep->setVisible(m_bShowStep);
    return TRUE;
}

void ZrFillNumberDlg::OnOK()
{
    // Emptiness is tested on the raw text, because a number read from the edit could not tell an
    // empty field from a real value. The accepted text is then rebuilt from the number with
    // m_decimals places: at two decimals "1.5" comes back as "1.50".
    const QString text = m_editText->text().trimmed();
    const int rows = Whole(m_editRows);
    if (text.isEmpty() || rows <= 0)
        return;
    // The range check of the edit runs on reading.
    m_text = QString::number(m_editText->GetDValue(), 'f', m_decimals);
    m_rows = rows;
    m_step = Whole(m_editStep);
    EndDialog(IDOK);
}

bool ZrFillNumberDlg::GetFillNumber(int& rows, QString& text, int& step, int decimals, bool limit, float minimum,
                                    float maximum, bool showStep)
{
    ResourceChange change(QStringLiteral("ZrCDS.dll"));
    ZrFillNumberDlg dlg;
    dlg.m_text = text;
    // A step of zero or less is offered as 1, the lowest value the step edit accepts.
    dlg.m_step = step > 0 ? step : 1;
    dlg.m_decimals = decimals;
    dlg.m_bLimit = limit;
    dlg.m_min = minimum;
    dlg.m_max = maximum;
    dlg.m_bShowStep = showStep;
    if (dlg.DoModal() != IDOK)
        return false;
    rows = dlg.m_rows;
    text = dlg.m_text;
    step = dlg.m_step;
    return true;
}

ZrSetRowsDlg::ZrSetRowsDlg(QWidget* parent) : ZrDialog(107, parent)
{
    setWindowTitle(QStringLiteral("设置行数"));
    resize(DluSize(150, 50));
    Place(new QLabel(QStringLiteral("行数："), this), -1, QRect(7, 9, 30, 10));
    // The range starts at 0 here, while the fill dialogs ask for at least 1 row.
    m_editRows = NumberEdit(this, 0, 0, 2000);
    Place(m_editRows, 1005, QRect(40, 7, 100, 14));
    connect(AddButton(1, QStringLiteral("确定"), QRect(36, 30, 50, 14), true), &QPushButton::clicked, this,
            [this] { OnOK(); });
    connect(AddButton(2, QStringLiteral("取消"), QRect(90, 30, 50, 14)), &QPushButton::clicked, this,
            [this] { OnCancel(); });
}

BOOL ZrSetRowsDlg::OnInitDialog()
{
    m_editRows->setText(QString::number(m_rows));
    return TRUE;
}

void ZrSetRowsDlg::OnOK()
{
    // An empty edit gives 0 and still closes the dialog, unlike in the fill dialogs.
    m_rows = Whole(m_editRows);
    EndDialog(IDOK);
}

int ZrSetRowsDlg::GetRows()
{
    ResourceChange change(QStringLiteral("ZrCDS.dll"));
    ZrSetRowsDlg dlg;
    // An entered 0 and a cancel look the same to the caller, so 0 has to mean "change nothing"
    // there.
    return dlg.DoModal() == IDOK ? dlg.m_rows : 0;
}
