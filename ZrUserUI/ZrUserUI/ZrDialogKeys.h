#pragma once
// Pages ignore Escape and Enter so their host sees them; the user dialogs
// built on pages run as windows of their own, where Escape cancels and
// Enter saves.
#include <QDialog>
#include <QKeyEvent>

// True when the key was taken: Escape rejects dlg, Enter calls onOk.
template <class OnOk>
bool ZrHandleDialogKeys(QDialog* dlg, QKeyEvent* e, OnOk onOk)
{
    if (!dlg->isWindow() || (e->modifiers() != Qt::NoModifier && e->modifiers() != Qt::KeypadModifier))
        return false;
    switch (e->key()) {
    case Qt::Key_Escape:
        dlg->reject();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        onOk();
        return true;
    default:
        return false;
    }
}
