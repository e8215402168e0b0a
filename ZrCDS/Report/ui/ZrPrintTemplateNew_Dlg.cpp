/*
 * Builds the pages of the print-template editor and runs the editing of one template. Each page
 * loads its widgets from the template in Flush and writes them back in Store, with Done calling
 * Store only for a page marked changed. Until then an edit lives in the widgets, or for line fonts
 * in the header page's two lists. ZrPrintTemplateNew_Dlg puts seven pages over a single template.
 * EditTemplate hands that dialog a fresh template or a copy, so a cancelled edit does not reach
 * the original.
 */
#include "ZrCDS/Report/ui/ZrPrintTemplateNew_Dlg.h"

#include "ZrCDS/Report/ZrPrintTemplate.h"
#include "ZrCDS/Report/ZrPrintTemplateMgr.h"
#include "ZrDevicePlus/ui/ZrModifyReasonDlg.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUser/ZrUser/ZrUserDefine.h"
#include "ZrUser/ZrUser/ZrUserOperateMgr.h"

#include <QCheckBox>
#include <QFontDialog>
#include <QPushButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// Bits 3 to 26 of the Result value. Column i of the result table has bit 3 + i, so the first
// column is 0x8; bits 0 to 2 belong to the three check boxes above the list.
constexpr int kColumnBits = 0x7FFFFF8;

// fromStdString decodes the bytes as UTF-8, the encoding that toStdString writes in the Store
// methods.
QString NewDlgText(const std::string& s)
{
    return QString::fromStdString(s);
}

}  // namespace

ZrPrintTemplateBase_Dlg::ZrPrintTemplateBase_Dlg(ZrPrintTempalteSingle* t, OpenFlag flag,
                                                 QWidget* parent)
    : CSubDlgBase(flag, parent), m_template(t)
{
    // A layout built on a widget installs itself there, so the layout() calls in AddCheck and in
    // the page constructors find it.
    new QVBoxLayout(this);
}

// Store runs only with a template bound, so the Store overrides use m_template directly. A page
// without an edit leaves the template's values alone, even where a widget shows them differently,
// such as a CorpCount of 0 shown as 1.
bool ZrPrintTemplateBase_Dlg::Done()
{
    if (IsChanged() && m_template != nullptr) {
        Store();
        SetChanged(false);
    }
    return true;
}

void ZrPrintTemplateBase_Dlg::SetTemplate(ZrPrintTempalteSingle* t)
{
    m_template = t;
    // With no template the widgets keep what they showed before, and Done stores nothing.
    if (t != nullptr)
        Flush();
    // Has to follow Flush: filling spin boxes and list items emits valueChanged and itemChanged,
    // which mark the page changed.
    SetChanged(false);
}

void ZrPrintTemplateBase_Dlg::OnChanged()
{
    SetChanged(true);
    // The template passed on does not hold the click yet; Store writes it when Done runs.
    if (m_changeFunc)
        m_changeFunc(m_template);
}

QCheckBox* ZrPrintTemplateBase_Dlg::AddCheck(const QString& caption)
{
    auto* box = new QCheckBox(caption, this);
    layout()->addWidget(box);
    // clicked comes from the user, not from setChecked, so loading a template in Flush does not
    // call OnChanged.
    connect(box, &QCheckBox::clicked, this, [this] { OnChanged(); });
    return box;
}

ZrPrintTemplateName_Dlg::ZrPrintTemplateName_Dlg(ZrPrintTempalteSingle* t, OpenFlag flag)
    : ZrPrintTemplateBase_Dlg(t, flag)
{
    layout()->addWidget(new QLabel(QStringLiteral("名称："), this));
    m_edit = new QLineEdit(this);
    m_edit->setMaxLength(32);
    layout()->addWidget(m_edit);
    // Typing marks the page changed but does not call m_changeFunc, unlike a click on a check box.
    // setText in Flush does not emit textEdited.
    connect(m_edit, &QLineEdit::textEdited, this, [this] { SetChanged(true); });
    // Called here and not in the base constructor, where the widgets do not exist yet and a
    // virtual call would not reach this class.
    Flush();
}

