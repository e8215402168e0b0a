#pragma once
// The frame's ribbon: a row of tabs, each a tool bar of captioned groups of
// controls (buttons, split buttons, labels, check boxes, combo boxes). Every
// command is one QAction whose data is its command id; a command shown in
// several places shares its action.
#include <QTabWidget>
#include <map>
#include <utility>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QToolBar;

class ZrRibbon : public QTabWidget {
    Q_OBJECT
public:
    struct Item {
        int id;
        const char* caption;
    };

    // actionParent owns the actions (the frame, so its shortcuts work).
    ZrRibbon(QObject* actionParent, QWidget* parent);

    void AddTab(int tabId, const QString& caption);
    // A group at the end of the tab; later controls go into it.
    void AddGroup(int tabId, int groupId, const QString& caption);
    QAction* AddButton(int id, const QString& caption, bool beginSubGroup = false);
    // A button with a drop-down list of further commands.
    QAction* AddSplitButton(int id, const QString& caption, const std::vector<Item>& list);
    QAction* AddCheckBox(int id, const QString& caption);
    QLabel* AddLabel(int id, const QString& caption, int width);
    QComboBox* AddComboBox(int id, const QStringList& entries, int width);

    // The command's action, made on first use (caption and icon set once).
    QAction* Action(int id, const QString& caption = QString());
    const std::map<int, QAction*>& Actions() const { return m_actions; }

    void SelectTab(int tabId);
    int CurrentTabId() const;
    const std::vector<int>& TabIds() const { return m_tabIds; }
    QToolBar* TabBarOf(int tabId) const;
    // The control at position (from 0) of the first group with that id on
    // the tab; null when there is none.
    QWidget* GetControl(int tabId, int groupId, int position) const;
    // Group captions of a tab in order.
    QStringList GroupCaptions(int tabId) const;

    // The icon-theme name of a command's picture.
    static const char* IconName(int id);

signals:
    void TabSelected(int tabId);

private:
    struct Group {
        int tabId;
        int groupId;
        QWidget* box;
        QString caption;
        std::vector<QWidget*> controls;
    };
    void Place(QWidget* control);

    QObject* m_actionParent;
    std::vector<int> m_tabIds;
    std::vector<Group> m_groups;
    std::map<int, QAction*> m_actions;
};
