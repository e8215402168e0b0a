#pragma once
// The preview of a chromatogram's report pictures. The pictures themselves
// are ZrPrintChromPicture's (chart, eluent gradient) and the calibration
// section's (curves), drawn without widgets.
#include "ZrUI/Dialog/ZrDialog.h"

#include <string>

class IC_Chromatogram;
class ZrPrintTemplate;

class ZrPrintChromPreviewDlg : public ZrDialog {
    Q_OBJECT
public:
    explicit ZrPrintChromPreviewDlg(IC_Chromatogram* chrom, QWidget* parent = nullptr);

    // The chart picture for the template and the side pictures.
    static bool ToImage2(IC_Chromatogram* chrom, ZrPrintTemplate* t, int width, int height);
    // The eluent gradient of chrom.
    void ToImage();

private:
    IC_Chromatogram* m_chrom;
};
