/*
 * Forwards picture drawing to ZrPrintChromPicture: ToImage2 passes its arguments straight on,
 * while ToImage draws the eluent gradient of the dialog's own chromatogram, provided one was given
 * and the temp folder could be ensured.
 */
#include "ZrCDS/Report/ui/ZrPrintChromPreviewDlg.h"

#include "ZrCDS/Report/ZrPrintChromPicture.h"
#include "ZrCDS/Report/ZrPrintPdf.h"

ZrPrintChromPreviewDlg::ZrPrintChromPreviewDlg(IC_Chromatogram* chrom, QWidget* parent)
    : ZrDialog(188, parent), m_chrom(chrom)
{
    setWindowTitle(QStringLiteral("谱图预览"));
}

bool ZrPrintChromPreviewDlg::ToImage2(IC_Chromatogram* chrom, ZrPrintTemplate* t, int width,
                                      int height)
{
    return ZrPrintChromPicture::ToImage2(chrom, t, width, height);
}

void ZrPrintChromPreviewDlg::ToImage()
{
    // The calibration curves are drawn by the report's calibration section.
    if (m_chrom != nullptr && ZrPrintPdf::EnsureTempFolder())
        ZrPrintChromPicture::RenderEluentOf(m_chrom);
}
