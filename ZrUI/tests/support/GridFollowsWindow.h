#pragma once
// Maximizes a shown dialog and restores it: its grid keeps its gaps to the
// window's right edge and to the widgets under it, which keep theirs to the
// bottom edge, inside the window; maximized, the grid shows more rows. Made
// smaller than its template, it keeps those gaps too.
// inEach checks more of the dialog once maximized and once restored.
#include <QApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ZrUI/Report/CEditReportPane.h"
#include "ZrUI/tests/support/ReportView.h"

inline void ExpectGridFollowsTheWindow(QWidget& dlg, CEditReportPane& pane, const std::vector<QWidget*>& below,
                                       const std::function<void()>& inEach = {})
{
    ASSERT_FALSE(below.empty());
    // The pane's gap to the right edge, then per widget under it its gap to
    // the pane and to the bottom edge.
    const auto gaps = [&] {
        std::vector<int> out{dlg.width() - pane.geometry().right()};
        for (QWidget* w : below)
            out.insert(out.end(), {w->geometry().top() - pane.geometry().bottom(), dlg.height() - w->geometry().bottom()});
        return out;
    };
    CEditReport& grid = pane.GetReport();
    const QSize normal = dlg.size();
    const std::vector<int> designed = gaps();
    const int rowsNormal = ReportView::RowsInView(grid);
    ASSERT_LT(rowsNormal, grid.model()->rowCount()) << "rows enough to fill a larger grid";

    struct Case {
        const char* what;
        std::function<void()> change;
        bool larger;
    };
    const Case cases[] = {{"maximized", [&] { dlg.showMaximized(); }, true},
                          {"restored", [&] { dlg.showNormal(); }, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        ASSERT_TRUE(QTest::qWaitFor([&] { return (dlg.size() != normal) == c.larger; }, 10000));
        QApplication::processEvents();
        EXPECT_EQ(gaps(), designed);
        for (QWidget* w : below) {
            EXPECT_TRUE(dlg.rect().contains(w->geometry())) << w->objectName().toStdString();
            EXPECT_GT(w->geometry().top(), pane.geometry().bottom()) << w->objectName().toStdString();
        }
        if (c.larger)
            EXPECT_GT(ReportView::RowsInView(grid), rowsNormal);
        else
            EXPECT_EQ(ReportView::RowsInView(grid), rowsNormal);
        if (inEach)
            inEach();
    }

    // Made smaller than its template, it keeps the template's size: the
    // widgets under the grid stay under it.
    dlg.resize(normal / 4);
    QApplication::processEvents();
    EXPECT_EQ(gaps(), designed) << "made smaller";
    for (QWidget* w : below) {
        EXPECT_TRUE(dlg.rect().contains(w->geometry())) << w->objectName().toStdString() << " made smaller";
        EXPECT_GT(w->geometry().top(), pane.geometry().bottom()) << w->objectName().toStdString() << " made smaller";
    }
    dlg.resize(normal);
    QApplication::processEvents();
}
