/*
 * Builds the method pages from tables of field and choice descriptions, so a page differs from the
 * next mainly in the data its factory passes in. A description carries an id, a caption and
 * get/set closures bound to one member of a concrete method type. OnInitDialog turns the
 * descriptions into controls kept in vectors parallel to them, Flush copies the method into the
 * controls, Check validates the text, and Done copies the controls back. Check has to pass before
 * Done, which parses without testing. Derived pages add rows below the fields and call Flush again
 * once their own controls exist.
 */
#include "ZrDeviceFamily/ui/ZrFamilyMethodPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include "ZrDeviceFamily/ZrMethod_Valve6VQ7Plus.h"
#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrDevicePlus/SubDevice/ZrModuleRange.h"
#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Edit/CEditNumber.h"

namespace {
// Written as the enable box's object name in OnInitDialog and looked up again by IsDetectorUsed,
// so both must use this constant.
constexpr int kUseId = 4002;
constexpr int kRowTop = 24;
constexpr int kRowStep = 20;

// Stores the id as the object name in decimal text, which is what findChild lookups search for.
// The rectangle is in dialog units and DluRect converts it.
void PlaceAt(QWidget* w, int id, const QRect& dlu)
{
    w->setObjectName(QString::number(id));
    w->setGeometry(ZrDialog::DluRect(dlu.x(), dlu.y(), dlu.width(), dlu.height()));
}

// Binds one double member into a field. The closures keep just the member pointer and cast the
// method they are handed at call time, so a null method or one of another type reads as 0.0 and
// ignores writes.
template <class M>
ZrFamilyMethodPage::Field Value(int id, const char* caption, const ZrModuleRange& range, double M::*member)
{
    return {id,
            QString::fromUtf8(caption),
            QString::fromUtf8(range.unit),
            range.minimum,
            range.maximum,
            range.decimals,
            range,
            [member](ZrMethod* m) { auto* k = dynamic_cast<M*>(m); return k ? k->*member : 0.0; },
            [member](ZrMethod* m, double v) {
                if (auto* k = dynamic_cast<M*>(m))
                    k->*member = v;
            }};
}

// Chosen by overload when the member is an int. Decimals are fixed at 0 whatever the range says,
// which puts the edit in integer mode. The setter truncates toward zero, so 2.9 would be stored as
// 2; the range and step tests in Check come before that.
template <class M>
ZrFamilyMethodPage::Field Value(int id, const char* caption, const ZrModuleRange& range, int M::*member)
{
    return {id,
            QString::fromUtf8(caption),
            QString::fromUtf8(range.unit),
            range.minimum,
            range.maximum,
            0,
            range,
            [member](ZrMethod* m) { auto* k = dynamic_cast<M*>(m); return k ? double(k->*member) : 0.0; },
            [member](ZrMethod* m, double v) {
                if (auto* k = dynamic_cast<M*>(m))
                    k->*member = static_cast<int>(v);
            }};
}

// An empty item list is meaningful: OnInitDialog then makes a check box that stores 0 or 1 in
// place of a drop-down list.
template <class M>
ZrFamilyMethodChoice Choice(int id, const char* caption, std::vector<std::pair<QString, int>> items, int M::*member)
{
    return {id, QString::fromUtf8(caption), std::move(items),
            [member](ZrMethod* m) { auto* k = dynamic_cast<M*>(m); return k ? k->*member : 0; },
            [member](ZrMethod* m, int v) {
                if (auto* k = dynamic_cast<M*>(m))
                    k->*member = v;
            }};
}
}

// Only stores the descriptions. The edits are made in OnInitDialog, so until then m_edits is empty
// and the loops over both vectors do nothing.
ZrFamilyMethodPage::ZrFamilyMethodPage(int templateId, std::vector<Field> fields)
    : ZrMethodPropertyBaseDlg(templateId), m_fields(std::move(fields))
{
}