void ZrPrintTemplateName_Dlg::Flush()
{
    if (m_template != nullptr)
        m_edit->setText(NewDlgText(m_template->m_name));
}

// Trims as Store does, so a name of blanks counts as empty and the name tested is the name stored.
// Expects a bound template.
bool ZrPrintTemplateName_Dlg::Check()
{
    const QString name = m_edit->text().trimmed();
    if (name.isEmpty()) {
        ZrMessageBox(this, QStringLiteral("打印模板名称不能为空！"));
        return false;
    }
    if (ZrPrintTemplateMgr::GetInstance().IsPrintTemplateNameExist(m_template->m_guid,
                                                                   name.toStdWString())) {
        ZrMessageBox(this, QStringLiteral("打印模板名称已存在！"));
        return false;
    }
    return true;
}

// The qualified call takes IC_Object's own SetName and passes by any override in the template
// class.
void ZrPrintTemplateName_Dlg::Store()
{
    // The name is stored with the template, once the edit is accepted.
    m_template->IC_Object::SetName(m_edit->text().trimmed().toStdWString());
}

// value is a pointer to member, so this one class serves the Method, Chrom, SST and Calibrate
// fields. m_checks runs parallel to m_boxes, which lets Flush and Store use one index for both.
ZrPrintTemplateBits_Dlg::ZrPrintTemplateBits_Dlg(ZrPrintTempalteSingle* t, OpenFlag flag,
                                                 int ZrPrintTempalteSingle::*value,
                                                 std::vector<Box> boxes, int alwaysSet)
    : ZrPrintTemplateBase_Dlg(t, flag), m_value(value), m_boxes(std::move(boxes)),
      m_alwaysSet(alwaysSet)
{
    m_print = AddCheck(QStringLiteral("打印"));
    // A box with bit -1 stands for m_print itself; pushing that pointer keeps the two vectors in
    // step.
    for (const Box& b : m_boxes)
        m_checks.push_back(b.bit < 0 ? m_print : AddCheck(b.caption));
    // Clicking "打印" sets or clears the ordinary boxes in one go. Inverted boxes and locked
    // (disabled) ones keep their state. The page is already marked changed by the connection made
    // in AddCheck.
    connect(m_print, &QCheckBox::clicked, this, [this](bool on) {
        for (size_t i = 0; i < m_checks.size(); ++i)
            if (m_boxes[i].bit >= 0 && !m_boxes[i].inverted && m_checks[i]->isEnabled())
                m_checks[i]->setChecked(on);
    });
    Flush();
}

void ZrPrintTemplateBits_Dlg::Flush()
{
    if (m_template == nullptr)
        return;
    const int value = m_template->*m_value;
    // The box shows whether the value is non-zero; it is not a bit of its own.
    m_print->setChecked(value != 0);
    for (size_t i = 0; i < m_boxes.size(); ++i) {
        if (m_boxes[i].bit < 0)
            continue;
        // With the inverted bit 7 of Chrom, a value of 0x85 has the bit set and shows the box
        // clear, while 0x05 shows it ticked.
        const bool set = (value >> m_boxes[i].bit) & 1;
        m_checks[i]->setChecked(m_boxes[i].inverted ? !set : set);
        // Bits in m_alwaysSet are shown ticked and locked, whatever the stored value says; Store
        // puts them back with an OR.
        if ((m_alwaysSet >> m_boxes[i].bit) & 1) {
            m_checks[i]->setChecked(true);
            m_checks[i]->setEnabled(false);
        }
    }
}

