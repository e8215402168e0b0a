#pragma once
#include <QPointer>
#include <QSharedPointer>
#include <QRectF>
#include <QString>
#include <QVector>
#include <memory>
#include <vector>

class QCustomPlot;
class QCPAxis;
class QCPAxisRect;
class QCPLayerable;
class ZrAxisTicker;

// Number formatting of axis labels.
class ZrChartNumberFormat {
public:
    virtual ~ZrChartNumberFormat() = default;
    virtual QString FormatNumber(double value) const;
};

// Formats a label as value / divisor when the divisor is 2 or more.
class ZrAxisNumber : public ZrChartNumberFormat {
public:
    QString FormatNumber(double value) const override;
    int m_divisor = 1;
};

// The label of a Y axis; it formats through a ZrAxisNumber.
class ZrAxisLable {
public:
    ZrAxisLable() : m_format(std::make_unique<ZrAxisNumber>()) {}
    ZrChartNumberFormat* GetFormat() const { return m_format.get(); }

private:
    std::unique_ptr<ZrChartNumberFormat> m_format;
};

// One axis of the diagram. The axis has a full range and a view range (the
// part shown); the view can scroll inside the range. With view auto range
// on, the view is the whole range.
class ZrChartAxis {
public:
    ZrChartAxis(QCPAxis* axis, bool vertical, int index);
    virtual ~ZrChartAxis();
    ZrChartAxis(const ZrChartAxis&) = delete;
    ZrChartAxis& operator=(const ZrChartAxis&) = delete;

    QCPAxis* GetAxis() const { return m_axis; }
    bool IsVertical() const { return m_vertical; }
    int GetIndex() const { return m_index; }
    bool IsSecondary() const { return m_index > 0; }

    double GetMinValue() const { return m_min; }
    double GetMaxValue() const { return m_max; }
    void SetMinValue(double value);
    void SetMaxValue(double value);
    double GetViewMinValue() const;
    double GetViewMaxValue() const;
    // An explicit view bound switches the view auto range off.
    void SetViewMinValue(double value);
    void SetViewMaxValue(double value);
    bool GetViewAutoRange() const { return m_viewAuto; }
    void SetViewAutoRange(bool on);
    bool GetAutoRange() const { return m_autoRange; }
    void SetAutoRange(bool on) { m_autoRange = on; }
    // Scrolling is possible when the view shows less than the range.
    bool IsScrollBarVisible() const;
    // Moves the view by delta axis units, kept inside the range.
    void ScrollBy(double delta);

    bool GetGridSpacingAuto() const { return m_gridAuto; }
    void SetGridSpacingAuto(bool on);
    double GetGridSpacing() const { return m_gridSpacing; }
    void SetGridSpacing(double spacing);
    int GetMinorCount() const { return m_minorCount; }
    void SetMinorCount(int count);
    bool IsGridVisible() const;
    void SetGridVisible(bool visible);
    bool IsInterlaced() const { return m_interlaced; }
    void SetInterlaced(bool on) { m_interlaced = on; }

    void SetTitle(const QString& title);
    QString GetTitle() const { return m_title; }
    void SetTitleVisible(bool visible);
    bool IsTitleVisible() const { return m_titleVisible; }
    void SetVisible(bool visible);
    bool IsVisible() const;

    virtual ZrAxisLable* GetLabel() const { return nullptr; }
    QString FormatNumber(double value) const;
    // What a label's text depends on besides its value: equal keys write a
    // value alike; -1 for a format not known to do so.
    int LabelFormatKey() const;

    // Pixel (plot coordinates) to axis value and back, through the view.
    double PixelToValue(double pixel) const;
    double ValueToPixel(double value) const;
    // Pixel length of the axis in the last layout.
    int GetLength() const;
    // Major ticks of the last layout.
    QVector<double> GetMajorTicks() const;
    QVector<double> GetMinorTicks() const;

    // Puts the view on the drawn axis.
    void Apply();

protected:
    QCPAxis* m_axis;
    bool m_vertical;
    int m_index;
    QSharedPointer<ZrAxisTicker> m_ticker;
    double m_min = 0.0;
    double m_max = 1.0;
    double m_viewMin = 0.0;
    double m_viewMax = 1.0;
    bool m_viewAuto = true;
    bool m_autoRange = true;
    bool m_gridAuto = true;
    double m_gridSpacing = 1.0;
    int m_minorCount = 4;
    bool m_interlaced = false;
    QString m_title;
    bool m_titleVisible = false;
};

class ZrAxisX : public ZrChartAxis {
public:
    ZrAxisX(QCPAxis* axis, int index) : ZrChartAxis(axis, false, index) {}
};

class ZrAxisY : public ZrChartAxis {
public:
    ZrAxisY(QCPAxis* axis, int index);
    ZrAxisLable* GetLabel() const override { return m_label.get(); }

private:
    std::unique_ptr<ZrAxisLable> m_label;
};

// The 2-D diagram: the plot pane with two X and two Y axes; the second of
// each is hidden on the far side.
class ZrChartDiagram {
public:
    ZrChartDiagram(QCustomPlot* plot, QCPAxisRect* rect, int yShowRatio);
    virtual ~ZrChartDiagram();
    ZrChartDiagram(const ZrChartDiagram&) = delete;
    ZrChartDiagram& operator=(const ZrChartDiagram&) = delete;

    void SetAxisCountX(int n);
    void SetAxisCountY(int n);
    void ClearX();
    void ClearY();
    int GetAxisCountX() const { return static_cast<int>(m_axesX.size()); }
    int GetAxisCountY() const { return static_cast<int>(m_axesY.size()); }
    // Axis by index; null when there is none.
    ZrChartAxis* GetAxisX(int index = 0) const;
    ZrChartAxis* GetAxisY(int index = 0) const;

    QCPAxisRect* GetPane() const { return m_rect; }
    // Lets the view scroll inside the range (Ctrl and the left button).
    void SetAllowScroll(bool on) { m_allowScroll = on; }
    bool GetAllowScroll() const { return m_allowScroll; }
    // The axis shows its scroll bar: scrolling allowed and the view shows
    // less than the range. The bar lies between the pane and the axis line.
    bool ShowsScrollBar(const ZrChartAxis* axis) const;
    // Where an axis' scroll bar and its thumb (the part in view) lie; empty
    // when it shows none.
    bool GetScrollBarRects(const ZrChartAxis* axis, QRectF& track, QRectF& thumb) const;

    int m_yShowRatio;

private:
    QCPAxis* AxisFor(bool vertical, int index);
    void ReleaseAxis(QCPAxis* axis, bool vertical, int index);

    // Makes room for the scroll bars before each replot.
    void PlaceScrollBars();

    QCustomPlot* m_plot;
    QCPAxisRect* m_rect;
    QPointer<QCPLayerable> m_scrollBars;
    std::vector<std::unique_ptr<ZrChartAxis>> m_axesX;
    std::vector<std::unique_ptr<ZrChartAxis>> m_axesY;
    bool m_allowScroll = false;
};