BOOL ZrFamilyMethodPage::OnInitDialog()
{
    ZrMethodPropertyBaseDlg::OnInitDialog();
    auto* use = new QCheckBox(QStringLiteral("启用"), this);
    PlaceAt(use, kUseId, QRect(4, 4, 32, 10));
    connect(use, &QCheckBox::toggled, this, [this] { SetChanged(true); });
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const Field& f = m_fields[i];
        // Row i starts at 24 + 20 * i dialog units: field 0 at 24, field 3 at 84. Captions and
        // units sit 2 units lower to line up with the text in the edit.
        const int y = kRowTop + static_cast<int>(i) * kRowStep;
        auto* caption = new QLabel(f.caption, this);
        caption->setGeometry(ZrDialog::DluRect(23, y + 2, 60, 10));
        auto* edit = new CEditNumber(this);
        PlaceAt(edit, f.id, QRect(88, y, 50, 14));
        edit->SetInt(f.decimals == 0);
        if (f.decimals > 0)
            edit->SetDLen(f.decimals);
        // The inner %1 is replaced by the number of decimals, so 2 decimals give "%.2f".
        edit->SetFormat(f.decimals > 0 ? QStringLiteral("%.%1f").arg(f.decimals) : QStringLiteral("%d"));
        // textEdited fires for typing but not for text set by code, so filling the edits in Flush
        // does not mark the page as changed.
        connect(edit, &QLineEdit::textEdited, this, [this] { SetChanged(true); });
        auto* unit = new QLabel(f.unit, this);
        unit->setGeometry(ZrDialog::DluRect(142, y + 2, 40, 10));
        // Pushed in field order, because the other methods pair m_edits[i] with m_fields[i] by
        // index.
        m_edits.push_back(edit);
    }
    // Needs the edits to exist. The call is virtual, so on a derived page it reaches that page's
    // Flush before its extra controls have been made.
    Flush();
    InitOpenFlag();
    // Comes last, since ticking the enable box from code while loading also emits toggled and
    // would leave the page marked as changed.
    SetChanged(false);
    return TRUE;
}

CEditNumber* ZrFamilyMethodPage::GetEdit(int id) const
{
    for (size_t i = 0; i < m_fields.size() && i < m_edits.size(); ++i)
        if (m_fields[i].id == id)
            return m_edits[i];
    // Reached for an unknown id, and for a known one before OnInitDialog has made the edits.
    return nullptr;
}

void ZrFamilyMethodPage::Flush()
{
    ZrMethodPropertyBaseDlg::Flush();
    // Without a method the edits keep what they show.
    if (!m_pMethod)
        return;
    for (size_t i = 0; i < m_fields.size() && i < m_edits.size(); ++i) {
        if (m_fields[i].decimals > 0)
            m_edits[i]->SetDValue(m_fields[i].get(m_pMethod));
        else
            m_edits[i]->SetIValue(static_cast<int>(m_fields[i].get(m_pMethod)));
    }
}

// Stops at the first field that fails, so one message is shown per attempt. Each field is parsed,
// then tested against its limits, then against its register step. It reads the controls and
// changes neither them nor the method.
bool ZrFamilyMethodPage::Check()
{
    for (size_t i = 0; i < m_fields.size() && i < m_edits.size(); ++i) {
        const Field& f = m_fields[i];
        bool ok = false;
        const double v = m_edits[i]->text().trimmed().toDouble(&ok);
        // Both limits are allowed values. Empty or non-numeric text fails the parse and gets the
        // same range message as a number outside the limits.
        if (!ok || v < f.minimum || v > f.maximum) {
            ZrMessageBox(this,
                         QStringLiteral("%1须在%2到%3%4之间").arg(f.caption).arg(f.minimum).arg(f.maximum).arg(f.unit),
                         QString(), MB_OK | MB_ICONWARNING);
            return false;
        }
        // Taken only as the register holds it: never cut to a step.
        if (!f.range.Holds(v)) {
            // The refusal gets the text as typed, not the parsed number, so the user sees their
            // own entry.
            const std::string refusal =
                f.range.StepRefusal(f.caption.toStdString(), m_edits[i]->text().trimmed().toStdString());
            ZrMessageBox(this, QString::fromStdString(refusal), QString(), MB_OK | MB_ICONWARNING);
            return false;
        }
    }
    return true;
}

// Parses again without looking at the result, so text that is not a number would be stored as 0;
// callers must have had true from Check. The values are stored before the base class finishes its
// own part.
bool ZrFamilyMethodPage::Done()
{
    if (m_pMethod)
        for (size_t i = 0; i < m_fields.size() && i < m_edits.size(); ++i)
            m_fields[i].set(m_pMethod, m_edits[i]->text().trimmed().toDouble());
    ZrMethodPropertyBaseDlg::Done();
    return true;
}

