#pragma once
// Rows of controls placed in dialog units that must still show their texts
// whole in the font in use.
#include <vector>

class QWidget;

// A row of placed controls, left to right, each but push buttons widened to
// what its text needs (its size hint); a control then too close to the one
// before moves right to keep gap pixels from it.
void ZrFitRow(const std::vector<QWidget*>& row, int gap = 4);
