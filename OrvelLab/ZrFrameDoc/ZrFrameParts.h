#pragma once
// Parts the workstation's and the archive viewer's main frames make alike.
#include <map>

class QDockWidget;
class QLabel;
class QMainWindow;
class QMdiArea;
class QString;

namespace ZrFrameParts {

// The frame's document area "MDIClient": tabs that close but do not move,
// set as the central widget.
QMdiArea* MakeMdiClient(QMainWindow* frame);

// The status bar: the program's name as its logo, and the readout on the
// right, hidden.
void MakeStatusBar(QMainWindow* frame, const QString& programName, QLabel*& logo, QLabel*& readout);

// The width of the side panes: their titles and, with names, the names in
// their lists show whole, up to the width a pane is made with. With
// onlyWiden, panes already that wide keep their width.
void FitPaneWidths(QMainWindow* frame, const std::map<int, QDockWidget*>& panes, bool onlyWiden, bool names = true);

} // namespace ZrFrameParts
