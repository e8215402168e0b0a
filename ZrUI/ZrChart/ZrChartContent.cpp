/*
 * Presents the titles, legend, axes and curves of a QCustomPlot as chart objects held by
 * ZrChartContent. The diagram is built first, because the series collection keeps a pointer to it
 * and attaches added series to its primary axes. A title that is shown or hidden calls back into
 * the content, which rebuilds the rows above the diagram. Nothing here calls for a replot, so
 * callers ask for one after their changes.
 */
#include "ZrUI/ZrChart/ZrChartContent.h"

#include <qcustomplot.h>

#include <iterator>

ZrChartSeriesCollection::ZrChartSeriesCollection(QCustomPlot* plot, ZrChartDiagram* diagram)
    : m_plot(plot), m_diagram(diagram)
{
}

ZrChartSeriesCollection::~ZrChartSeriesCollection() = default;

namespace {

// Colours of series in the order they are added, so that overlaid curves
// (a sample and its blank) and their legend entries can be told apart.
const QColor kSeriesPalette[] = {
    QColor(0, 0, 255),     QColor(220, 20, 60),  QColor(0, 140, 0),   QColor(255, 140, 0),
    QColor(148, 0, 211),   QColor(0, 139, 139),  QColor(139, 69, 19), QColor(255, 0, 255),
    QColor(105, 105, 105), QColor(128, 128, 0),
};

} // namespace

ZrChartSeries* ZrChartSeriesCollection::Add(ZrChartSeries* series)
{
    if (!series)
        return nullptr;
    // A colour set by the caller is kept. Otherwise the current count picks one, wrapping round:
    // with ten colours, the eleventh series gets index 10 % 10 = 0, blue again.
    if (!series->GetColor().isValid())
        series->SetColor(kSeriesPalette[m_series.size() % std::size(kSeriesPalette)]);
    ZrChartAxis* x = m_diagram ? m_diagram->GetAxisX(0) : nullptr;
    ZrChartAxis* y = m_diagram ? m_diagram->GetAxisY(0) : nullptr;
    // Without both primary axes the series is still stored, only not attached.
    if (x && y)
        series->Attach(m_plot, x->GetAxis(), y->GetAxis());
    // Ownership passes here, so the caller must not delete the series.
    m_series.emplace_back(series);
    return series;
}

void ZrChartSeriesCollection::RemoveAll()
{
    m_series.clear();
}

void ZrChartSeriesCollection::RemoveAt(int index)
{
    // Destroys the series and moves later ones down one index; a bad index is ignored.
    if (index >= 0 && index < GetCount())
        m_series.erase(m_series.begin() + index);
}

ZrChartSeries* ZrChartSeriesCollection::GetAt(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_series[index].get();
}

void ZrChartTitle::SetText(const QString& text)
{
    m_element->setText(text);
}

QString ZrChartTitle::GetText() const
{
    return m_element->text();
}

void ZrChartTitle::SetVisible(bool visible)
{
    // The flag must change first, since LayoutTitles reads it to decide which titles get a row.
    m_element->setVisible(visible);
    m_content->LayoutTitles();
}

bool ZrChartTitle::IsVisible() const
{
    return m_element->visible();
}

void ZrChartLegend::SetVisible(bool visible)
{
    m_legend->setVisible(visible);
}

bool ZrChartLegend::IsVisible() const
{
    return m_legend->visible();
}

void ZrChartLegend::SetHorizontalAlignment(int alignment)
{
    // The inset layout keeps alignment by element index, so the legend has to be looked up in it.
    // It stays at the top; values other than 0 and 1 put it on the right.
    QCPLayoutInset* inset = m_legend->parentPlot()->axisRect()->insetLayout();
    Qt::Alignment align = Qt::AlignTop;
    switch (alignment) {
    case 0: align |= Qt::AlignLeft; break;
    case 1: align |= Qt::AlignHCenter; break;
    default: align |= Qt::AlignRight; break;
    }
    for (int i = 0; i < inset->elementCount(); ++i) {
        if (inset->elementAt(i) == m_legend)
            inset->setInsetAlignment(i, align);
    }
}

int ZrChartLegend::GetItemCount() const
{
    return m_legend->itemCount();
}

QRect ZrChartLegend::GetRect() const
{
    return m_legend->outerRect();
}

ZrChartContent::ZrChartContent(QCustomPlot* plot) : m_plot(plot)
{
    m_diagram = std::make_unique<ZrChartDiagram>(plot, plot->axisRect(), 1);
    m_series = std::make_unique<ZrChartSeriesCollection>(plot, m_diagram.get());
    m_legend = std::make_unique<ZrChartLegend>(plot->legend);
    m_legend->SetVisible(false);
}

ZrChartContent::~ZrChartContent()
{
    // Titles out of the layout are not deleted by the plot.
    for (auto& title : m_titles) {
        if (!title->GetElement()->layout())
            delete title->GetElement();
    }
    // Curves first: they point into the axes of the diagram.
    m_series.reset();
    m_diagram.reset();
}

ZrChartTitle* ZrChartContent::AddTitle(const QString& text, bool visible)
{
    auto* element = new QCPTextElement(m_plot, text, QFont("Tahoma", 12));
    element->setVisible(visible);
    // Stored before the layout pass, which walks m_titles and gives the new element its row. The
    // returned pointer survives growth of the vector, as each title has its own allocation.
    m_titles.push_back(std::make_unique<ZrChartTitle>(this, element));
    LayoutTitles();
    return m_titles.back().get();
}

void ZrChartContent::LayoutTitles()
{
    QCPLayoutGrid* layout = m_plot->plotLayout();
    for (auto& title : m_titles) {
        // Taking an element out does not delete it. Titles hidden at the last pass are in no
        // layout and are skipped.
        if (title->GetElement()->layout())
            layout->take(title->GetElement());
    }
    // Drops the rows emptied above; without this they would pile up with each pass.
    layout->simplify();
    int row = 0;
    for (auto& title : m_titles) {
        if (!title->IsVisible())
            continue;
        // Each new row pushes the diagram down. With three titles and the second hidden, the first
        // lands in row 0, the third in row 1 and the diagram in row 2.
        layout->insertRow(row);
        layout->addElement(row, 0, title->GetElement());
        ++row;
    }
}

ZrChartTitle* ZrChartContent::GetTitle(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_titles.size()))
        return nullptr;
    return m_titles[index].get();
}

void ZrChartContent::SetBorderVisible(bool visible)
{
    // Only records the flag for GetBorderVisible; the plot is not touched.
    m_border = visible;
}

void ZrChartContent::LoadAppearance(const QString& name)
{
    // Any other name leaves the present colours alone.
    if (name != "CHART_APPEARANCE_Gray")
        return;
    m_plot->setBackground(QBrush(QColor(240, 240, 240)));
    m_plot->axisRect()->setBackground(QBrush(Qt::white));
    const QColor gridColor(210, 210, 210);
    for (QCPAxis* axis : m_plot->axisRect()->axes()) {
        // Starts from the existing pen so that the grid keeps its line width; the axis pens below
        // are replaced whole.
        QPen grid = axis->grid()->pen();
        grid.setColor(gridColor);
        grid.setStyle(Qt::SolidLine);
        axis->grid()->setPen(grid);
        axis->setBasePen(QPen(QColor(100, 100, 100)));
        axis->setTickPen(QPen(QColor(100, 100, 100)));
        axis->setSubTickPen(QPen(QColor(140, 140, 140)));
    }
}
