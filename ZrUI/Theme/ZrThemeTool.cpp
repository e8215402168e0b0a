/*
 * Turns a menu command id into colours for the tool bars and the status bar. InitModule fills four
 * modules with palettes keyed by INI name and has to run before a switch, since a module not
 * loaded is passed over. OnOptionsStyle picks the module and key for an id, and
 * SetCommandBarsTheme looks the palette up and applies it. The id is kept in m_nTheme, from which
 * GetToolTipStyle derives its answer.
 */
#include "ZrUI/Theme/ZrThemeTool.h"

#include <QApplication>
#include <QFont>
#include <QStatusBar>
#include <QWidget>

namespace {

QPalette MakePalette(QColor window, QColor button, QColor text, QColor highlight)
{
    // Starting from the application's palette keeps a sensible colour for the roles not set below.
    QPalette p = QApplication::palette();
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, highlight);
    // A factor of 110 makes the tooltip's background 10 percent lighter than the window colour.
    p.setColor(QPalette::ToolTipBase, window.lighter(110));
    p.setColor(QPalette::ToolTipText, text);
    return p;
}

void LoadModule(CXTPModuleHandle& m, const QString& name)
{
    // The colour sets are built in; the module is the look's name.
    m.m_strName = name;
    m.m_bLoaded = true;
    // Clearing first lets a module be loaded again, or under another name, without keeping old
    // sets. A name that matches no branch ends up loaded but with no palettes.
    m.m_palettes.clear();
    if (name == QLatin1String("Office2007.dll")) {
        m.m_palettes[QStringLiteral("OFFICE2007BLUE.INI")] =
            MakePalette(QColor(191, 219, 255), QColor(213, 228, 242), QColor(21, 66, 139), QColor(255, 213, 77));
        m.m_palettes[QStringLiteral("OFFICE2007SILVER.INI")] =
            MakePalette(QColor(208, 212, 221), QColor(226, 229, 236), QColor(76, 83, 92), QColor(255, 213, 77));
        m.m_palettes[QStringLiteral("OFFICE2007BLACK.INI")] =
            MakePalette(QColor(83, 83, 83), QColor(110, 110, 110), QColor(255, 255, 255), QColor(255, 213, 77));
        m.m_palettes[QStringLiteral("OFFICE2007AQUA.INI")] =
            MakePalette(QColor(196, 212, 227), QColor(218, 229, 240), QColor(47, 74, 104), QColor(255, 213, 77));
    } else if (name == QLatin1String("Office2010.dll")) {
        m.m_palettes[QStringLiteral("OFFICE2010BLUE.INI")] =
            MakePalette(QColor(207, 221, 238), QColor(223, 233, 245), QColor(30, 57, 91), QColor(252, 230, 143));
        m.m_palettes[QStringLiteral("OFFICE2010SILVER.INI")] =
            MakePalette(QColor(233, 237, 241), QColor(244, 246, 248), QColor(59, 59, 59), QColor(252, 230, 143));
        m.m_palettes[QStringLiteral("OFFICE2010BLACK.INI")] =
            MakePalette(QColor(68, 68, 68), QColor(96, 96, 96), QColor(255, 255, 255), QColor(252, 230, 143));
    } else if (name == QLatin1String("Office2013.dll")) {
        m.m_palettes[QStringLiteral("OFFICE2013WHITE.INI")] =
            MakePalette(QColor(255, 255, 255), QColor(255, 255, 255), QColor(68, 68, 68), QColor(205, 230, 247));
    } else if (name == QLatin1String("Windows7.dll")) {
        // The lookup is case-sensitive, so this mixed-case key must match the one in
        // OnOptionsStyle letter for letter.
        m.m_palettes[QStringLiteral("Windows7Blue.ini")] =
            MakePalette(QColor(220, 231, 245), QColor(233, 240, 249), QColor(30, 57, 91), QColor(204, 232, 255));
    }
}

} // namespace

ZrThemeTool::ZrThemeTool() = default;

void ZrThemeTool::InitModule()
{
    LoadModule(m_hModule2007, QStringLiteral("Office2007.dll"));
    LoadModule(m_hModule2010, QStringLiteral("Office2010.dll"));
    LoadModule(m_hModule2013, QStringLiteral("Office2013.dll"));
    LoadModule(m_hModuleWin7, QStringLiteral("Windows7.dll"));
}

