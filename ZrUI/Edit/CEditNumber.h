#pragma once
// Edit controls that accept numbers only, checked key by key.
#include <QLineEdit>
#include <QString>
#include <QWidgetAction>
#include <functional>

class QKeyEvent;

// Rules shared by the numeric edits.
namespace ZrNumberKeys {
// Digits after the first '.', 0 without one.
int DigitsAfterPoint(const QString& text);
// True when the text, or some text made by typing more digits after it,
// lies inside [minimum, maximum], so a number can be typed one digit at a
// time even when the range starts above 0.
bool CanReachRange(const QString& text, float minimum, float maximum, bool integer);

// Sign, range and decimals of a numeric edit, checked key by key.
class Rules {
public:
    void Setgt0() { m_bPositive = true; }
    void SetInt(bool integer) { m_bInt = integer; }
    void SetLimit(float minimum, float maximum);
    void SetDLen(int count);

protected:
    // Lets the key through to the edit (passOn) or refuses it. With
    // pointChecksDecimals a '.' that leaves too many decimals is taken back.
    void FilterKey(QLineEdit* edit, QKeyEvent* e, bool pointChecksDecimals,
                   const std::function<void()>& passOn) const;
    // Makes the edit keep its range when editing ends (Enter, focus gone):
    // typing can leave a text outside it (a prefix of a number in range,
    // digits taken back), which is then refused.
    void WatchRange(QLineEdit* edit);
    // Refuses a text outside the range: back to the last text inside it, or
    // to the nearer end when there never was one.
    void KeepInRange(QLineEdit* edit);
    bool InRange(const QString& text) const;

    bool m_bPositive = false;
    bool m_bInt = false;
    bool m_bLimit = false;
    float m_fMin = 0.f;
    float m_fMax = 0.f;
    int m_nDLen = 0;
    bool m_bDLen = false;
    QString m_lastInRange;
    bool m_bHaveInRange = false;
};
}

class CEditNumber : public QLineEdit, public ZrNumberKeys::Rules {
    Q_OBJECT
public:
    explicit CEditNumber(QWidget* parent = nullptr);

    void SetFormat(const QString& format) { m_strFormat = format; }

    // Both refuse a text outside the range first: callers never read one.
    double GetDValue() const;
    int GetIValue() const;
    void SetDValue(double value);
    void SetIValue(int value);

    // Paste handler for subclasses: reads the clipboard text, changes nothing.
    long OnPaste(unsigned long wParam, long lParam);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

    QString m_strFormat;
};

// The same rules for an edit placed on a tool bar.
class CControlEditNumberCtrl : public QLineEdit, public ZrNumberKeys::Rules {
    Q_OBJECT
public:
    explicit CControlEditNumberCtrl(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

// Tool-bar edit control whose window is a CControlEditNumberCtrl.
class CControlEditNumber : public QWidgetAction {
    Q_OBJECT
public:
    CControlEditNumber(float minimum, float maximum, int decimals, QObject* parent = nullptr);
    // Makes the edit window with the range and decimals; the tool bar owns it.
    virtual CControlEditNumberCtrl* CreateEditControl(QWidget* parent);

protected:
    QWidget* createWidget(QWidget* parent) override;

    float m_fMin;
    float m_fMax;
    int m_nDLen;
};

// Edit that caps the length of its text.
class CEditMaxChar : public QLineEdit {
    Q_OBJECT
public:
    explicit CEditMaxChar(QWidget* parent = nullptr);
    void SetMaxChar(long count) { m_nMax = count; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

    long m_nMax = 30000;
};
