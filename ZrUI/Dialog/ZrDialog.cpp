/*
 * Gives dialogs built in code a template-like life cycle on top of QDialog. DoModal,
 * CreateModeless and showEvent all pass through EnsureInitDialog, so whichever comes first
 * triggers OnInitDialog. Place stores a control's id as its object name, which is how GetDlgItem
 * finds it again.
 */
#include "ZrUI/Dialog/ZrDialog.h"

#include <QPushButton>
#include <QShowEvent>

ZrDialog::ZrDialog(int templateId, QWidget* parent) : QDialog(parent), m_nIDTemplate(templateId) {}

void ZrDialog::EnsureInitDialog()
{
    if (m_bInited)
        return;
    // Set before the call, so that a show from inside OnInitDialog does not run it a second time.
    m_bInited = true;
    OnInitDialog();
}

int ZrDialog::DoModal()
{
    EnsureInitDialog();
    return exec() == QDialog::Accepted ? 1 : 2;
}

BOOL ZrDialog::CreateModeless(QWidget* parent, bool child)
{
    if (parent)
        setParent(parent, child ? Qt::Widget : Qt::Dialog);
    EnsureInitDialog();
    show();
    return TRUE;
}

void ZrDialog::EndDialog(int result)
{
    done(result == 1 ? QDialog::Accepted : QDialog::Rejected);
    setResult(result == 1 ? QDialog::Accepted : QDialog::Rejected);
}

QWidget* ZrDialog::GetDlgItem(int id) const
{
    return findChild<QWidget*>(QString::number(id));
}

QRect ZrDialog::DluRect(int x, int y, int cx, int cy)
{
    // Base units of the 8-point dialog font at 96 dpi: 6 x 13 pixels.
    return QRect(x * 6 / 4, y * 13 / 8, cx * 6 / 4, cy * 13 / 8);
}

QSize ZrDialog::DluSize(int cx, int cy)
{
    // Integer division drops the fraction: 248 x 198 units become 372 x 321 pixels.
    return QSize(cx * 6 / 4, cy * 13 / 8);
}

void ZrDialog::showEvent(QShowEvent* e)
{
    EnsureInitDialog();
    QDialog::showEvent(e);
}

QPushButton* ZrDialog::AddButton(int id, const QString& text, const QRect& dlu, bool isDefault)
{
    auto* b = new QPushButton(text, this);
    Place(b, id, dlu);
    // Qt makes buttons in a dialog auto-default, which would let a focused button take Enter from
    // the default one.
    b->setAutoDefault(false);
    b->setDefault(isDefault);
    return b;
}

void ZrDialog::Place(QWidget* w, int id, const QRect& dlu)
{
    w->setParent(this);
    w->setObjectName(QString::number(id));
    w->setGeometry(DluRect(dlu.x(), dlu.y(), dlu.width(), dlu.height()));
}

void ZrDialog::GrowWithWindow(QWidget* widget, const QRect& dlu, const QSize& templ,
                              std::initializer_list<QWidget*> below, int& shift)
{
    // Never smaller than the template, where the widgets below would move
    // over the widget.
    setMinimumSize(DluSize(templ.width(), templ.height()));
    const QSize gained = size() - DluSize(templ.width(), templ.height());
    if (widget)
        widget->setGeometry(
            DluRect(dlu.x(), dlu.y(), dlu.width(), dlu.height()).adjusted(0, 0, gained.width(), gained.height()));
    // Only the difference from the last call is applied: with shift 20 and a gain of 50 the
    // widgets move down 30. When the window shrinks the step is negative and they move back up.
    const int step = gained.height() - shift;
    for (QWidget* w : below)
        w->move(w->x(), w->y() + step);
    shift = gained.height();
}
