#include "ZrCDS/Report/ui/ZrPrintChromPreviewDlg.h"

#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/IC_CalibrateDataMgr.h"
#include "ZrCDS/Calibration/ui/CZrCalibrateView.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/Report/ReportLog.h"
#include "ZrCDS/Report/ZrPrintChromPicture.h"
#include "ZrCDS/Report/ZrPrintPdf.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrDevicePlus/SubDevice/ZrMethod_Eluent.h"

#include <QApplication>
#include <QPainter>
#include <QPicture>
#include <QSaveFile>
#include <QThread>

#include <algorithm>

namespace {

// The calibration area of the preview, in pixels.
const QRect kCalibrateArea(0, 0, 1190, 280);
constexpr int kEluentWidth = 340, kEluentHeight = 240;

// Every report that renders a chart renders the side pictures too.
const bool kInstalled = [] {
    ZrPrintChromPicture::SidePictures() = [](IC_Chromatogram* chrom) {
        // The views are widgets: only on the user-interface thread (the
        // automatic report at the end of a run comes from a worker).
        auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        if (app == nullptr || QThread::currentThread() != app->thread())
            return;
        ZrPrintChromPreviewDlg dlg(chrom);
        dlg.ToImage();
    };
    return true;
}();

}  // namespace

ZrPrintChromPreviewDlg::ZrPrintChromPreviewDlg(IC_Chromatogram* chrom, QWidget* parent)
    : ZrDialog(188, parent), m_chrom(chrom)
{
    (void)kInstalled;
    setWindowTitle(QStringLiteral("谱图预览"));
}

bool ZrPrintChromPreviewDlg::ToImage2(IC_Chromatogram* chrom, ZrPrintTemplate* t, int width,
                                      int height)
{
    return ZrPrintChromPicture::ToImage2(chrom, t, width, height);
}

void ZrPrintChromPreviewDlg::ToImage()
{
    if (m_chrom == nullptr || !ZrPrintPdf::EnsureTempFolder())
        return;
    if (!m_chrom->GetCalibrateGuid().empty())
        if (IC_CalibrateData* data =
                IC_CalibrateDataMgr::GetInstance()->GetCalibrateData(m_chrom->GetCalibrateGuid())) {
            CZrCalibrateView view(data, OPEN_VIEW, {});
            view.CreatePaneWnd(kCalibrateArea, this);
            view.CreateImage();
        }
    // Without an eluent part the older gradient picture stays.
    if (ZrPrintPdf::MethodOf())
        RenderEluent(ZrPrintPdf::MethodOf()(m_chrom), m_chrom->GetTempEluentJpgPath());
}

bool ZrPrintChromPreviewDlg::RenderEluent(ZrMethod_Analyse* method, const std::string& path)
{
    if (method == nullptr)
        return false;
    ZrMethod_Eluent* eluent = nullptr;
    for (int i = 0; i < method->GetCount() && eluent == nullptr; ++i)
        eluent = dynamic_cast<ZrMethod_Eluent*>(method->GetMethodAt(i));
    if (eluent == nullptr)
        return false;
    const GradParam& grad = eluent->GetGrad();
    QPolygonF points;
    for (int i = 0; i < grad.GetCount(); ++i)
        if (grad.IsSelected(i))
            points << QPointF(grad.GetTime(i), grad.GetConc(i));
    double maxT = 1, maxC = 1;
    for (const QPointF& p : points) {
        maxT = std::max(maxT, p.x());
        maxC = std::max(maxC, p.y());
    }
    maxC *= 1.1;
    const QRectF plot(40, 8, kEluentWidth - 48, kEluentHeight - 36);
    QPicture picture;
    QPainter painter(&picture);
    QFont font(QStringLiteral("Sans"));
    font.setPixelSize(8);
    painter.setFont(font);
    painter.setPen(QPen(Qt::black, 0.6));
    painter.drawRect(plot);
    for (int i = 0; i <= 4; ++i) {
        const double x = plot.left() + plot.width() * i / 4;
        const double y = plot.bottom() - plot.height() * i / 4;
        painter.drawText(QRectF(x - 20, plot.bottom() + 2, 40, 10), Qt::AlignCenter,
                         QString::number(maxT * i / 4, 'f', 1));
        painter.drawText(QRectF(0, y - 5, plot.left() - 3, 10), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(maxC * i / 4, 'f', 1));
    }
    painter.drawText(QRectF(plot.left(), kEluentHeight - 12, plot.width(), 12), Qt::AlignCenter,
                     QStringLiteral("时间(min) / 浓度(mM)"));
    QPolygonF line;
    for (const QPointF& p : points)
        line << QPointF(plot.left() + p.x() / maxT * plot.width(),
                        plot.bottom() - p.y() / maxC * plot.height());
    painter.setPen(QPen(QColor(0, 120, 0), 1.0));
    painter.drawPolyline(line);
    painter.end();
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly) || !picture.save(&file) || !file.commit()) {
        REPORTLOG(WARNING) << "eluent picture " << path << " not written";
        return false;
    }
    return true;
}
