#pragma once
// One QApplication (offscreen platform) for a widget test program, and the
// grid helpers its tests share.
#include <QApplication>
#include <QItemSelectionModel>
#include <gtest/gtest.h>

#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CXTPReportColumn.h"

class ASQtApp : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!QApplication::instance()) {
            static int argc = 1;
            static char name[] = "ZrAutoSampler_tests";
            static char* argv[] = {name, nullptr};
            m_app = new QApplication(argc, argv);
        }
    }
    void TearDown() override
    {
        delete m_app;
        m_app = nullptr;
    }

private:
    QApplication* m_app = nullptr;
};

inline ::testing::Environment* const asQtApp = ::testing::AddGlobalTestEnvironment(new ASQtApp);

// A grid as the user sees and edits it.
struct GridUse {
    CEditReport& grid;
    CXTPReportRow* Row(int i) { return grid.GetRows()->GetAt(i); }
    int Rows() { return grid.GetRows()->GetCount(); }
    QString Cell(int row, int column)
    {
        return Row(row)->GetRecord()->GetItem(column)->GetCaption(grid.GetColumns()->GetAt(column));
    }
    // Types text into the cell and leaves it, as the in-place editor does.
    void Edit(int row, int column, const QString& text)
    {
        grid.CommitEdit(Row(row), grid.GetColumns()->GetAt(column), text);
    }
    bool Editable(int row, int column)
    {
        return grid.model()->flags(grid.IndexOf(Row(row), column)) & Qt::ItemIsEditable;
    }
    void Select(std::initializer_list<int> rows)
    {
        grid.selectionModel()->clearSelection();
        for (int i : rows)
            grid.selectionModel()->select(grid.IndexOf(Row(i), 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
};