void ZrPrintTemplateBits_Dlg::Store()
{
    // The value is rebuilt from 0, so a bit without a box is not carried over. On the Chrom page,
    // "基本信息" and "单位" ticked beside the locked "图谱信息" give 1 + 4 = 5; clearing the inverted "单位"
    // adds 128 and gives 133.
    int value = 0;
    bool anyBit = false;
    for (size_t i = 0; i < m_boxes.size(); ++i) {
        if (m_boxes[i].bit < 0)
            continue;
        anyBit = true;
        const bool on = m_checks[i]->isChecked();
        // The two differ for a ticked normal box and for a clear inverted one, which are the two
        // cases that set the bit.
        if (on != m_boxes[i].inverted)
            value |= 1 << m_boxes[i].bit;
    }
    // No box has a bit, as on the SST page, so "打印" alone decides between 0 and 1.
    if (!anyBit)
        value = m_print->isChecked() ? 1 : 0;
    m_template->*m_value = value | m_alwaysSet;
}

ZrPrintTemplateResult_Dlg::ZrPrintTemplateResult_Dlg(ZrPrintTempalteSingle* t, OpenFlag flag)
    : ZrPrintTemplateBase_Dlg(t, flag)
{
    m_basic = AddCheck(QStringLiteral("基本信息"));
    // The doubled && shows as one ampersand; a single one would be taken as a shortcut mark.
    m_noise = AddCheck(QStringLiteral("噪声&&漂移"));
    m_snr = AddCheck(QStringLiteral("信噪比"));
    m_columns = new QListWidget(this);
    // Passing the list as parent appends the item. The order of GetResultColumns fixes the bit of
    // each column, so reordering it would change the meaning of stored Result values.
    for (const auto& [key, caption] : ZrPrintTempalteSingle::GetResultColumns()) {
        auto* item = new QListWidgetItem(QString::fromStdWString(caption), m_columns);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // An item shows no check box until it has a check state, so even Unchecked must be set.
        item->setCheckState(Qt::Unchecked);
    }
    m_default = new QPushButton(QStringLiteral("默认"), this);
    m_default->setObjectName(QStringLiteral("111"));
    m_all = new QPushButton(QStringLiteral("全选"), this);
    m_all->setObjectName(QStringLiteral("222"));
    layout()->addWidget(m_default);
    layout()->addWidget(m_all);
    layout()->addWidget(m_columns);
    connect(m_columns, &QListWidget::itemChanged, this, [this] { SetChanged(true); });
    connect(m_default, &QPushButton::clicked, this, [this] { CheckColumns(false); });
    connect(m_all, &QPushButton::clicked, this, [this] { CheckColumns(true); });
    Flush();
    SetChanged(false);
}

BOOL ZrPrintTemplateResult_Dlg::OnInitDialog()
{
    // The base runs first, so that the settings below have the last word on the list and its
    // buttons.
    ZrPrintTemplateBase_Dlg::OnInitDialog();
    if (m_openFlag == OPEN_VIEW || m_openFlag == OPEN_READONLY) {
        // Read-only: the columns can still be scrolled, not changed; no
        // tool buttons.
        m_default->hide();
        m_all->hide();
        m_columns->setEnabled(true);
        for (int i = 0; i < m_columns->count(); ++i)
            m_columns->item(i)->setFlags(m_columns->item(i)->flags() & ~Qt::ItemIsUserCheckable);
    }
    return TRUE;
}

// "默认" ticks rows 0 to 6, which are bits 3 to 9 or 0x3F8, and clears the rows after them.
void ZrPrintTemplateResult_Dlg::CheckColumns(bool all)
{
    for (int i = 0; i < m_columns->count(); ++i)
        m_columns->item(i)->setCheckState(all || i < 7 ? Qt::Checked : Qt::Unchecked);
    // Marks the page even when no tick moved and itemChanged stayed silent.
    SetChanged(true);
}

// Packs the ticks into the layout of Result. "基本信息", "信噪比" and rows 0 and 2 give 1 + 4 + 8 + 32 =
// 45. It reads only the widgets, so Check can test the value before anything is stored.
int ZrPrintTemplateResult_Dlg::Value() const
{
    int value = (m_basic->isChecked() ? 1 : 0) | (m_noise->isChecked() ? 2 : 0) |
                (m_snr->isChecked() ? 4 : 0);
    for (int i = 0; i < m_columns->count(); ++i)
        if (m_columns->item(i)->checkState() == Qt::Checked)
            value |= 1 << (3 + i);
    return value;
}

