#pragma once
// Plays pictures onto the PDF painter with every polyline thinned to what a
// fine device can show: per column of the thinning resolution the first,
// lowest, highest and last point, in their order along the line.
#include <QPointF>
#include <QTransform>

#include <vector>

class QPainter;
class QPicture;

namespace ZrPdfThin {

// Resolution the pages must look unchanged at, in dots per inch.
constexpr double kDpi = 600.0;

// Indices of the points kept of a polyline whose device x is divided into
// columns of the given width (device units) by toDevice.
std::vector<int> KeptPoints(const QPointF* points, int count, const QTransform& toDevice,
                            double column);

// Factor that turns user units into whole grid steps a device position can
// be rounded to without moving more than a sixteenth of a column; 0 where
// the transform has no such grid.
double GridScale(const QTransform& toDevice, double column);

// The kept points times scale, rounded to whole numbers, repeats dropped;
// false if a number grows too large to print whole.
bool OnGrid(const QPointF* points, const std::vector<int>& kept, double scale,
            std::vector<QPointF>& grid);

// Draws the picture at (0, 0) onto painter, polylines thinned to columns of
// kDpi, or of the device's own resolution where that is finer.
void DrawPicture(QPainter& painter, const QPicture& picture);

}  // namespace ZrPdfThin
