/*
 * Checks numeric input in two stages. FilterKey judges each key as it is typed and lets through
 * numbers that can still grow into the range; KeepInRange then replaces a text left outside the
 * range when editing ends or a CEditNumber getter reads it. The edits derive from both QLineEdit
 * and Rules, call WatchRange once in their constructor and hand their key presses to FilterKey
 * with the base handler as passOn.
 */
#include "ZrUI/Edit/CEditNumber.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QRegularExpression>
#include <cmath>

#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrUI/Dialog/ZrMessageBox.h"

namespace {

// What the key filters look at: the typed character, or 0 for keys that
// are not characters (arrows, Delete, Home...) and go to the edit as usual.
QChar CharOf(const QKeyEvent* e)
{
    const QString t = e->text();
    if (t.size() != 1)
        return QChar();
    // These keys can carry a control character as their text; taken for a typed character, they
    // would be refused.
    switch (e->key()) {
    case Qt::Key_Delete:
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return QChar();
    default:
        return t.at(0);
    }
}

bool WholeTextSelected(const QLineEdit* e)
{
    return e->hasSelectedText() && e->selectionStart() == 0
           && e->selectedText().size() == e->text().size();
}

} // namespace

int ZrNumberKeys::DigitsAfterPoint(const QString& text)
{
    const int p = text.indexOf('.');
    return p < 0 ? 0 : text.size() - p - 1;
}

// Tests the value itself, then the span of values that more digits could give. For 10 to 50, "1"
// passes since one more digit gives 10 to 20, while "6" fails: 6 to 7, 60 to 70 and all longer
// spans miss the range.
bool ZrNumberKeys::CanReachRange(const QString& text, float minimum, float maximum, bool integer)
{
    const double lo = minimum, hi = maximum;
    QString t = text.trimmed();
    const bool negative = t.startsWith('-');
    if (negative)
        t.remove(0, 1);
    const double v = t.toDouble();
    auto meets = [&](double a, double b) {   // [a, b) or [b, a) by sign
        double x = negative ? -b : a, y = negative ? -a : b;
        if (x > y)
            std::swap(x, y);
        return y >= lo && x <= hi;
    };
    const double signedV = negative ? -v : v;
    if (signedV >= lo && signedV <= hi)
        return true;
    const int point = t.indexOf('.');
    if (point >= 0) {
        const int d = t.size() - point - 1;
        // Digits after the point add less than one unit of the last place: "1.2" can grow within
        // 1.2 to 1.3, so it passes for a minimum of 1.25.
        return meets(v, v + std::pow(10.0, -d));
    }
    // More digits: n, n0..n9, n00..n99, ... (each with a fraction unless integer).
    double scale = 1.0;
    for (int k = 0; k <= 9; ++k, scale *= 10.0) {
        // An integer takes no fraction, and its exact value was tested above.
        if (integer && k == 0)
            continue;
        const double a = v * scale;
        if (meets(a, a + scale))
            return true;
    }
    return false;
}

void ZrNumberKeys::Rules::SetLimit(float minimum, float maximum)
{
    m_bLimit = true;
    m_fMin = minimum;
    m_fMax = maximum;
}

void ZrNumberKeys::Rules::SetDLen(int count)
{
    m_bDLen = true;
    m_nDLen = count;
}

void ZrNumberKeys::Rules::FilterKey(QLineEdit* edit, QKeyEvent* e, bool pointChecksDecimals,
                                    const std::function<void()>& passOn) const
{
    const QChar c = CharOf(e);
    if (c.isNull()) {
        // Not a character: the edit's own handling, but no paste, cut or copy keys.
        if (e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut))
            return;
        passOn();
        return;
    }
    const QString before = edit->text();
    // For a key that never reached the edit: the text stays, the selection goes and the cursor
    // moves to the end. Once passOn has run, undo must put the old text back instead.
    auto refuse = [edit] {
        edit->deselect();
        edit->setCursorPosition(edit->text().size());
    };
    auto undo = [edit, &before] {
        edit->setText(before);
        edit->setCursorPosition(before.size());
    };
    auto tooManyDecimals = [&] {
        return m_bDLen && ZrNumberKeys::DigitsAfterPoint(edit->text()) > m_nDLen;
    };
    if (c == '.') {
        if (m_bInt) {
            refuse();
            edit->setFocus();
            return;
        }
        if (before.size() > edit->maxLength() || before.contains('.')) {
            refuse();
            return;
        }
        passOn();
        // A point typed inside a number turns the digits behind it into decimals: "1234" can
        // become "1.234", too many when two are allowed.
        if (pointChecksDecimals && tooManyDecimals())
            undo();
        return;
    }
    if (c == '-') {
        if (m_bPositive) {
            ZrMessageBox(edit, QStringLiteral("不能为负值"), QString(), MB_OK);
            refuse();
            return;
        }
        if (m_bLimit && m_fMin >= 0) {
            refuse();
            return;
        }
        // The sign may only become the first character, so the text must be empty or about to be
        // replaced whole.
        if (before.isEmpty() || WholeTextSelected(edit)) {
            passOn();
            return;
        }
        refuse();
        return;
    }
    if (c.unicode() == 8 || c.unicode() == 16) {
        passOn();
        return;
    }
    if (c >= '0' && c <= '9') {
        // The edit applies the digit first, because the resulting text depends on the cursor and
        // the selection; a bad result is then undone.
        passOn();
        if (tooManyDecimals()) {
            undo();
            return;
        }
        if (m_bLimit && !ZrNumberKeys::CanReachRange(edit->text(), m_fMin, m_fMax, m_bInt))
            undo();
        return;
    }
    refuse();
}

