#pragma once
// The cell editors left open in a program's windows, ended before a command
// reads, stores, sends or rebuilds what they show: the open editor of every
// report grid and the in-place edit of every property grid. The frames'
// command dispatch, a window's close and the windows' shortcuts end them
// here, so a window that owns a grid needs no code of its own for it.
class QWidget;

namespace ZrCellEdits {

// Under root, root included. A text its cell takes is applied as leaving
// the cell applies it, and what the grid's table put off until the editor
// was closed (posted to the grid, as a reason asked outside Qt's commit) is
// done now; a text refused gets its box and its editor is open again with
// it. False then: the command goes no further.
bool EndAll(QWidget* root);
// Under every top-level window of the program (its frame with the windows,
// panes and dialogs in it, and the windows opened beside it).
bool EndAllWindows();

}  // namespace ZrCellEdits