void ZrPrintTemplateResult_Dlg::Flush()
{
    if (m_template == nullptr)
        return;
    const int value = m_template->Result;
    m_basic->setChecked(value & 1);
    m_noise->setChecked(value & 2);
    m_snr->setChecked(value & 4);
    // Basic information without a column bit stands for the default columns: a Result of 1 ticks
    // rows 0 to 6, as 0x3F9 would. A Result of 9 has a column bit and ticks row 0 alone.
    const bool defaults = (value & 1) != 0 && (value & kColumnBits) == 0;
    for (int i = 0; i < m_columns->count(); ++i) {
        const bool on = defaults ? i < 7 : ((value >> (3 + i)) & 1) != 0;
        m_columns->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
}

// Flush reads basic information without columns as the seven defaults, so storing that state would
// bring back ticks the user had cleared. An empty column list is accepted when "基本信息" is clear.
bool ZrPrintTemplateResult_Dlg::Check()
{
    const int value = Value();
    if ((value & 1) != 0 && (value & kColumnBits) == 0) {
        ZrMessageBox(this, QStringLiteral("结果表基本信息没有选择具体的列信息"));
        return false;
    }
    return true;
}

void ZrPrintTemplateResult_Dlg::Store()
{
    m_template->Result = Value();
}

ZrPrintTemplateHeader_Dlg::ZrPrintTemplateHeader_Dlg(ZrPrintTempalteSingle* t, OpenFlag flag)
    : ZrPrintTemplateBase_Dlg(t, flag)
{
    m_print = AddCheck(QStringLiteral("打印"));
    auto radio = [this](const QString& caption) {
        auto* r = new QRadioButton(caption, this);
        layout()->addWidget(r);
        connect(r, &QRadioButton::clicked, this, [this] { OnChanged(); });
        return r;
    };
    auto edit = [this](int limit) {
        auto* e = new QLineEdit(this);
        e->setMaxLength(limit);
        layout()->addWidget(e);
        connect(e, &QLineEdit::textEdited, this, [this] { SetChanged(true); });
        return e;
    };
    auto spin = [this](int max) {
        auto* s = new QSpinBox(this);
        s->setRange(1, max);
        layout()->addWidget(s);
        connect(s, &QSpinBox::valueChanged, this, [this] { SetChanged(true); });
        return s;
    };
    // These three have the page as their common parent, and Qt keeps such siblings exclusive
    // without a group.
    m_useName = radio(QStringLiteral("谱图文件名"));
    m_useSample = radio(QStringLiteral("样品ID"));
    m_useText = radio(QStringLiteral("自定义内容"));
    m_text = edit(250);
    m_time = AddCheck(QStringLiteral("打印时间"));
    m_corp = AddCheck(QStringLiteral("打印单位信息"));
    m_grid = AddCheck(QStringLiteral("打印边框"));
    m_corpCount = spin(5);
    // Built without the spin helper because it only picks the line whose font "字体" edits; turning
    // it must not mark the page changed.
    m_corpLine = new QSpinBox(this);
    m_corpLine->setRange(1, 5);
    layout()->addWidget(m_corpLine);
    m_corpFont = new QPushButton(QStringLiteral("字体"), this);
    layout()->addWidget(m_corpFont);
    // Looping by reference to the pointer fills the array itself.
    for (QLineEdit*& e : m_corpLines)
        e = edit(250);
    m_footer = AddCheck(QStringLiteral("打印页脚"));
    auto* footerGroup = new QWidget(this);
    layout()->addWidget(footerGroup);
    m_footerDefault = radio(QStringLiteral("默认"));
    m_footerCustom = radio(QStringLiteral("自定义页脚"));
    // The two footer radios form their own group apart from the title ones.
    auto* group = new QButtonGroup(this);
    group->addButton(m_footerDefault);
    group->addButton(m_footerCustom);
    m_footerCount = spin(3);
    m_footerLine = new QSpinBox(this);
    m_footerLine->setRange(1, 3);
    layout()->addWidget(m_footerLine);
    m_footerFont = new QPushButton(QStringLiteral("字体"), this);
    layout()->addWidget(m_footerFont);
    for (QLineEdit*& e : m_footerLines)
        e = edit(250);
    // The numbered controls as the dialog template names them.
    m_corpCount->setObjectName(QStringLiteral("1002"));
    m_corpLine->setObjectName(QStringLiteral("1003"));
    m_corpFont->setObjectName(QStringLiteral("1001"));
    m_footerCount->setObjectName(QStringLiteral("1010"));
    m_footerLine->setObjectName(QStringLiteral("1011"));
    m_footerFont->setObjectName(QStringLiteral("1008"));
    // This can fire while Flush is still loading, with m_corpFonts empty or left from the previous
    // template. LayoutLines copes with a short font list, and Flush lays out again at its end.
    connect(m_corpCount, &QSpinBox::valueChanged, this, [this] { LayoutLines(); });
    connect(m_footerCount, &QSpinBox::valueChanged, this, [this] { LayoutLines(); });
    connect(m_corpFont, &QPushButton::clicked, this, [this] { ChooseFont(false); });
    connect(m_footerFont, &QPushButton::clicked, this, [this] { ChooseFont(true); });
    // toggled fires in both directions and also for setChecked, so watching the default radio
    // covers a switch to "自定义页脚" too.
    connect(m_footerDefault, &QRadioButton::toggled, this, [this] { LayoutLines(); });
    Flush();
    SetChanged(false);
}

// Returned by reference so that a caller can assign another dialog. A replacement must write the
// chosen font into its argument and return true, or return false for a cancel.
std::function<bool(QFont&, QWidget*)>& ZrPrintTemplateHeader_Dlg::FontDialog()
{
    static std::function<bool(QFont&, QWidget*)> dialog = [](QFont& font, QWidget* parent) {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, font, parent);
        if (ok)
            font = chosen;
        return ok;
    };
    return dialog;
}