namespace {

// The leading number of the text as a float (0 when none), as the range
// test of the key filter reads it.
float LeadingNumber(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)"));
    const QRegularExpressionMatch m = number.match(text);
    // Narrowed to float like the limits: as a double, 0.1 is below 0.1f and would miss a minimum
    // of 0.1.
    return m.hasMatch() ? static_cast<float>(m.captured(0).trimmed().toDouble()) : 0.f;
}

} // namespace

bool ZrNumberKeys::Rules::InRange(const QString& text) const
{
    const float v = LeadingNumber(text);
    return !m_bLimit || (v >= m_fMin && v <= m_fMax);
}

void ZrNumberKeys::Rules::WatchRange(QLineEdit* edit)
{
    // Reads the limits at each change, so SetLimit may come after this call. The lambdas keep
    // this, so the rules must live as long as the edit.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [this](const QString& text) {
        if (m_bLimit && InRange(text)) {
            m_lastInRange = text;
            m_bHaveInRange = true;
        }
    });
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [this, edit] { KeepInRange(edit); });
}

void ZrNumberKeys::Rules::KeepInRange(QLineEdit* edit)
{
    const QString text = edit->text();
    if (InRange(text))
        return;
    QString back = m_lastInRange;
    // The limits may have changed since the text was remembered, so it is tested again.
    if (!m_bHaveInRange || !InRange(back)) {
        const float v = LeadingNumber(text);
        double end = v < m_fMin ? m_fMin : m_fMax;
        // Rounds into the range: for 0.5 to 9.5 the ends become 1 and 9.
        if (m_bInt)
            end = v < m_fMin ? std::ceil(end) : std::floor(end);
        // Seven significant digits hide the float's tail, so 0.1f is written as 0.1.
        back = QString::number(end, 'g', 7);
    }
    edit->setText(back);
    edit->setCursorPosition(back.size());
}

CEditNumber::CEditNumber(QWidget* parent) : QLineEdit(parent)
{
    setContextMenuPolicy(Qt::PreventContextMenu);
    WatchRange(this);
}

double CEditNumber::GetDValue() const
{
    // Reading can change the shown text. Called from a textChanged slot, it would replace a number
    // still being typed, such as the "1" of "15" in a range from 10.
    const_cast<CEditNumber*>(this)->KeepInRange(const_cast<CEditNumber*>(this));
    return ZrTool::WStrToDouble(text().toStdWString().c_str());
}

int CEditNumber::GetIValue() const
{
    const_cast<CEditNumber*>(this)->KeepInRange(const_cast<CEditNumber*>(this));
    // Leading integer, 0 when none.
    const QString t = text().trimmed();
    int i = 0;
    if (i < t.size() && (t[i] == '-' || t[i] == '+'))
        ++i;
    while (i < t.size() && t[i].isDigit())
        ++i;
    // "12.7" gives 12; a lone sign, or a number too large for int, gives 0.
    return t.left(i).toInt();
}

void CEditNumber::SetDValue(double value)
{
    // The format must take exactly one double; the default shows 3.14159 as 3.14. The key filter
    // does not see text set this way.
    const QString fmt = m_strFormat.isEmpty() ? QStringLiteral("%.2lf") : m_strFormat;
    setText(QString::asprintf(fmt.toUtf8().constData(), value));
}

void CEditNumber::SetIValue(int value)
{
    setText(QString::number(value));
}

long CEditNumber::OnPaste(unsigned long, long)
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (data && data->hasText()) {
        (void)data->text();
        return 1;
    }
    return 0;
}

void CEditNumber::contextMenuEvent(QContextMenuEvent*) {}

void CEditNumber::keyPressEvent(QKeyEvent* e)
{
    FilterKey(this, e, true, [this, e] { QLineEdit::keyPressEvent(e); });
}

CControlEditNumberCtrl::CControlEditNumberCtrl(QWidget* parent) : QLineEdit(parent)
{
    WatchRange(this);
}

void CControlEditNumberCtrl::keyPressEvent(QKeyEvent* e)
{
    FilterKey(this, e, false, [this, e] { QLineEdit::keyPressEvent(e); });
}

CControlEditNumber::CControlEditNumber(float minimum, float maximum, int decimals, QObject* parent)
    : QWidgetAction(parent), m_fMin(minimum), m_fMax(maximum), m_nDLen(decimals)
{
}

CControlEditNumberCtrl* CControlEditNumber::CreateEditControl(QWidget* parent)
{
    auto* edit = new CControlEditNumberCtrl(parent);
    edit->SetLimit(m_fMin, m_fMax);
    // With 0 no decimal rule is set, so the number of decimals is then unlimited, not zero.
    if (m_nDLen > 0)
        edit->SetDLen(m_nDLen);
    return edit;
}

QWidget* CControlEditNumber::createWidget(QWidget* parent)
{
    return CreateEditControl(parent);
}

CEditMaxChar::CEditMaxChar(QWidget* parent) : QLineEdit(parent) {}

void CEditMaxChar::keyPressEvent(QKeyEvent* e)
{
    const QChar c = CharOf(e);
    // Backspace and keys without a character pass at any length, or a full text could not be
    // shortened.
    if (c.isNull() || c.unicode() == 8 || c == '.') {
        QLineEdit::keyPressEvent(e);
        return;
    }
    if (text().size() <= m_nMax)
        QLineEdit::keyPressEvent(e);
}
