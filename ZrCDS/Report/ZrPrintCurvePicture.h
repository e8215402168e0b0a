#pragma once
// The calibration curve of one compound as the reports print it: standard
// points, fitted curve, axis titles and the equation, drawn as a vector
// picture (QPicture file) at the size it is placed on the page, so its text
// prints at its own point size. Widget-free: any thread may draw it.
#include <string>

class IC_CalibrateData;
class ZrCompoundInfo;

class ZrPrintCurvePicture {
public:
    // Draws the curve width by height points into path, its text
    // ZrPrintChromPicture::kTextSize points high; false (logged)
    // without compound or when the file cannot be written.
    static bool Render(IC_CalibrateData* data, ZrCompoundInfo* compound, int width, int height,
                       const std::string& path);
};