// Height may be negative, a pixel size may not: -12 becomes 12 pixels and 0 becomes 1. The weight
// is held within Qt's range of 1 to 1000.
QFont ZrPrintTemplateHeader_Dlg::ToQFont(const ZrPrintTemplateItem_Font& font)
{
    QFont q(QString::fromStdString(font.FaceName));
    q.setPixelSize(std::max(1, std::abs(font.Height)));
    q.setWeight(QFont::Weight(std::clamp(font.Weight, 1, 1000)));
    return q;
}

ZrPrintTemplateItem_Font ZrPrintTemplateHeader_Dlg::FromQFont(const QFont& font,
                                                              std::uint8_t charSet)
{
    ZrPrintTemplateItem_Font f;
    // pixelSize is -1 for a font set in points. The point number is then rounded and used, so 10.5
    // gives 11 and a Height of -11.
    const int size = font.pixelSize() > 0 ? font.pixelSize() : int(font.pointSizeF() + 0.5);
    f.Height = -std::max(1, size);
    f.Weight = int(font.weight());
    // QFont carries no character set, so the caller passes in the one the line had.
    f.ChartSet = charSet;
    // Face names are kept to 31 characters.
    f.FaceName = font.family().left(31).toStdString();
    return f;
}

bool ZrPrintTemplateHeader_Dlg::ChooseFont(bool footer)
{
    std::vector<ZrPrintTemplateItem_Font>& fonts = footer ? m_footerFonts : m_corpFonts;
    // The spin box counts from 1, the list from 0. The font list is empty until a template has
    // been loaded, which the range test below covers.
    const int line = (footer ? m_footerLine : m_corpLine)->value() - 1;
    if (line < 0 || line >= int(fonts.size()) || !FontDialog())
        return false;
    QFont font = ToQFont(fonts[size_t(line)]);
    if (!FontDialog()(font, this))
        return false;
    // Only the page's own list changes here; the template receives it in Store.
    fonts[size_t(line)] = FromQFont(font, fonts[size_t(line)].ChartSet);
    SetChanged(true);
    LayoutLines();
    return true;
}

