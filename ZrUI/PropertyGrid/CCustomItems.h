/*
 * Extends the property grid with items that put a widget of their own into the value column, lend
 * the grid a line edit of their own, or answer the in-place button themselves. The grid drives
 * them: it calls OnSelect and OnDeselect as the selection moves, asks GetInplaceEdit for the edit
 * to show, hands committed text to OnValueChanged, and calls OnInplaceButtonDown for a press that
 * the parent window left unhandled. The widgets point back to their item through m_pItem, which
 * they do not own.
 */
#pragma once
// Property-grid item kinds with controls of their own in the value column
// or choosers behind the in-place button.
#include <QCheckBox>
#include <QFont>
#include <QIcon>
#include <QPushButton>
#include <QRect>
#include <QSlider>
#include <QToolButton>

#include "ZrUI/PropertyGrid/CXTPPropertyGrid.h"

class CCustomItemButton;

class CInplaceButton : public QPushButton {
    Q_OBJECT
public:
    CInplaceButton();
    void OnClicked();

    CCustomItemButton* m_pItem = nullptr;
};

// A push button in the row; pressing toggles the item's value.
class CCustomItemButton : public CXTPPropertyGridItem {
public:
    CCustomItemButton(QString caption, BOOL fullRow, BOOL mark);
    ~CCustomItemButton() override;
    BOOL GetBool() const { return m_bValue; }
    void SetBool(BOOL value);
    void SetFont(const QFont* font);

    void SetVisible(BOOL visible) override;
    void OnIndexChanged() override;
    void SetReadOnly(BOOL readOnly) override;
    BOOL OnDrawItemValue(QPainter& dc, QRect rcValue) override;
    // Counts as changed while the value is false, so true is the default state here; the default
    // text kept by the base class plays no part.
    BOOL IsValueChanged() const override { return !m_bValue; }

    // A member, not a heap object, so the item has to be destroyed before any parent widget that
    // would delete its children.
    CInplaceButton m_wndButton;
    // Has no initializer here, unlike m_bCreated, so the constructor must set it; the same goes
    // for m_bFullRow.
    bool m_bValue;
    QFont m_font;
    QString m_strCaption;
    BOOL m_bFullRow;

protected:
    void CreateButton();
    bool m_bCreated = false;
};

class CCustomItemCheckBox;

class CInplaceCheckBox : public QCheckBox {
    Q_OBJECT
public:
    CInplaceCheckBox();
    // The check state changed: the item follows and reports its value.
    void OnCheck(bool checked);
    CCustomItemCheckBox* m_pItem = nullptr;
    QColor m_crBack;
};

class CCustomItemCheckBox : public CXTPPropertyGridItem {
public:
    explicit CCustomItemCheckBox(QString caption);
    ~CCustomItemCheckBox() override;
    BOOL GetBool() const { return m_bValue; }
    void SetBool(BOOL value);
    void OnSelect() override;
    void OnDeselect() override;
    // The grid places the in-place edit and button by this rectangle, so what is returned here
    // also moves those controls.
    QRect GetValueRect() override;
    BOOL OnDrawItemValue(QPainter& dc, QRect rcValue) override;
    BOOL IsValueChanged() const override { return !m_bValue; }
    // Null unless the item is selected, so callers have to test the result.
    CInplaceCheckBox* GetCheckWindow() const { return m_pCheck; }

    CInplaceCheckBox* m_pCheck = nullptr;   // exists while selected
    bool m_bValue = false;
};

class CCustomItemSpin;

// Up and down arrows at the right of a spin item.
class CCustomItemSpinInplaceButton : public QWidget {
    Q_OBJECT
public:
    CCustomItemSpinInplaceButton();
    // The arrows were pressed: delta +1 or -1.
    void OnDeltapos(int delta);
    CCustomItemSpin* m_pItem = nullptr;
    QToolButton m_up;
    QToolButton m_down;
    int m_nMin = 0;
    int m_nMax = 100;
};

class CCustomItemSpin : public CXTPPropertyGridItemNumber {
public:
    explicit CCustomItemSpin(QString caption);
    ~CCustomItemSpin() override;
    void OnSelect() override;
    void OnDeselect() override;
    QRect GetValueRect() override;

    CCustomItemSpinInplaceButton m_wndSpin;
};

class CCustomItemSlider;

class CInplaceSlider : public QSlider {
    Q_OBJECT
public:
    CInplaceSlider();
    void OnCustomDraw();
    CCustomItemSlider* m_pItem = nullptr;
    QColor m_crBack;
    int m_nLastPos = -1;
};

class CCustomItemSlider : public CXTPPropertyGridItemNumber {
public:
    explicit CCustomItemSlider(QString caption);
    ~CCustomItemSlider() override;
    void OnSelect() override;
    void OnDeselect() override;
    CInplaceSlider* GetSlider() const { return m_pSlider; }

