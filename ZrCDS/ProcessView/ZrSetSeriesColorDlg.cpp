/*
 * Shows the chart's series in a two-column grid and recolours them. The dialog owns the pane and
 * the controller, whose FillReport makes one record per series and keeps the series pointer in it.
 * A click on a colour cell's button goes through that record back to the series, so the chart
 * changes at once, without a separate apply step. The collection and its series are borrowed and
 * have to outlive the rows.
 */
#include "ZrCDS/ProcessView/ZrSetSeriesColorDlg.h"

#include <QColorDialog>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CXTPReportColumn.h"
#include "ZrUI/Report/CXTPReportRecordItem.h"
#include "ZrUI/Report/CXTPReportRow.h"
#include "ZrUI/Report/CXTPToolBar.h"
#include "ZrUI/ZrChart/ZrChartContent.h"

bool ZrSeriesColorReportController::InitReport()
{
    if (!CEditReportController::InitReport())
        return false;
    // The colour cell opens its editor only for its button; typed text is
    // ignored.
    CXTPReportColumn* name = CreateOneCol(
        0, CRecordItemInfo(0, 0, QString(), QStringLiteral("谱图名称"), QStringLiteral("Text"), 80,
                           false, true, -1, false, true, false, 0));
    CXTPReportColumn* colour = CreateOneCol(
        1, CRecordItemInfo(0, 1, QString(), QStringLiteral("选择"), QStringLiteral("Text"), 20, true,
                           true, -1, false, true, false, 0));
    for (CXTPReportColumn* col : {name, colour})
        if (col)
            col->SetAllowDrag(false);
    if (colour)
        colour->GetEditOptions()->AddExpandButton();
    return true;
}

bool ZrSeriesColorReportController::FillReport()
{
    // With no report or no series the grid just stays empty; that does not count as a failure.
    if (!CEditReportController::FillReport() || m_pReport == nullptr || m_series == nullptr)
        return true;
    for (int i = 0; i < m_series->GetCount(); ++i) {
        ZrChartSeries* series = m_series->GetAt(i);
        auto* record = new ZrSeriesRecord(series);
        record->SetReportController(this);
        auto* name = new CXTPReportRecordItemText(series->GetName());
        name->SetEditable(false);
        record->AddItem(name);
        // The text is empty; the cell's background alone carries the colour.
        auto* colour = new CXTPReportRecordItemText(QString());
        colour->SetBackgroundColor(series->GetColor());
        record->AddItem(colour);
        m_pReport->AddRecord(record);
    }
    return true;
}

bool ZrSeriesColorReportController::CreateToolBar(CXTPToolBar& bar, QWidget* parent)
{
    bar.CreateToolBar(0, parent);
    auto* refresh = new CXTPToolBar_CustumButton;
    bar.AddButton(refresh, 111, QStringLiteral("刷新"), true, xtpButtonCaption);
    refresh->SetClickCallBack([this] { ReFreshReport(); });
    return true;
}

void ZrSeriesColorReportController::OnItemButtonClick(NMHDR* notify, LRESULT*)
{
    auto* nm = reinterpret_cast<XTP_NM_REPORTRECORDITEM*>(notify);
    // A missing row and a record of another type both end as null here, and the click is dropped.
    auto* record = nm->pRow ? dynamic_cast<ZrSeriesRecord*>(nm->pRow->GetRecord()) : nullptr;
    if (record == nullptr || nm->pItem == nullptr)
        return;
    QColorDialog dialog(nm->pItem->GetBackgroundColor(), m_pReport);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QColor chosen = dialog.selectedColor();
    chosen.setAlpha(255);
    nm->pItem->SetBackgroundColor(chosen);
    record->GetSeries()->SetColor(chosen);
    m_pReport->Populate();
    // A series without a graph has nothing to redraw. The queued replot runs later from the event
    // loop, so several requests can share one drawing.
    if (QCPGraph* graph = record->GetSeries()->GetGraph())
        graph->parentPlot()->replot(QCustomPlot::rpQueuedReplot);
}

ZrSetSeriesColorDlg::ZrSetSeriesColorDlg(ZrChartSeriesCollection* series, QWidget* parent)
    : QDialog(parent), m_series(series)
{
    setWindowTitle(QStringLiteral("自定义颜色"));
    resize(300, 240);
    m_pController = std::make_unique<ZrSeriesColorReportController>(series);
    m_pane.SetController(m_pController.get());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pane.CreatePaneWnd(rect(), this);
    layout->addWidget(&m_pane);
}

// Members die in reverse order, so m_pane goes before the controller it points at, and leaves the
// dialog's child list before QDialog deletes the remaining children.
ZrSetSeriesColorDlg::~ZrSetSeriesColorDlg() = default;