void ZrPrintTemplateHeader_Dlg::LayoutLines()
{
    // A line without an entry in fonts gets a default-built font and a height of 16.
    auto place = [](QLineEdit* const* edits, int n, int count,
                    const std::vector<ZrPrintTemplateItem_Font>& fonts) {
        for (int i = 0; i < n; ++i) {
            const ZrPrintTemplateItem_Font f =
                i < int(fonts.size()) ? fonts[size_t(i)] : ZrPrintTemplateItem_Font();
            edits[i]->setFont(ToQFont(f));
            edits[i]->setFixedHeight(i < int(fonts.size()) ? std::abs(f.Height) + 4 : 16);
            // Lines past the count are hidden, not emptied. Store writes their text as well, so
            // raising the count later brings it back.
            edits[i]->setVisible(i < count);
        }
    };
    place(m_corpLines, 5, m_corpCount->value(), m_corpFonts);
    place(m_footerLines, 3, m_footerCount->value(), m_footerFonts);
    const bool custom = !m_footerDefault->isChecked() && GetOpenFlag() != OPEN_VIEW &&
                        GetOpenFlag() != OPEN_READONLY;
    // The element type is spelled out because the spin boxes, the button and the edits have
    // different pointer types.
    for (QWidget* w : std::initializer_list<QWidget*>{m_footerCount, m_footerLine, m_footerFont,
                                                      m_footerLines[0], m_footerLines[1],
                                                      m_footerLines[2]})
        w->setEnabled(custom);
}

void ZrPrintTemplateHeader_Dlg::Flush()
{
    if (m_template == nullptr)
        return;
    const ZrPrintTemplateItem_Header& h = *m_template->GetHeader();
    m_print->setChecked(h.bPrint);
    // bUseChromName has three states: 0 custom text, 1 file name, anything else sample ID, for
    // which Store writes 2. Just one of these calls passes true. A checked exclusive radio ignores
    // setChecked(false) and gives way when another is checked.
    m_useText->setChecked(h.bUseChromName == 0);
    m_useName->setChecked(h.bUseChromName == 1);
    m_useSample->setChecked(h.bUseChromName != 0 && h.bUseChromName != 1);
    m_text->setText(NewDlgText(h.Text));
    m_time->setChecked(h.bTime);
    m_corp->setChecked(h.bCorp);
    m_grid->setChecked(h.bGrid);
    // setValue keeps to the range of the spin box, so a count of 0 shows as 1 and a count of 9 as
    // 5.
    m_corpCount->setValue(h.CorpCount);
    for (int i = 0; i < 5; ++i)
        m_corpLines[i]->setText(i < int(h.CorpInfos.size()) ? NewDlgText(h.CorpInfos[i]) : QString());
    m_footer->setChecked(h.bPrintFooter);
    m_footerCustom->setChecked(h.FooterMode == 1);
    m_footerDefault->setChecked(h.FooterMode != 1);
    m_footerCount->setValue(h.FooterCount);
    for (int i = 0; i < 3; ++i)
        m_footerLines[i]->setText(i < int(h.FooterInfos.size()) ? NewDlgText(h.FooterInfos[i]) : QString());
    m_corpFonts = h.CorpFonts;
    // Padding with default fonts gives ChooseFont an entry for a line whose font the template
    // lacks.
    m_corpFonts.resize(ZrPrintTemplateItem_Header::kMaxCorpLines);
    m_footerFonts = h.FooterFonts;
    m_footerFonts.resize(ZrPrintTemplateItem_Header::kMaxFooterLines);
    m_corpLine->setValue(1);
    m_footerLine->setValue(1);
    // Needed even when the counts stay the same: setValue emits nothing for an equal value, and
    // the new fonts would not show.
    LayoutLines();
}

