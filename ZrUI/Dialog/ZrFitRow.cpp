#include "ZrUI/Dialog/ZrFitRow.h"

#include <QPushButton>
#include <QWidget>

#include <algorithm>

void ZrFitRow(const std::vector<QWidget*>& row, int gap)
{
    bool first = true;
    int right = 0;
    for (QWidget* w : row) {
        QRect g = w->geometry();
        // A push button's size hint has a least width of its style's, not
        // its text's: placed buttons keep theirs.
        if (!qobject_cast<QPushButton*>(w))
            g.setWidth(std::max(g.width(), w->sizeHint().width()));
        if (!first && g.left() < right + gap)
            g.moveLeft(right + gap);
        w->setGeometry(g);
        right = g.left() + g.width();
        first = false;
    }
}
