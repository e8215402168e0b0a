/*
 * Looks up a command in a fixed table and builds a whole palette from the row found. The three
 * public functions share that lookup, so a command counts as a look exactly when the table lists
 * it. A row's ground sets the window, base, text and button colours; its accent sets only the
 * highlight.
 */
#include "OrvelLab/ZrFrameDoc/ZrLabTheme.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace {

enum Ground { Light, White, DarkGray, Black };

struct Look {
    int command;
    const char* name;
    const char* accent;
    Ground ground;
};

constexpr Look kLooks[] = {
    {1759, "Access", "#a4373a", Light},     {1760, "Excel", "#217346", Light},
    {1761, "OneNote", "#7719aa", Light},    {1762, "Outlook", "#0072c6", Light},
    {1763, "PowerPoint", "#b7472a", Light}, {1764, "Publisher", "#077568", Light},
    {1765, "Word", "#2b579a", Light},       {1766, "Black", "#0072c6", Black},
    {1767, "White", "#0072c6", White},      {1768, "Dark Gray", "#0072c6", DarkGray},
};

const Look* Find(int command)
{
    for (const Look& look : kLooks)
        if (look.command == command)
            return &look;
    return nullptr;
}

// Command 1766, for example, has the Black ground: window #1f1f1f, text #f0f0f0, highlight
// #0072c6.
QPalette Build(const Look& look)
{
    QColor window, base, text, button;
    // There is no default case: a new Ground value needs its own line setting all four colours, or
    // they stay invalid.
    switch (look.ground) {
    case Light: window = QColor("#f3f3f3"); base = Qt::white; text = Qt::black; button = QColor("#e6e6e6"); break;
    case White: window = Qt::white; base = Qt::white; text = Qt::black; button = QColor("#f6f6f6"); break;
    case DarkGray: window = QColor("#444444"); base = QColor("#505050"); text = QColor("#f0f0f0"); button = QColor("#555555"); break;
    case Black: window = QColor("#1f1f1f"); base = QColor("#262626"); text = QColor("#f0f0f0"); button = QColor("#333333"); break;
    }
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    // Striped rows alternate between base and window colour; on the White ground both are white,
    // so no stripes show.
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Highlight, QColor(look.accent));
    p.setColor(QPalette::HighlightedText, Qt::white);
    // The calls above set a role for every colour group, so the disabled greys must come after
    // them or be overwritten.
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(128, 128, 128));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(128, 128, 128));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(128, 128, 128));
    return p;
}

}  // namespace

QString ZrLabTheme::NameOf(int command)
{
    const Look* look = Find(command);
    return look ? QString::fromLatin1(look->name) : QString();
}

QPalette ZrLabTheme::PaletteOf(int command)
{
    const Look* look = Find(command);
    return look ? Build(*look) : QApplication::palette();
}

bool ZrLabTheme::Apply(int command)
{
    const Look* look = Find(command);
    if (look == nullptr)
        return false;
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    // Set after the style, because changing the style can reset the application's palette. Without
    // Fusion the palette is still applied to the current style.
    QApplication::setPalette(Build(*look));
    return true;
}