void ZrPrintTemplateHeader_Dlg::Store()
{
    ZrPrintTemplateItem_Header& h = *m_template->GetHeader();
    h.bPrint = m_print->isChecked();
    h.bUseChromName = m_useText->isChecked() ? 0 : m_useName->isChecked() ? 1 : 2;
    h.Text = m_text->text().toStdString();
    h.bTime = m_time->isChecked();
    h.bCorp = m_corp->isChecked();
    h.bGrid = m_grid->isChecked();
    h.CorpCount = m_corpCount->value();
    // Sized before the loop below writes by index, as the template's list may be shorter.
    h.CorpInfos.resize(5);
    h.CorpFonts = m_corpFonts;
    h.CorpFonts.resize(5);
    for (int i = 0; i < 5; ++i)
        h.CorpInfos[i] = m_corpLines[i]->text().toStdString();
    h.FooterFonts = m_footerFonts;
    h.FooterFonts.resize(3);
    h.FooterInfos.resize(3);
    h.bPrintFooter = m_footer->isChecked();
    h.FooterMode = m_footerCustom->isChecked() ? 1 : 0;
    h.FooterCount = m_footerCount->value();
    for (int i = 0; i < 3; ++i)
        h.FooterInfos[i] = m_footerLines[i]->text().toStdString();
}

// The pages get no parent widget here, so the caller has to place them. The bit numbers below are
// the stored format; changing one changes what saved templates mean.
ZrPrintTemplateBase_Dlg* ZrCreatePrintTemplatePage(int type, ZrPrintTempalteSingle* t,
                                                   OpenFlag flag)
{
    using Box = ZrPrintTemplateBits_Dlg::Box;
    switch (type) {
    case 1:
        return new ZrPrintTemplateHeader_Dlg(t, flag);
    case 3:
        return new ZrPrintTemplateBits_Dlg(
            t, flag, &ZrPrintTempalteSingle::Method,
            {{QStringLiteral("方法名称"), 0}, {QStringLiteral("仪器参数"), 1},
             {QStringLiteral("色谱柱参数"), 2}, {QStringLiteral("积分参数"), 3},
             {QStringLiteral("积分区间操作"), 4}, {QStringLiteral("手动积分操作"), 5}});
    case 4:
        // "单位" is inverted: ticked means bit 7 is clear. The 0x4 at the end is bit 2, which locks
        // "图谱信息" on.
        return new ZrPrintTemplateBits_Dlg(
            t, flag, &ZrPrintTempalteSingle::Chrom,
            {{QStringLiteral("基本信息"), 0}, {QStringLiteral("样品信息"), 1},
             {QStringLiteral("图谱信息"), 2}, {QStringLiteral("名称"), 3},
             {QStringLiteral("序号"), 4}, {QStringLiteral("保留时间"), 5},
             {QStringLiteral("来源序列"), 6}, {QStringLiteral("单位"), 7, true},
             {QStringLiteral("样品量"), 8}},
            0x4);
    case 5:
        return new ZrPrintTemplateResult_Dlg(t, flag);
    case 7:
        // The single box with bit -1 reuses the page's own "打印", so the page shows one check box.
        return new ZrPrintTemplateBits_Dlg(t, flag, &ZrPrintTempalteSingle::SST,
                                           {{QStringLiteral("打印"), -1}});
    case 8:
        return new ZrPrintTemplateBits_Dlg(
            t, flag, &ZrPrintTempalteSingle::Calibrate,
            {{QStringLiteral("打印"), 0}, {QStringLiteral("来源序列"), 1}});
    default:
        return nullptr;
    }
}

ZrPrintTemplateNew_Dlg::ZrPrintTemplateNew_Dlg(ZrPrintTempalteSingle* t, OpenFlag flag,
                                               QWidget* parent)
    : CSetUpDlg(2001, parent), m_template(t), m_flag(flag)
{
}