void ZrThemeTool::SetCommandBarsTheme(XTPPaintTheme theme, HINSTANCE_THEME module, const wchar_t* ini)
{
    // Without tool bars nothing is recorded either, and GetPaintTheme keeps its former value.
    if (!m_pCommandBars)
        return;
    // A loaded module takes its palette by key; an unknown key leaves the colours as they are,
    // though the theme is still recorded. Without a module only xtpThemeOfficeXP has an effect,
    // going back to the application's palette, and other themes change nothing.
    if (module && module->m_bLoaded && ini) {
        auto it = module->m_palettes.find(QString::fromWCharArray(ini));
        if (it != module->m_palettes.end()) {
            m_pCommandBars->setPalette(it->second);
            if (m_pStatusBar)
                m_pStatusBar->setPalette(it->second);
        }
        m_nPaintTheme = theme;
    } else if (theme == xtpThemeOfficeXP) {
        m_pCommandBars->setPalette(QApplication::palette());
        if (m_pStatusBar)
            m_pStatusBar->setPalette(QApplication::palette());
        m_nPaintTheme = theme;
    }
}

void ZrThemeTool::OnOptionsStyle(UINT id)
{
    // Stored before the switch and for ids the switch does not know, so the tooltip style follows
    // the last id given even when no colours change.
    m_nTheme = id;
    m_bOffice2013Option = false;
    switch (id) {
    case 32900: SetCommandBarsTheme(xtpThemeRibbon, &m_hModule2007, L"OFFICE2007BLUE.INI"); break;
    case 32901: SetCommandBarsTheme(xtpThemeRibbon, &m_hModule2007, L"OFFICE2007SILVER.INI"); break;
    case 32902: SetCommandBarsTheme(xtpThemeRibbon, &m_hModule2007, L"OFFICE2007BLACK.INI"); break;
    case 32903: SetCommandBarsTheme(xtpThemeRibbon, &m_hModule2007, L"OFFICE2007AQUA.INI"); break;
    case 32904:
        SetCommandBarsTheme(xtpThemeOfficeXP, nullptr, nullptr);
        if (m_pCommandBars) {
            QFont f(QStringLiteral("Segoe UI"));
            f.setPixelSize(12);
            m_pCommandBars->setFont(f);
        }
        break;
    case 32905: SetCommandBarsTheme(xtpThemeRibbon, &m_hModule2010, L"OFFICE2010BLUE.INI"); break;
    case 32906: SetCommandBarsTheme(xtpThemeRibbon, &m_hModule2010, L"OFFICE2010SILVER.INI"); break;
    case 32907: SetCommandBarsTheme(xtpThemeRibbon, &m_hModule2010, L"OFFICE2010BLACK.INI"); break;
    // These five ids share one palette and differ only in the stored m_nTheme.
    case 32908:
    case 32909:
    case 32910:
    case 32911:
    case 32912:
        // The flag was cleared above, so it is true only while one of these five ids is the last
        // one chosen.
        m_bOffice2013Option = true;
        SetCommandBarsTheme(xtpThemeVisualStudio2012, &m_hModule2013, L"OFFICE2013WHITE.INI");
        break;
    case 32913: SetCommandBarsTheme(xtpThemeRibbon, &m_hModuleWin7, L"Windows7Blue.ini"); break;
    default: break;
    }
    // A plain threshold: 32904 gives 0, 32905 gives 1, and so does an unknown id above it.
    m_nSystemButtonStyle = id >= 32905 ? 1 : 0;
    if (m_pCommandBars)
        m_pCommandBars->update();
}

XTPToolTipStyle ZrThemeTool::GetToolTipStyle() const
{
    if (m_nTheme >= 32900 && m_nTheme <= 32903)
        return xtpToolTipOffice2007;
    if (m_nTheme >= 32905 && m_nTheme <= 32907)
        return xtpToolTipOffice;
    if (m_nTheme == 32913)
        return xtpToolTipLuna;
    // Reached by 32904, by 32908 to 32912 and by the initial 0.
    return xtpToolTipStandard;
}
