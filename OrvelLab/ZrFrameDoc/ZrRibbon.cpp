/*
 * Builds a tabbed ribbon and hands out the shared actions behind its controls. AddTab must come
 * before AddGroup, and AddGroup before the controls, since Place puts each control into the newest
 * entry of m_groups, whatever tab is showing. Buttons and check boxes get their QAction from
 * Action, which keeps one per command id in m_actions; labels and combo boxes have none. m_tabIds
 * runs parallel to the pages of the tab widget, so an index in one is an index in the other. When
 * groups no longer fit, the overflow button rebuilds its menu from m_groups on every click.
 */
#include "OrvelLab/ZrFrameDoc/ZrRibbon.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kButtonWidth = 80;
constexpr int kIconSize = 32;

struct IconEntry {
    int id;
    const char* name;
};

// Pictures from the icon theme, by command.
constexpr IconEntry kIcons[] = {
    {1742, "system-users"}, {1743, "user-group-properties"}, {1744, "dialog-password"},
    {1745, "document-new"}, {1746, "document-open"}, {1747, "document-preview"}, {1748, "document-edit"},
    {1749, "view-list-details"}, {1750, "view-list-tree"}, {1752, "view-history"},
    {1753, "edit-clear-history"}, {1755, "archive-extract"}, {1756, "configure"},
    {1754, "office-chart-line-forecast"},
    {1654, "list-add"}, {1655, "document-open"}, {1656, "document-edit"}, {1657, "network-connect"},
    {1658, "configure"}, {1659, "chronometer"}, {1660, "system-run"}, {1661, "system-shutdown"},
    {1662, "network-disconnect"}, {1663, "document-new"}, {1664, "document-preview"},
    {1665, "document-edit"}, {1667, "document-preview"}, {1668, "document-edit"},
    {1670, "games-config-options"}, {1671, "view-process-system"}, {1602, "document-import"},
    {1603, "edit-clear"}, {1623, "media-playback-start"}, {1624, "run-build"}, {1625, "list-add"},
    {1626, "media-playback-pause"}, {1627, "go-next"}, {1628, "media-playback-stop"},
    {1674, "document-open"}, {1675, "document-save"}, {1676, "document-multiple"},
    {1680, "edit-delete"}, {1681, "format-remove-node"}, {1682, "edit-cut"}, {1683, "go-previous"},
    {1684, "go-next"}, {1685, "go-first"}, {1686, "go-last"}, {1690, "format-add-node"},
    {1691, "format-insert-node"}, {1692, "draw-line"}, {1693, "list-add"}, {1694, "list-remove"},
    {1609, "zoom-fit-width"}, {1613, "zoom-fit-height"}, {1702, "document-print"},
    {1703, "application-pdf"}, {1706, "document-new"}, {1708, "document-open"},
    {1709, "office-chart-line"}, {1710, "view-refresh"}, {1711, "application-pdf"},
    {1730, "document-new"}, {1731, "document-preview"}, {1732, "document-edit"},
    {1733, "document-open"}, {1735, "document-multiple"}, {1736, "x-office-document"},
    {1737, "document-properties"}, {1738, "application-pdf"}, {1739, "document-print"},
    {57664, "help-about"},
};

// Keeps a widget on the place and in the state of the one it watches.
class Follower : public QObject {
public:
    // The follower widget owns this filter, so both go together. The two widgets need the same
    // parent, because geometry is copied in parent coordinates.
    Follower(QWidget* watched, QWidget* follower) : QObject(follower), m_follower(follower)
    {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize: {
            auto* w = static_cast<QWidget*>(watched);
            m_follower->setGeometry(w->geometry());
            // isHidden is the widget's own flag: when a parent goes out of sight the watched
            // widget gets a Hide event too, but the follower is not marked hidden for it.
            m_follower->setVisible(!w->isHidden());
            // Keeps the follower above its sibling, so that it is the one to get the clicks.
            m_follower->raise();
            break;
        }
        default:
            break;
        }
        // False lets the watched widget still handle the event itself.
        return false;
    }

private:
    QWidget* m_follower;
};

