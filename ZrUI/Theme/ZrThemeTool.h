#pragma once
// Switches the look of a main frame's tool bars, status bar and tooltips
// between the Office 2007, 2010, 2013 and Windows 7 themes.
#include <QPalette>
#include <QPointer>
#include <QString>
#include <map>

#include "ZrTool/platform/ZrWinTypes.h"

class QStatusBar;
class QWidget;

enum XTPToolTipStyle { xtpToolTipStandard = 0, xtpToolTipBalloon = 1, xtpToolTipOffice = 2,
                       xtpToolTipRTF = 3, xtpToolTipLuna = 4, xtpToolTipOffice2007 = 5 };
enum XTPPaintTheme { xtpThemeOffice2000 = 0, xtpThemeOfficeXP = 1, xtpThemeOffice2003 = 2,
                     xtpThemeNativeWinXP = 3, xtpThemeWhidbey = 4, xtpThemeOffice2007 = 5,
                     xtpThemeRibbon = 6, xtpThemeVisualStudio2008 = 7, xtpThemeVisualStudio6 = 8,
                     xtpThemeVisualStudio2010 = 9, xtpThemeCustom = 10, xtpThemeOffice2013 = 11,
                     xtpThemeVisualStudio2012 = 12 };

// A theme module: the colour sets it offers by INI name.
struct CXTPModuleHandle {
    QString m_strName;
    bool m_bLoaded = false;
    std::map<QString, QPalette> m_palettes;
};
using HINSTANCE_THEME = const CXTPModuleHandle*;

class ZrThemeTool {
public:
    ZrThemeTool();
    ZrThemeTool(const ZrThemeTool&) = default;
    ZrThemeTool& operator=(const ZrThemeTool&) = default;
    virtual ~ZrThemeTool() = default;

    // Loads the four theme modules of the folder "Styles" beside the program.
    void InitModule();
    void SetCommandBarsTheme(XTPPaintTheme theme, HINSTANCE_THEME module, const wchar_t* ini);
    void OnOptionsStyle(UINT id);
    XTPToolTipStyle GetToolTipStyle() const;

    // What the last switch applied (for the frame and tests).
    int GetPaintTheme() const { return m_nPaintTheme; }
    int GetSystemButtonStyle() const { return m_nSystemButtonStyle; }
    bool GetOffice2013Option() const { return m_bOffice2013Option; }

    QWidget* m_pCommandBars = nullptr;   // the frame's tool bars, not owned
    QStatusBar* m_pStatusBar = nullptr;   // not owned
    UINT m_nTheme = 0;
    CXTPModuleHandle m_hModule2007;
    CXTPModuleHandle m_hModule2010;
    CXTPModuleHandle m_hModule2013;
    CXTPModuleHandle m_hModuleWin7;

private:
    int m_nPaintTheme = xtpThemeOfficeXP;
    int m_nSystemButtonStyle = 0;
    bool m_bOffice2013Option = false;
};
