#pragma once
// A text field that shows its text as a sample of a font and colour.
#include <QFont>
#include <QLineEdit>

#include "ZrUI/ZrWnd/ZrUITypes.h"

class CSampleText : public QLineEdit {
    Q_OBJECT
public:
    explicit CSampleText(QWidget* parent = nullptr);
    void UpdateFont(const QFont& font, const DWORD& color);
    const QFont& GetSampleFont() const { return m_logFont; }
    COLORREF GetTextColor() const { return m_crText; }

protected:
    void paintEvent(QPaintEvent* e) override;

    COLORREF m_crText = 0xFFFFFFFF;
    QFont m_logFont;
};