    CInplaceSlider* m_pSlider = nullptr;   // exists while selected
    int m_nTextWidth = 0;
};

class CCustomItemIcon : public CXTPPropertyGridItem {
public:
    CCustomItemIcon(QString caption, const QIcon& icon);
    BOOL OnDrawItemValue(QPainter& dc, QRect rcValue) override;
    // Runs when the notification for the press came back as 0 and no handler rebuilt the grid
    // meanwhile. CSheetGridPane::OnGridNotify answers 0 for every code, so under that pane the
    // controller hears of the press first and this runs after it.
    void OnInplaceButtonDown(CXTPPropertyGridInplaceButton* button) override;

    QIcon m_hIcon;
};

class CCustomItemColor : public CXTPPropertyGridItemColor {
public:
    CCustomItemColor(QString caption, COLORREF color);
    static COLORREF StringToRGB(const QString& text);
    static QString RGBToString(COLORREF color);
    void SetValue(QString value) override;
    // The base version stores the colour and leaves the text alone, while the base drawing shows
    // both side by side, so colour and text have to be kept in step here and in SetValue.
    void SetColor(COLORREF color) override;
    void OnInplaceButtonDown(CXTPPropertyGridInplaceButton* button) override;
};

class CCustomItemFileBox : public CXTPPropertyGridItem {
public:
    explicit CCustomItemFileBox(QString caption);
    void OnInplaceButtonDown(CXTPPropertyGridInplaceButton* button) override;
};

class CCustomItemMenu : public CXTPPropertyGridItem {
public:
    explicit CCustomItemMenu(QString caption);
    void OnInplaceButtonDown(CXTPPropertyGridInplaceButton* button) override;
};

class CCustomItemEdit : public CXTPPropertyGridItem {
public:
    CCustomItemEdit(QString caption, QString value);
    // Receives the committed text. The base version stores it and notifies the parent window, so
    // an override that does not call it leaves both undone.
    void OnValueChanged(QString value) override;
};

class CInplaceUpperCase : public CXTPPropertyGridInplaceEdit {
    Q_OBJECT
public:
    CInplaceUpperCase();

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

class CCustomItemUpperCase : public CXTPPropertyGridItem {
public:
    explicit CCustomItemUpperCase(QString caption, QString value = QString());
    // Makes the grid show this edit in place of its shared default one. The grid reparents it to
    // the tree's viewport on selection, which is why its constructor takes no parent.
    CXTPPropertyGridInplaceEdit& GetInplaceEdit() override { return m_wndEdit; }
    CInplaceUpperCase m_wndEdit;
};

class CCustomItemIPAddress : public CXTPPropertyGridItem {
public:
    // Has no Q_OBJECT, so Qt's meta-object reports the base class; the dynamic_cast in the pane's
    // notification routing works regardless.
    class CInplaceEditIPAddress : public CXTPPropertyGridInplaceEdit {
    public:
        CInplaceEditIPAddress();
    };
    explicit CCustomItemIPAddress(QString caption, QString value = QString());
    CXTPPropertyGridInplaceEdit& GetInplaceEdit() override { return m_wndEdit; }
    CInplaceEditIPAddress m_wndEdit;
};

// A rectangle edited as four sides and "All".
class CCustomItemChilds : public CXTPPropertyGridItem {
public:
    class CCustomItemChildsAll : public CXTPPropertyGridItemNumber {
    public:
        explicit CCustomItemChildsAll(QString caption) : CXTPPropertyGridItemNumber(caption, 0) {}
        void OnValueChanged(QString value) override;
    };
    class CCustomItemChildsPad : public CXTPPropertyGridItemNumber {
    public:
        CCustomItemChildsPad(QString caption, long* bound)
            : CXTPPropertyGridItemNumber(caption, 0), m_pBound(bound) {}
        void OnValueChanged(QString value) override;
        // Not owned: the long it points to must live as long as this item.
        long* m_pBound;
    };

    // The rectangle's left, top, right and bottom (QRect(QPoint(l, t), QPoint(r, b))).
    CCustomItemChilds(QString caption, QRect rect);
    // AddChildItem calls this once the item has its grid and node, so children added here get
    // their rows at once.
    void OnAddChildItem() override;
    void SetValue(QString value) override;

    CCustomItemChildsAll* m_pItemAll = nullptr;
    CCustomItemChildsPad* m_pItemLeft = nullptr;
    CCustomItemChildsPad* m_pItemTop = nullptr;
    CCustomItemChildsPad* m_pItemRight = nullptr;
    CCustomItemChildsPad* m_pItemBottom = nullptr;
    // Holds edges as longs, which a pad's long* can point to; QRect keeps ints. The right and
    // bottom edges are inclusive as in QRect: left 5 and right 10 make a width of 6.
    struct { long left, top, right, bottom; } m_rcValue;

private:
    friend class CCustomItemChildsAll;
    friend class CCustomItemChildsPad;
    void UpdateChilds();
    QString RectToString() const;
};
