#pragma once
// The chart's series with their colours; the "..." button of a colour cell
// picks a new colour for that series' line. Colours are not stored.
#include <QDialog>
#include <memory>

#include "ZrUI/Report/CEditRecord.h"
#include "ZrUI/Report/CEditReportController.h"
#include "ZrUI/Report/CEditReportPane.h"

class ZrChartSeries;
class ZrChartSeriesCollection;

// One row: one series of the chart.
class ZrSeriesRecord : public CEditRecord {
public:
    explicit ZrSeriesRecord(ZrChartSeries* series) : m_series(series) {}
    ZrChartSeries* GetSeries() const { return m_series; }

private:
    ZrChartSeries* m_series;
};

class ZrSeriesColorReportController : public CEditReportController {
public:
    explicit ZrSeriesColorReportController(ZrChartSeriesCollection* series) : m_series(series) {}

    bool InitReport() override;
    // One row per series, in the chart's order.
    bool FillReport() override;
    // "刷新" fills the grid again from the chart's series.
    bool CreateToolBar(CXTPToolBar& bar, QWidget* parent) override;
    // The colour cell's button: the colour dialog, preset with the cell's
    // colour; OK colours the cell and the series' line.
    void OnItemButtonClick(NMHDR* notify, LRESULT* result) override;

private:
    ZrChartSeriesCollection* m_series;
};

class ZrSetSeriesColorDlg : public QDialog {
    Q_OBJECT
public:
    ZrSetSeriesColorDlg(ZrChartSeriesCollection* series, QWidget* parent = nullptr);
    ~ZrSetSeriesColorDlg() override;

    CEditReportPane& GetPane() { return m_pane; }

private:
    ZrChartSeriesCollection* m_series;
    std::unique_ptr<ZrSeriesColorReportController> m_pController;
    CEditReportPane m_pane;
};
