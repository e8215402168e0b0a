#pragma once
// A font of the PDF writer, as a plain value. The size plus 2 is the height
// of a line of text in that font.
#include <string>

// Alignment of a text block: 0 left, 1 centre, 2 right, 3 justified.
enum ZrTextAlign : int {
    ZrTextAlign_Left = 0,
    ZrTextAlign_Center = 1,
    ZrTextAlign_Right = 2,
    ZrTextAlign_Justify = 3,
};

class ZrPdfFont {
public:
    ZrPdfFont() = default;
    ZrPdfFont(const std::string& fontName, int style, double size, int embed = 1,
              int codePage = 39)
        : m_fontName(fontName), m_style(style), m_size(size), m_embed(embed),
          m_codePage(codePage)
    {
    }
    ZrPdfFont(const ZrPdfFont&) = default;
    ZrPdfFont(ZrPdfFont&&) = default;
    ZrPdfFont& operator=(const ZrPdfFont&) = default;
    ZrPdfFont& operator=(ZrPdfFont&&) = default;

    // Style word: bit 0 italic, bit 1 bold, and a weight (100..900) in the
    // bits from 20 up (600 << 20 is semi-bold); the weight wins over bit 1.
    static constexpr int kStyleItalic = 0x1;
    static constexpr int kStyleBold = 0x2;
    static constexpr int kStyleWeightShift = 20;

    std::string m_fontName = "SimSun";
    int m_style = 0;
    double m_size = 10.0;
    int m_embed = 1;      // fonts are always embedded
    int m_codePage = 39;  // texts are Unicode; kept for callers
};
