#pragma once
#include <string>

#include "ZrUI/Pane/CPaneWnd.h"

class CvvImage;

// A pane that shows a picture stretched to its size.
class CImagePane : public CPaneWnd {
    Q_OBJECT
public:
    CImagePane();

    int CreatePaneWnd(const QRect& rect, QWidget* parent) override;
    // The picture to show (not owned); no repaint.
    void UpdateImage(CvvImage* image) { m_pImage = image; }
    // Loads the file into the picture set before, then repaints.
    void UpdateImage(const std::string& path);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CvvImage* m_pImage = nullptr;
};
