#pragma once
// The grid window of the system's tables: reports clicks, right clicks,
// Tab and choice selection to its controller.
#include "ZrUI/Report/CXTPReportControl.h"

class CEditReportController;

// A column found by name.
class CEditColumn : public CXTPReportColumn {
public:
    CEditColumn(int itemIndex, const QString& name, const QString& caption, int width)
        : CXTPReportColumn(itemIndex, caption, width), m_strName(name) {}
    const QString& GetName() const { return m_strName; }

    QString m_strName;
};

// The row type of every CEditReport: a highlighted text cell keeps its
// own background also when the row is selected.
class CXTPReportRowTest : public CXTPReportRow {
public:
    bool KeepsItemBackground(CXTPReportRecordItem* item) const override;
};

class CXTPReportRow_Batch_Test : public CXTPReportRowTest {};

class CEditReport : public CXTPReportControl {
    Q_OBJECT
public:
    explicit CEditReport(QWidget* parent = nullptr);

    void SetController(CEditReportController* controller) { m_pController = controller; }
    CEditReportController* GetController() const { return m_pController; }

    // A new record with one empty text cell per column (not yet shown).
    virtual CXTPReportRecord* AddOneEmptyRecord();
    // Groups by the controller's order column, or removes the grouping.
    void AutoGrouping();
    CEditColumn* GetColumnByName(const QString& name);
    CXTPReportColumn* GetColumnByIndex(int position);

    CXTPReportRow* CreateRow() override;
    void GetItemMetrics(XTP_REPORTRECORDITEM_DRAWARGS* drawArgs,
                        XTP_REPORTRECORDITEM_METRICS* metrics) override;
    BOOL OnConstraintSelecting(CXTPReportRow* row, CXTPReportRecordItem* item, CXTPReportColumn* column,
                               CXTPReportRecordItemConstraint* constraint) override;

    // Runs the row menu for a right-button release at pt (client coordinates).
    void DoRowMenu(const QPoint& pt);

    CEditReportController* m_pController = nullptr;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
};
