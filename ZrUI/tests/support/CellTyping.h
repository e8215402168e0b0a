#pragma once
// Typing into a report grid's cell as the user does: F2 opens the cell's
// in-place editor, Ctrl+A selects its text, the keys replace it (or the
// text is set whole, as a paste or an input method does), Enter commits.
#include <QLineEdit>
#include <QTest>

#include "ZrUI/Report/CXTPReportControl.h"
#include "ZrUI/tests/support/ZrUITestHooks.h"

namespace CellTyping {

// The open in-place line editor: a closed one may still await deletion.
inline QLineEdit* OpenLineEditor(CXTPReportControl& grid)
{
    QLineEdit* found = nullptr;
    for (QLineEdit* e : grid.viewport()->findChildren<QLineEdit*>(QStringLiteral("InplaceEdit")))
        found = e->isVisible() ? e : found;
    return found;
}

// F2 on the cell; its line editor, or null when none opened.
inline QLineEdit* OpenCellEditor(CXTPReportControl& grid, int row, int column)
{
    grid.setFocus();
    grid.setCurrentIndex(grid.IndexOf(grid.GetRows()->GetAt(row), column));
    QTest::keyClick(&grid, Qt::Key_F2);
    return OpenLineEditor(grid);
}

// Ctrl+A, then the keys of text (Backspace for an empty text) or, unless
// keys, the text set whole.
inline void Enter(QLineEdit& edit, const QString& text, bool keys)
{
    if (!keys) {
        edit.setText(text);
        return;
    }
    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(&edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(&edit, text);
}

// Types text into the cell and presses Enter; false when no editor opened
// or it did not close. What the commit put off until the editor closed (a
// reason asked) has run by then, as before the user's next key or click.
inline bool Type(CXTPReportControl& grid, int row, int column, const QString& text, bool keys = true)
{
    QLineEdit* edit = OpenCellEditor(grid, row, column);
    if (!edit)
        return false;
    Enter(*edit, text, keys);
    QTest::keyClick(edit, Qt::Key_Return);
    const bool closed = PumpUntil([&] { return !grid.IsEditing(); });
    QApplication::processEvents();
    return closed;
}

} // namespace CellTyping