ZrFamilyMethodPage_Choices::ZrFamilyMethodPage_Choices(int templateId, std::vector<Field> fields,
                                                       std::vector<ZrFamilyMethodChoice> choices)
    : ZrFamilyMethodPage(templateId, std::move(fields)), m_choices(std::move(choices))
{
}

BOOL ZrFamilyMethodPage_Choices::OnInitDialog()
{
    ZrFamilyMethodPage::OnInitDialog();
    for (size_t i = 0; i < m_choices.size(); ++i) {
        const ZrFamilyMethodChoice& c = m_choices[i];
        // Choice rows continue the field numbering: with 4 fields the first choice is at 24 + 20 *
        // 4 = 104.
        const int y = kRowTop + static_cast<int>(m_fields.size() + i) * kRowStep;
        if (c.items.empty()) {
            auto* box = new QCheckBox(c.caption, this);
            PlaceAt(box, c.id, QRect(23, y + 2, 120, 10));
            // toggled also fires when Flush sets the box, unlike activated on the drop-down lists,
            // which reports user selections only. The final SetChanged(false) clears what Flush
            // causes.
            connect(box, &QCheckBox::toggled, this, [this] { SetChanged(true); });
            m_choiceBoxes.push_back(box);
            continue;
        }
        auto* caption = new QLabel(c.caption, this);
        caption->setGeometry(ZrDialog::DluRect(23, y + 2, 60, 10));
        auto* box = new QComboBox(this);
        PlaceAt(box, c.id, QRect(88, y, 90, 14));
        // The stored value travels as item data, so list order and wording can change without
        // altering what the method holds.
        for (const auto& [text, value] : c.items)
            box->addItem(text, value);
        connect(box, &QComboBox::activated, this, [this] { SetChanged(true); });
        m_choiceBoxes.push_back(box);
    }
    // The Flush made by the base class ran while m_choiceBoxes was still empty and skipped the
    // choices; this one fills them.
    Flush();
    SetChanged(false);
    return TRUE;
}

void ZrFamilyMethodPage_Choices::Flush()
{
    ZrFamilyMethodPage::Flush();
    if (!m_pMethod)
        return;
    for (size_t i = 0; i < m_choices.size() && i < m_choiceBoxes.size(); ++i) {
        const int value = m_choices[i].get(m_pMethod);
        // The widget's real type decides how the value is shown. For a check box any non-zero
        // value counts as on.
        if (auto* check = qobject_cast<QCheckBox*>(m_choiceBoxes[i])) {
            check->setChecked(value != 0);
        } else if (auto* box = qobject_cast<QComboBox*>(m_choiceBoxes[i])) {
            // A stored value the list does not offer shows no choice and
            // stays as it is.
            box->setCurrentIndex(box->findData(value));
        }
    }
}

bool ZrFamilyMethodPage_Choices::Done()
{
    if (m_pMethod) {
        for (size_t i = 0; i < m_choices.size() && i < m_choiceBoxes.size(); ++i) {
            // A check box writes exactly 0 or 1, so another non-zero value becomes 1. A list with
            // nothing selected writes nothing, which preserves a stored value it does not offer.
            if (auto* check = qobject_cast<QCheckBox*>(m_choiceBoxes[i]))
                m_choices[i].set(m_pMethod, check->isChecked() ? 1 : 0);
            else if (auto* box = qobject_cast<QComboBox*>(m_choiceBoxes[i]); box && box->currentIndex() >= 0)
                m_choices[i].set(m_pMethod, box->currentData().toInt());
        }
    }
    // Called after the choices are stored, because it ends in the base class's Done, which should
    // find the method complete.
    return ZrFamilyMethodPage::Done();
}

// ---- the kinds ----------------------------------------------------------------

using namespace ZrModuleRanges;

// The numbers paired with the texts are what injectMode and missVialOp hold, so changing one
// changes the meaning of stored methods. The four fields take rows 0 to 3 and the two choices rows
// 4 and 5.
ZrFamilyMethodPage* ZrNewFamilyASPage()
{
    return new ZrFamilyMethodPage_Choices(
        16005,
        {Value<ZrMethod_AS>(3001, "定量环体积", kLoopVolume, &ZrMethod_AS::ringVol),
         Value<ZrMethod_AS>(3002, "清洗次数", kWashCount, &ZrMethod_AS::washCount),
         Value<ZrMethod_AS>(3003, "清洗体积", kWashVolume, &ZrMethod_AS::washVol),
         Value<ZrMethod_AS>(3004, "清洗速度", kWashSpeed, &ZrMethod_AS::washSpeed)},
        {Choice<ZrMethod_AS>(3010, "进样模式",
                             {{QStringLiteral("无损"), 0}, {QStringLiteral("部分"), 1}, {QStringLiteral("满环"), 2}},
                             &ZrMethod_AS::injectMode),
         Choice<ZrMethod_AS>(3011, "空瓶时",
                             {{QStringLiteral("跳过，继续下一样品"), 0}, {QStringLiteral("停止运行"), 1}},
                             &ZrMethod_AS::missVialOp)});
}

