#pragma once
// Property grid: categories of named values in a two-column tree. The
// selected item shows its in-place edit and button; changes are told to
// the parent window as XTPWM_PROPERTYGRID_NOTIFY (wParam the code, lParam
// the item, edit or button).
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>
#include <vector>

#include "ZrTool/platform/ZrWinTypes.h"
#include "ZrUI/ZrWnd/ZrUITypes.h"

class CXTPPropertyGrid;
class CXTPPropertyGridItem;
class QPainter;

constexpr UINT XTPWM_PROPERTYGRID_NOTIFY = WM_USER + 9951;   // 0x2ADF
constexpr WPARAM XTP_PGN_SORTORDER_CHANGED = 1;
constexpr WPARAM XTP_PGN_SELECTION_CHANGED = 2;
constexpr WPARAM XTP_PGN_ITEMVALUE_CHANGED = 3;
constexpr WPARAM XTP_PGN_EDIT_CHANGED = 4;
constexpr WPARAM XTP_PGN_INPLACEBUTTONDOWN = 5;

// Item flags: an edit box, an expand button "...", a drop-down button.
constexpr UINT xtpGridItemHasEdit = 1;
constexpr UINT xtpGridItemHasExpandButton = 2;
constexpr UINT xtpGridItemHasComboButton = 4;

class CXTPPropertyGridItemConstraint {
public:
    QString m_strConstraint;
    DWORD_PTR m_dwData = 0;
    int m_nIndex = 0;
};

class CXTPPropertyGridItemConstraints {
public:
    int AddConstraint(const QString& caption, DWORD_PTR data = 0, int image = -1);
    int GetCount() const { return static_cast<int>(m_list.size()); }
    CXTPPropertyGridItemConstraint* GetConstraintAt(int i) const
    {
        return i >= 0 && i < GetCount() ? m_list[i].get() : nullptr;
    }
    QString GetAt(int i) const { return i >= 0 && i < GetCount() ? m_list[i]->m_strConstraint : QString(); }
    int FindConstraint(const QString& caption) const;
    void RemoveAll() { m_list.clear(); m_nCurrent = -1; }
    int GetCurrent() const { return m_nCurrent; }
    void SetCurrent(int i) { m_nCurrent = i; }

private:
    std::vector<std::unique_ptr<CXTPPropertyGridItemConstraint>> m_list;
    int m_nCurrent = -1;
};

// The in-place edit of the selected item.
class CXTPPropertyGridInplaceEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CXTPPropertyGridInplaceEdit(QWidget* parent = nullptr);
    CXTPPropertyGridItem* GetItem() const { return m_pItem; }
    void SetItem(CXTPPropertyGridItem* item) { m_pItem = item; }

protected:
    CXTPPropertyGridItem* m_pItem = nullptr;
};

// The in-place button ("..." or drop-down) of the selected item.
class CXTPPropertyGridInplaceButton : public QToolButton {
    Q_OBJECT
public:
    CXTPPropertyGridInplaceButton(QWidget* parent, UINT id);
    CXTPPropertyGridItem* GetItem() const { return m_pItem; }
    UINT GetID() const { return m_nID; }

private:
    friend class CXTPPropertyGrid;
    CXTPPropertyGridItem* m_pItem = nullptr;
    UINT m_nID;
};

class CXTPPropertyGridItem {
public:
    explicit CXTPPropertyGridItem(const QString& caption, const QString& value = QString());
    virtual ~CXTPPropertyGridItem();
    CXTPPropertyGridItem(const CXTPPropertyGridItem&) = delete;
    CXTPPropertyGridItem& operator=(const CXTPPropertyGridItem&) = delete;

