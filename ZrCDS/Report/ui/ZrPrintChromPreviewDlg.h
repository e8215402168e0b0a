#pragma once
// The pictures a report places beside a chromatogram's chart: the curves of
// its calibration and the eluent gradient of its analysis method. A hidden
// dialog lays the calibration view out and renders them into the report's
// temporary folder; the chart picture itself is ZrPrintChromPicture's.
#include "ZrUI/Dialog/ZrDialog.h"

#include <string>

class IC_Chromatogram;
class ZrMethod_Analyse;
class ZrPrintTemplate;

class ZrPrintChromPreviewDlg : public ZrDialog {
    Q_OBJECT
public:
    explicit ZrPrintChromPreviewDlg(IC_Chromatogram* chrom, QWidget* parent = nullptr);

    // The chart picture for the template and the side pictures.
    static bool ToImage2(IC_Chromatogram* chrom, ZrPrintTemplate* t, int width, int height);
    // The calibration curves and the eluent gradient of chrom.
    void ToImage();
    // The gradient of the method's first eluent part into path; false when
    // the method has no eluent part (nothing is written then).
    static bool RenderEluent(ZrMethod_Analyse* method, const std::string& path);

private:
    IC_Chromatogram* m_chrom;
};