// The commands of a group that did not fit, as entries of the "»" menu.
void AddToMenu(QMenu& menu, ZrRibbon* ribbon, const QString& caption, const std::vector<QWidget*>& controls)
{
    menu.addSection(caption);
    // A label ending in "：" names what follows it.
    QString name;
    // A name label is held back and put before the text of the next label or combo box: "A："
    // followed by a combo box on "B" gives one entry "A：B". Whatever control comes next, the name
    // is then emptied.
    for (QWidget* control : controls) {
        if (auto* button = qobject_cast<QToolButton*>(control)) {
            menu.addAction(button->defaultAction());
            if (button->menu())
                menu.addActions(button->menu()->actions());
        } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
            // The object name holds the command id given to AddCheckBox, so this finds the shared
            // action, and the entry has its check mark and enabled state.
            menu.addAction(ribbon->Action(box->objectName().toInt()));
        } else if (auto* label = qobject_cast<QLabel*>(control)) {
            if (label->text().endsWith(QStringLiteral("："))) {
                name = label->text();
                continue;
            }
            menu.addAction(name + label->text())->setEnabled(false);
        } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
            QMenu* choices = menu.addMenu(name + combo->currentText());
            choices->setEnabled(combo->isEnabled());
            for (int i = 0; i < combo->count(); ++i) {
                QAction* choice = choices->addAction(combo->itemText(i));
                choice->setCheckable(true);
                choice->setChecked(i == combo->currentIndex());
                QObject::connect(choice, &QAction::triggered, combo, [combo, i] {
                    // setCurrentIndex does not emit activated, which Qt keeps for a choice by the
                    // user, so it is emitted by hand for those who listen to it.
                    combo->setCurrentIndex(i);
                    emit combo->activated(i);
                });
            }
        }
        name.clear();
    }
}

}  // namespace

ZrRibbon::ZrRibbon(QObject* actionParent, QWidget* parent) : QTabWidget(parent), m_actionParent(actionParent)
{
    setObjectName(QStringLiteral("The Ribbon"));
    setDocumentMode(true);
    // Qt reports -1 when no page is left; the bounds check keeps that, and an index that has no id
    // yet, away from m_tabIds.
    connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        if (index >= 0 && index < static_cast<int>(m_tabIds.size()))
            emit TabSelected(m_tabIds[index]);
    });
}

const char* ZrRibbon::IconName(int id)
{
    // Ids 1759 to 1768, both ends included, share one picture and are not in kIcons. So 1760
    // returns here, while 1751 is in neither place and gives nullptr.
    if (id >= 1759 && id <= 1768)
        return "preferences-desktop-theme";
    for (const IconEntry& e : kIcons)
        if (e.id == id)
            return e.name;
    return nullptr;
}

void ZrRibbon::AddTab(int tabId, const QString& caption)
{
    auto* bar = new QToolBar(this);
    bar->setObjectName(QString::number(tabId));
    bar->setMovable(false);
    bar->setFloatable(false);
    // The id goes in before the page: adding the first page makes it current at once, and the
    // currentChanged handler then looks up m_tabIds[0]. The other way round, that first
    // TabSelected would be lost.
    m_tabIds.push_back(tabId);
    addTab(bar, caption);

    // The tab's "»": Qt's own opens nothing outside a main window (the
    // groups are widgets). This one, laid over it, lists the commands of the
    // groups that did not fit.
    auto* qtOwn = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    if (qtOwn == nullptr)
        return;
    auto* more = new QToolButton(bar);
    more->setObjectName(QStringLiteral("RibbonOverflow"));
    more->setAutoRaise(true);
    more->setIcon(qtOwn->icon());
    more->setToolTip(QStringLiteral("更多"));
    more->hide();
    auto* menu = new QMenu(more);
    connect(more, &QToolButton::clicked, this, [this, bar, more, menu] {
        // clear() does not delete the submenus made for combo boxes, which would pile up with each
        // click. The ribbon's shared actions are not the menu's own, so they outlive it.
        qDeleteAll(menu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly));
        menu->clear();
        // The tool bar hides a group's box when it runs out of room; the parent check keeps to the
        // groups of this tab.
        for (const Group& g : m_groups)
            if (g.box->parentWidget() == bar && g.box->isHidden())
                AddToMenu(*menu, this, g.caption, g.controls);
        if (!menu->isEmpty())
            menu->popup(more->mapToGlobal(QPoint(0, more->height())));
    });
    new Follower(qtOwn, more);
}

QToolBar* ZrRibbon::TabBarOf(int tabId) const
{
    // Page i has the id m_tabIds[i], and the cast holds because AddTab puts in nothing but tool
    // bars. Moving or removing a page, or adding another kind, would break this.
    for (size_t i = 0; i < m_tabIds.size(); ++i)
        if (m_tabIds[i] == tabId)
            return static_cast<QToolBar*>(widget(static_cast<int>(i)));
    return nullptr;
}

void ZrRibbon::AddGroup(int tabId, int groupId, const QString& caption)
{
    QToolBar* bar = TabBarOf(tabId);
    if (bar == nullptr)
        return;
    // Separators stand between groups, so the first group on a bar gets none.
    if (!bar->actions().isEmpty())
        bar->addSeparator();
    auto* box = new QWidget(bar);
    box->setObjectName(QStringLiteral("group%1").arg(groupId));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(2, 2, 2, 0);
    column->setSpacing(1);
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    // Place finds this row as item 0 of the column, so it must go in before the title. The stretch
    // of 1 gives it the spare height and keeps the caption at the bottom.
    column->addLayout(row, 1);
    auto* title = new QLabel(caption, box);
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    bar->addWidget(box);
    m_groups.push_back({tabId, groupId, box, caption, {}});
}