ZrFamilyMethodPage* ZrNewFamilyValvePage(bool perPump)
{
    // With no fields Check passes at once and Done has no values of its own to store.
    if (!perPump)
        return new ZrFamilyMethodPage(16006, {});
    // The empty item list makes the wash setting a check box, placed on row 1 under the single
    // flow field.
    return new ZrFamilyMethodPage_Choices(
        16006,
        {Value<ZrMethod_Valve6VQ7Plus>(3001, "蠕动泵流速", kPerPumpFlow, &ZrMethod_Valve6VQ7Plus::m_perPumpFlow)},
        {Choice<ZrMethod_Valve6VQ7Plus>(3010, "进样完成后清洗", {}, &ZrMethod_Valve6VQ7Plus::m_bWash)});
}

ZrFamilyMethodPage* ZrNewFamilyPumpPage()
{
    return new ZrFamilyMethodPage(
        16001, {Value<ZrMethod_Pump>(3001, "流速", kPumpFlow, &ZrMethod_Pump::pumpFlow)});
}

ZrFamilyMethodPage* ZrNewFamilySuppPage()
{
    return new ZrFamilyMethodPage(16002, {Value<ZrMethod_Supp>(3001, "电流", kSuppCurrent, &ZrMethod_Supp::suppElec)});
}

// Both temperatures are checked against the same range, so a change to kTemperature affects both
// fields.
ZrFamilyMethodPage* ZrNewFamilyTempPage()
{
    return new ZrFamilyMethodPage(
        16003, {Value<ZrMethod_Temp>(3001, "柱温", kTemperature, &ZrMethod_Temp::tempCol),
                Value<ZrMethod_Temp>(3002, "池温", kTemperature, &ZrMethod_Temp::tempDec)});
}

ZrFamilyMethodPage_Detector::ZrFamilyMethodPage_Detector()
    : ZrFamilyMethodPage(16004, {Value<ZrMethod_Detector>(3001, "采集频率", kDetectorRate, &ZrMethod_Detector::HZ),
                                 Value<ZrMethod_Detector>(3002, "归零时间", kAutoZeroTime,
                                                          &ZrMethod_Detector::AutoZeroTime)})
{
}

// The base call flushes while m_autoZero is still null, hence the null tests in Flush and Done and
// the second Flush here. The box goes on row 2, y = 24 + 2 * 20 = 64, right below the two fields;
// a third field would need it moved down.
BOOL ZrFamilyMethodPage_Detector::OnInitDialog()
{
    ZrFamilyMethodPage::OnInitDialog();
    m_autoZero = new QCheckBox(QStringLiteral("自动归零"), this);
    PlaceAt(m_autoZero, IDC_AUTOZERO, QRect(23, kRowTop + 2 * kRowStep, 60, 10));
    connect(m_autoZero, &QCheckBox::toggled, this, [this] { SetChanged(true); });
    Flush();
    SetChanged(false);
    return TRUE;
}

void ZrFamilyMethodPage_Detector::Flush()
{
    ZrFamilyMethodPage::Flush();
    if (auto* m = dynamic_cast<ZrMethod_Detector*>(m_pMethod); m && m_autoZero)
        m_autoZero->setChecked(m->bAutoZero);
}

bool ZrFamilyMethodPage_Detector::Done()
{
    if (auto* m = dynamic_cast<ZrMethod_Detector*>(m_pMethod); m && m_autoZero)
        m->bAutoZero = m_autoZero->isChecked();
    return ZrFamilyMethodPage::Done();
}

// Reads the box as it stands now, not the stored method, so a tick counts before Done. It is false
// until the page has built its controls.
bool ZrFamilyMethodPage_Detector::IsDetectorUsed()
{
    auto* use = findChild<QCheckBox*>(QString::number(kUseId));
    return use && use->isChecked();
}