    QString GetCaption() const { return m_strCaption; }
    void SetCaption(const QString& caption);
    virtual QString GetValue() const { return m_strValue; }
    // Sets the value text (the toolkit's value setting).
    virtual void SetValue(QString value);
    // A value chosen by the user: sets it and tells the grid.
    virtual void OnValueChanged(QString value);
    // The words refusing a text typed into the item's edit; empty when the
    // item takes it.
    virtual QString RefuseEditText(const QString& text) const;
    QString GetDefaultValue() const { return m_strDefaultValue; }
    void SetDefaultValue(const QString& v) { m_strDefaultValue = v; }
    virtual BOOL IsValueChanged() const { return m_strValue != m_strDefaultValue; }

    UINT GetFlags() const { return m_nFlags; }
    void SetFlags(UINT flags) { m_nFlags = flags; }
    CXTPPropertyGridItemConstraints* GetConstraints() { return &m_constraints; }
    bool GetReadOnly() const { return m_bReadOnly; }
    virtual void SetReadOnly(BOOL readOnly);
    bool IsVisible() const { return m_bVisible; }
    virtual void SetVisible(BOOL visible);
    bool IsCategory() const { return m_bCategory; }
    bool IsSelected() const;
    void Select();
    void Expand();
    void SetItemData(DWORD_PTR d) { m_dwData = d; }
    DWORD_PTR GetItemData() const { return m_dwData; }

    // Appends a child (owned) and answers it.
    CXTPPropertyGridItem* AddChildItem(CXTPPropertyGridItem* item);
    int GetChildCount() const { return static_cast<int>(m_childs.size()); }
    CXTPPropertyGridItem* GetChild(int i) const;
    CXTPPropertyGridItem* GetParentItem() const { return m_pParent; }
    // Depth below the top level (categories are 0).
    int GetIndent() const;
    CXTPPropertyGrid* GetGrid() const { return m_pGrid; }
    // The grid's view window: the tree's viewport, where controls are placed.
    QWidget* GetGridView() const;

    // Rectangles in the view window's coordinates.
    QRect GetItemRect() const;
    virtual QRect GetValueRect();

    virtual void OnSelect();
    virtual void OnDeselect();
    // Draws the value; TRUE when drawn here, FALSE for the default text.
    virtual BOOL OnDrawItemValue(QPainter& dc, QRect rcValue);
    virtual void OnInplaceButtonDown(CXTPPropertyGridInplaceButton* button);
    virtual void OnAddChildItem() {}
    virtual void OnIndexChanged() {}
    virtual CXTPPropertyGridInplaceEdit& GetInplaceEdit();

    QTreeWidgetItem* GetNode() const { return m_pNode; }

protected:
    friend class CXTPPropertyGrid;
    void Attach(CXTPPropertyGrid* grid, CXTPPropertyGridItem* parent, QTreeWidgetItem* node);

    QString m_strCaption;
    QString m_strValue;
    QString m_strDefaultValue;
    UINT m_nFlags = xtpGridItemHasEdit;
    bool m_bReadOnly = false;
    bool m_bVisible = true;
    bool m_bCategory = false;
    DWORD_PTR m_dwData = 0;
    CXTPPropertyGridItemConstraints m_constraints;
    std::vector<std::unique_ptr<CXTPPropertyGridItem>> m_childs;
    CXTPPropertyGridItem* m_pParent = nullptr;
    CXTPPropertyGrid* m_pGrid = nullptr;
    QTreeWidgetItem* m_pNode = nullptr;
};

class CXTPPropertyGridItemNumber : public CXTPPropertyGridItem {
public:
    CXTPPropertyGridItemNumber(const QString& caption, long value = 0);
    long GetNumber() const { return m_nValue; }
    void SetNumber(long value);
    void SetValue(QString value) override;
    // A typed text that is not a whole number is refused: the item keeps
    // its number.
    QString RefuseEditText(const QString& text) const override;

protected:
    long m_nValue;
};

