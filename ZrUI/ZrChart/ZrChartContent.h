#pragma once
#include <QString>
#include <memory>
#include <vector>

#include "ZrUI/ZrChart/ZrChartDiagram.h"
#include "ZrUI/ZrChart/ZrChartSeries.h"

class QCustomPlot;
class QCPLegend;
class QCPTextElement;
class QRect;

// The series of a chart, in order; owns them.
class ZrChartSeriesCollection {
public:
    ZrChartSeriesCollection(QCustomPlot* plot, ZrChartDiagram* diagram);
    ~ZrChartSeriesCollection();
    ZrChartSeriesCollection(const ZrChartSeriesCollection&) = delete;
    ZrChartSeriesCollection& operator=(const ZrChartSeriesCollection&) = delete;

    // Takes the series, draws it on the primary axes and answers it.
    ZrChartSeries* Add(ZrChartSeries* series);
    void RemoveAll();
    void RemoveAt(int index);
    int GetCount() const { return static_cast<int>(m_series.size()); }
    ZrChartSeries* GetAt(int index) const;

private:
    QCustomPlot* m_plot;
    ZrChartDiagram* m_diagram;
    std::vector<std::unique_ptr<ZrChartSeries>> m_series;
};

class ZrChartContent;

// A title line above the diagram; a hidden title takes no room.
class ZrChartTitle {
public:
    ZrChartTitle(ZrChartContent* content, QCPTextElement* element) : m_content(content), m_element(element) {}
    void SetText(const QString& text);
    QString GetText() const;
    void SetVisible(bool visible);
    bool IsVisible() const;
    QCPTextElement* GetElement() const { return m_element; }

private:
    ZrChartContent* m_content;
    QCPTextElement* m_element;
};

// The legend; its rows are the series that show a name.
class ZrChartLegend {
public:
    explicit ZrChartLegend(QCPLegend* legend) : m_legend(legend) {}
    void SetVisible(bool visible);
    bool IsVisible() const;
    // 0 near (left), 1 centre, 2 far (right), 3 far inside the top corner.
    void SetHorizontalAlignment(int alignment);
    int GetItemCount() const;
    QRect GetRect() const;
    QCPLegend* GetLegend() const { return m_legend; }

private:
    QCPLegend* m_legend;
};

// Everything a chart shows: titles, legend, the diagram and the series.
class ZrChartContent {
public:
    explicit ZrChartContent(QCustomPlot* plot);
    ~ZrChartContent();
    ZrChartContent(const ZrChartContent&) = delete;
    ZrChartContent& operator=(const ZrChartContent&) = delete;

    ZrChartSeriesCollection* GetSeries() const { return m_series.get(); }
    ZrChartLegend* GetLegend() const { return m_legend.get(); }
    int GetPanelCount() const { return m_diagram ? 1 : 0; }
    ZrChartDiagram* GetDiagram() const { return m_diagram.get(); }

    ZrChartTitle* AddTitle(const QString& text, bool visible);
    int GetTitleCount() const { return static_cast<int>(m_titles.size()); }
    ZrChartTitle* GetTitle(int index) const;

    void SetBorderVisible(bool visible);
    bool GetBorderVisible() const { return m_border; }
    // Colours of a named look; "CHART_APPEARANCE_Gray" is the system's.
    void LoadAppearance(const QString& name);
    // Puts the visible titles, in order, above the diagram.
    void LayoutTitles();

private:
    QCustomPlot* m_plot;
    std::unique_ptr<ZrChartDiagram> m_diagram;
    std::unique_ptr<ZrChartSeriesCollection> m_series;
    std::unique_ptr<ZrChartLegend> m_legend;
    std::vector<std::unique_ptr<ZrChartTitle>> m_titles;
    bool m_border = true;
};