BOOL ZrPrintTemplateNew_Dlg::OnInitDialog()
{
    CSetUpDlg::OnInitDialog();
    setWindowTitle(m_flag == OPEN_NEW ? QStringLiteral("新增 打印模板")
                                      : QStringLiteral("查看/修改 打印模板"));
    // The position in m_pages is both the pane key and the index for Page: name is 0, and types 1,
    // 3, 4, 5, 7 and 8 follow as 1 to 6. A type listed below needs a case in
    // ZrCreatePrintTemplatePage, or a null page would be used.
    m_pages = {new ZrPrintTemplateName_Dlg(m_template, m_flag)};
    for (int type : {1, 3, 4, 5, 7, 8})
        m_pages.push_back(ZrCreatePrintTemplatePage(type, m_template, m_flag));
    for (size_t i = 0; i < m_pages.size(); ++i) {
        m_pages[i]->SetChanged(false);
        AddSubDlg(int(i), m_pages[i]);
    }
    SetActive(0);
    return TRUE;
}

void ZrPrintTemplateNew_Dlg::SetActive(int key)
{
    GetPanes().ShowPane(key);
}

std::function<void(ZrPrintTemplateNew_Dlg&)>& ZrPrintTemplateNew_Dlg::BeforeRun()
{
    static std::function<void(ZrPrintTemplateNew_Dlg&)> hook;
    return hook;
}

ZrPrintTempalteSingle* ZrPrintTemplateNew_Dlg::EditTemplate(ZrPrintTempalteSingle* t,
                                                            OpenFlag flag, QWidget* parent)
{
    if (flag == OPEN_NEW) {
        // Declared before dlg, so that dlg, which holds a plain pointer to the template, is
        // destroyed first.
        auto fresh = std::make_unique<ZrPrintTempalteSingle>();
        ZrPrintTemplateNew_Dlg dlg(fresh.get(), OPEN_NEW, parent);
        // Builds the pages now, so the hook can reach them through Page before the dialog runs.
        dlg.EnsureInitDialog();
        if (BeforeRun())
            BeforeRun()(dlg);
        if (dlg.DoModal() != IDOK)
            return nullptr;
        fresh->InitTime();
        if (!ZrPrintTemplateMgr::GetInstance().AddPrintTemplate(fresh.get())) {
            ZrMessageBox(parent, QStringLiteral("保存打印模板失败"));
            return nullptr;
        }
        // The unique_ptr lets go only after the manager has accepted the template; on the earlier
        // returns it deletes it.
        ZrPrintTempalteSingle* added = fresh.release();
        ZrUserOperateMgr::GetInstance()->AddOperate(MODULE_PRINT_TEMPLATE, added);
        return added;
    }
    if (t == nullptr)
        return nullptr;
    ZrPrintTempalteSingle copy;
    copy.CopyFrom(t);
    *copy.GetHeader() = *t->GetHeader();
    ZrPrintTemplateNew_Dlg dlg(&copy, flag, parent);
    dlg.EnsureInitDialog();
    if (BeforeRun())
        BeforeRun()(dlg);
    // A view closed with OK also answers null, since only OPEN_MODIFY may go on to write to t.
    if (dlg.DoModal() != IDOK || flag != OPEN_MODIFY)
        return nullptr;
    // Nothing changed: nothing is rewritten, the modification time stays.
    if (copy.SameValues(*t))
        return t;
    std::string reason;
    if (!ZrModifyReasonDlg::GetModifyReason(reason))
        return nullptr;
    // Name, values and header all go into t before the update, because UpdatePrintTemplate_Sql is
    // called on t and not on the copy.
    t->m_name = copy.m_name;
    t->SetValue(&copy);
    *t->GetHeader() = *copy.GetHeader();
    if (!t->UpdatePrintTemplate_Sql()) {
        ZrMessageBox(parent, QStringLiteral("保存打印模板失败"));
        return nullptr;
    }
    ZrUserOperateMgr::GetInstance()->ModifyOperate(MODULE_PRINT_TEMPLATE, t, reason);
    return t;
}