class CXTPPropertyGridItemColor : public CXTPPropertyGridItem {
public:
    CXTPPropertyGridItemColor(const QString& caption, COLORREF color = 0);
    COLORREF GetColor() const { return m_clrValue; }
    virtual void SetColor(COLORREF color);
    BOOL OnDrawItemValue(QPainter& dc, QRect rcValue) override;

protected:
    COLORREF m_clrValue;
};

class CXTPPropertyGrid : public QWidget {
    Q_OBJECT
public:
    explicit CXTPPropertyGrid(QWidget* parent = nullptr);
    ~CXTPPropertyGrid() override;

    BOOL Create(const QRect& rect, QWidget* parent, UINT id, DWORD listStyle = 0);
    bool IsCreated() const { return m_bCreated; }
    HWND GetSafeHwnd() const;

    // A top-level category (owned) and answers it.
    CXTPPropertyGridItem* AddCategory(const QString& caption);
    void ResetContent();
    int GetCategoryCount() const { return static_cast<int>(m_categories.size()); }
    CXTPPropertyGridItem* GetCategory(int i) const;
    CXTPPropertyGridItem* FindItem(const QString& caption) const;
    CXTPPropertyGridItem* GetSelectedItem() const { return m_pSelected; }
    void SelectItem(CXTPPropertyGridItem* item);
    QTreeWidget* GetTree() const { return m_tree; }
    QWidget* GetGridView() const;

    void SetVariableItemsHeight(bool b) { m_bVariableHeight = b; }
    void SetTheme(int theme) { m_nTheme = theme; }
    void SetShowInplaceButtonsAlways(bool b) { m_bButtonsAlways = b; }
    void SetBorderStyle(int style) { m_nBorderStyle = style; }
    bool GetVariableItemsHeight() const { return m_bVariableHeight; }
    int GetTheme() const { return m_nTheme; }
    bool GetShowInplaceButtonsAlways() const { return m_bButtonsAlways; }
    int GetBorderStyle() const { return m_nBorderStyle; }
    // The item background colour of the look.
    QColor GetItemBackColor() const;

    // Tells the parent window; answers its result.
    LRESULT SendNotifyMessage(WPARAM code, LPARAM param);
    // Redraws the values (custom items reposition their controls then).
    void RedrawValues();

    CXTPPropertyGridInplaceEdit* GetDefaultInplaceEdit() const { return m_edit; }
    // Ends the open in-place edit: its text goes to its item. False when
    // the item refused the text (a box says why, the edit shows the item's
    // value again): the action that ended the edit goes no further.
    bool CommitEdit();
    CXTPPropertyGridInplaceButton* GetInplaceButton() const { return m_button; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    friend class CXTPPropertyGridItem;
    void Register(CXTPPropertyGridItem* item);
    void Unregister(CXTPPropertyGridItem* item);
    CXTPPropertyGridItem* ItemOf(QTreeWidgetItem* node) const;
    void OnCurrentChanged(QTreeWidgetItem* now);
    void ShowInplaceControls();
    void HideInplaceControls();
    void PlaceInplaceControls();
    void DeleteRetiredLater();

    QTreeWidget* m_tree;
    std::vector<std::unique_ptr<CXTPPropertyGridItem>> m_categories;
    // Items taken out by ResetContent, deleted when no notification runs.
    std::vector<std::unique_ptr<CXTPPropertyGridItem>> m_retired;
    int m_nNotifying = 0;
    bool m_bDeleteQueued = false;
    unsigned m_nResets = 0;
    std::vector<CXTPPropertyGridItem*> m_all;
    CXTPPropertyGridItem* m_pSelected = nullptr;
    CXTPPropertyGridInplaceEdit* m_edit;
    QPointer<CXTPPropertyGridInplaceEdit> m_activeEdit;
    CXTPPropertyGridInplaceButton* m_button;
    bool m_bCreated = false;
    bool m_bVariableHeight = false;
    int m_nTheme = 0;
    bool m_bButtonsAlways = false;
    int m_nBorderStyle = 1;
    UINT m_nID = 0;
};