void ZrRibbon::Place(QWidget* control)
{
    // Needs at least one group, as back() on an empty vector is undefined. The group's box becomes
    // the control's parent and so deletes it; the order in controls is the one GetControl counts
    // by.
    Group& g = m_groups.back();
    control->setParent(g.box);
    static_cast<QBoxLayout*>(g.box->layout()->itemAt(0)->layout())->addWidget(control);
    g.controls.push_back(control);
}

QAction* ZrRibbon::Action(int id, const QString& caption)
{
    // The caption counts just for a new id: after id 5 with "A", a call for 5 with "B" gives back
    // the action that says "A".
    auto found = m_actions.find(id);
    if (found != m_actions.end())
        return found->second;
    auto* action = new QAction(caption, m_actionParent);
    action->setObjectName(QString::number(id));
    action->setData(id);
    if (const char* icon = IconName(id))
        action->setIcon(QIcon::fromTheme(QString::fromLatin1(icon)));
    m_actions.emplace(id, action);
    return action;
}

QAction* ZrRibbon::AddButton(int id, const QString& caption, bool beginSubGroup)
{
    QAction* action = Action(id, caption);
    auto* button = new QToolButton;
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIconSize(QSize(kIconSize, kIconSize));
    button->setFixedWidth(kButtonWidth);
    button->setAutoRaise(true);
    if (beginSubGroup)
        button->setProperty("beginGroup", true);
    Place(button);
    return action;
}

QAction* ZrRibbon::AddSplitButton(int id, const QString& caption, const std::vector<Item>& list)
{
    QAction* action = AddButton(id, caption);
    // AddButton has just put its button last in the newest group, so back() is that button and the
    // cast holds.
    auto* button = static_cast<QToolButton*>(m_groups.back().controls.back());
    auto* menu = new QMenu(button);
    for (const Item& item : list)
        menu->addAction(Action(item.id, QString::fromUtf8(item.caption)));
    button->setMenu(menu);
    // Splits the button: its main part triggers the action, its arrow opens the menu.
    button->setPopupMode(QToolButton::MenuButtonPopup);
    return action;
}

QAction* ZrRibbon::AddCheckBox(int id, const QString& caption)
{
    QAction* action = Action(id, caption);
    // Without this, trigger() would not flip the action and toggled would never reach the box.
    action->setCheckable(true);
    auto* box = new QCheckBox(caption);
    box->setObjectName(QString::number(id));
    // The box shows and drives the action.
    connect(box, &QCheckBox::clicked, action, [action](bool) { action->trigger(); });
    // A click has already flipped the box, and trigger() brings the action to match. setChecked
    // emits no clicked, so a change coming from the action does not trigger it again.
    connect(action, &QAction::toggled, box, &QCheckBox::setChecked);
    connect(action, &QAction::changed, box, [box, action] { box->setEnabled(action->isEnabled()); });
    // The changed signal tells of later changes, so the present state is copied once here.
    box->setEnabled(action->isEnabled());
    Place(box);
    return action;
}

QLabel* ZrRibbon::AddLabel(int id, const QString& caption, int width)
{
    auto* label = new QLabel(caption);
    label->setObjectName(QString::number(id));
    label->setFixedWidth(width);
    Place(label);
    return label;
}

QComboBox* ZrRibbon::AddComboBox(int id, const QStringList& entries, int width)
{
    auto* combo = new QComboBox;
    combo->setObjectName(QString::number(id));
    combo->addItems(entries);
    // With no entries the index stays -1.
    combo->setCurrentIndex(0);
    combo->setFixedWidth(width);
    Place(combo);
    return combo;
}

void ZrRibbon::SelectTab(int tabId)
{
    // An unknown id leaves the current tab as it is.
    for (size_t i = 0; i < m_tabIds.size(); ++i)
        if (m_tabIds[i] == tabId)
            setCurrentIndex(static_cast<int>(i));
}

int ZrRibbon::CurrentTabId() const
{
    const int index = currentIndex();
    // 0 means that no tab is current, so it cannot serve as a tab id.
    return index >= 0 && index < static_cast<int>(m_tabIds.size()) ? m_tabIds[index] : 0;
}

QWidget* ZrRibbon::GetControl(int tabId, int groupId, int position) const
{
    // The search ends at the first matching group, even when position lies outside it. Labels
    // count as positions too.
    for (const Group& g : m_groups)
        if (g.tabId == tabId && g.groupId == groupId)
            return position >= 0 && position < static_cast<int>(g.controls.size()) ? g.controls[position] : nullptr;
    return nullptr;
}

QStringList ZrRibbon::GroupCaptions(int tabId) const
{
    QStringList out;
    for (const Group& g : m_groups)
        if (g.tabId == tabId)
            out << g.caption;
    return out;
}
