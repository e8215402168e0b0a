// The autosampler and valve method pages the model factories make (values
// shown, written back, stored and read again; ranges refused), the
// VQ7Plus manual-injection question, and the autosamplers' tray pickers
// made by the creator the user-interface side registers.
#include <QApplication>
#include <QCheckBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>

#include "ZrDeviceFamily/ZrFamilyAS.h"
#include "ZrDeviceFamily/ZrFamilyFactory.h"
#include "ZrDeviceFamily/ZrMethod_Valve6VQ7Plus.h"
#include "ZrDeviceFamily/ZrModelInfo.h"
#include "ZrDeviceFamily/ui/ZrFamilyMethodPage.h"
#include "ZrDeviceFamily/ui/ZrFamilyUiNew.h"
#include "ZrDeviceFamily/ui/ZrVQ7PlusManualDlg.h"
#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrDevicePlus/ZrFactoryMgr.h"
#include "ZrDevicePlus/tests/support/UiTestApp.h"
#include "ZrTool/ZrTool/CKeyNode.h"
#include "ZrUI/Edit/CEditNumber.h"
#include "ZrUI/Tray/HoleWnd.h"
#include "ZrUI/Tray/TrayWnd.h"
#include "ZrUI/Tray/TrayWndDlg.h"
#include "ZrUI/Tray/TrayWndLR.h"
#include "ZrUI/tests/support/ZrUITestHooks.h"

namespace {
// Registers the family's models on each call, so a test may start with any of these helpers. The
// name must be in the model table, because the look-up result is dereferenced at once.
ZrModuleFactory* FactoryOf(const char* model)
{
    ZrRegisterFamilyModels();
    return ZrFactoryMgr::GetInstance()->CreateFactory(ZrFindModelByName(model)->typeId);
}

// Gives a pointer into the model table, to the first unit of that kind, or null when the model has
// none. NewAS, PageOf and MethodOf dereference the result directly, so call them only with a kind
// the model has.
const ZrUnitInfo* UnitOf(const char* model, ZrUnitKind kind)
{
    for (const ZrUnitInfo& u : ZrFindModelByName(model)->units)
        if (u.kind == kind)
            return &u;
    return nullptr;
}

// The model's autosampler unit, added to a new device of the model.
ZrFamilyUnit_AS* NewAS(const char* model, std::unique_ptr<ZrDevice>& device)
{
    ZrModuleFactory* factory = FactoryOf(model);
    device.reset(factory->CreateDevice(0));
    const GUID iface = ZrTool::GetGuid(UnitOf(model, ZrUnitKind::AS)->iface);
    // The factory picks the unit by its interface GUID. When it makes something other than an
    // autosampler unit the cast gives null, nothing is added to the device, and the caller's
    // ASSERT_NE ends the test.
    auto* as = dynamic_cast<ZrFamilyUnit_AS*>(factory->CreateSubDevice(device.get(), &iface));
    if (as)
        device->AddSubDevice(as);
    return as;
}

// Each call makes a new page, owned by the caller. The result is null when the factory has no page
// for the unit, which the valve test expects for the VQ7Plus top pump.
std::unique_ptr<ZrMethodPropertyBaseDlg> PageOf(const char* model, ZrUnitKind kind)
{
    const GUID iface = ZrTool::GetGuid(UnitOf(model, kind)->iface);
    return std::unique_ptr<ZrMethodPropertyBaseDlg>(FactoryOf(model)->CreatePropertyDlg(&iface));
}

std::unique_ptr<ZrMethod> MethodOf(const char* model, ZrUnitKind kind)
{
    const GUID iface = ZrTool::GetGuid(UnitOf(model, kind)->iface);
    return std::unique_ptr<ZrMethod>(FactoryOf(model)->CreateMethod(&iface));
}

// The method through its stored tree, as the method store keeps it.
template <class M>
std::unique_ptr<M> ThroughTree(M& method)
{
    // The copy starts as a default M and gets its values only from the tree, so a field missed in
    // writing or in reading comes back as its default and fails the comparison.
    CKeyNode tree;
    method.ToTree(&tree);
    auto copy = std::make_unique<M>();
    copy->FromTree(&tree);
    return copy;
}

// Types the text key by key, as the keyboard does.
void KeyClicks(QWidget* edit, const QString& text)
{
    for (QChar c : text) {
        // Digits map by their distance from '0': '7' gives Qt::Key_0 + 7, which is Qt::Key_7. The
        // sum fits digits only, so the text may hold just digits, a point and a minus sign.
        const int key = c == '.' ? Qt::Key_Period : c == '-' ? Qt::Key_Minus : Qt::Key_0 + (c.unicode() - '0');
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &release);
    }
}

template <class T>
T* Item(QWidget* page, int id)
{
    // Controls carry their id as object name. The result is null when no child has both that name
    // and the type T; the valve test uses this to show that a field is absent.
    return page->findChild<T*>(QString::number(id));
}

void Choose(QWidget* page, int id, int value)
{
    auto* box = Item<QComboBox>(page, id);
    // Selects by the item's data, not by its position or text. If no item holds the value,
    // findData gives -1 and the box ends up with no selection, so the checks after Done would show
    // it.
    box->setCurrentIndex(box->findData(value));
}
}

TEST(FamilyUnitPages, AutosamplerPageRoundTripsItsMethod)
{
    for (const char* model : {"ASK1", "ASK3", "ASK4", "ASK8", "ASSpark"}) {
        SCOPED_TRACE(model);
        auto method = MethodOf(model, ZrUnitKind::AS);
        auto* as = dynamic_cast<ZrMethod_AS*>(method.get());
        ASSERT_NE(as, nullptr);
        as->ringVol = 100;
        as->washCount = 2;
        as->washVol = 4;
        as->washSpeed = 3;
        as->injectMode = 1;
        as->missVialOp = 1;
        as->washMode = 21;
        std::unique_ptr<ZrMethod> before(method->Copy());
        // The snapshot is filled explicitly from the method, so the comparisons with it do not
        // depend on what Copy alone carries over.
        before->CopyFrom(method.get());

        auto page = PageOf(model, ZrUnitKind::AS);
        ASSERT_NE(page, nullptr);
        // The method is handed over before CreateWnd builds the controls, and the fields are
        // looked up only after that. The page works on this same object, so what Done writes shows
        // through both method and as.
        page->SetMethod(method.get(), "", "");
        page->CreateWnd(nullptr);
        auto* fields = dynamic_cast<ZrFamilyMethodPage*>(page.get());
        ASSERT_NE(fields, nullptr);
        EXPECT_EQ(fields->GetEdit(3001)->text(), "100");
        EXPECT_EQ(fields->GetEdit(3002)->text(), "2");
        // injectMode 1 appears as the partial-loop entry. The value 2 chosen further down is the
        // one for which IsFullMode is true.
        EXPECT_EQ(Item<QComboBox>(page.get(), 3010)->currentText(), QStringLiteral("部分"));
        EXPECT_EQ(Item<QComboBox>(page.get(), 3011)->currentData().toInt(), 1);
        // Unchanged, the method comes back equal.
        ASSERT_TRUE(page->Check());
        ASSERT_TRUE(page->Done());
        EXPECT_TRUE(method->IsEqual(before.get()));

        fields->GetEdit(3001)->setText("50");
        fields->GetEdit(3002)->setText("3");
        Choose(page.get(), 3010, 2);
        Choose(page.get(), 3011, 0);
        ASSERT_TRUE(page->Check());
        ASSERT_TRUE(page->Done());
        // The edited method and its stored copy go through the same checks: if only the second
        // pass fails, the fault lies in the tree and not in the page.
        auto stored = ThroughTree(*as);
        for (ZrMethod_AS* m : {as, stored.get()}) {
            EXPECT_EQ(m->ringVol, 50);
            EXPECT_EQ(m->washCount, 3);
            EXPECT_TRUE(m->IsFullMode());
            EXPECT_EQ(m->missVialOp, 0);
            // Values the page does not show are kept.
            EXPECT_EQ(m->washMode, 21);
            EXPECT_EQ(m->washVol, 4);
        }
    }
}

TEST(FamilyUnitPages, ValvePageOfThePerPumpModels)
{
    for (const char* model : {"VQ7Plus", "VQ7PlusB"}) {
        SCOPED_TRACE(model);
        auto method = MethodOf(model, ZrUnitKind::Valve);
        auto* valve = dynamic_cast<ZrMethod_Valve6VQ7Plus*>(method.get());
        ASSERT_NE(valve, nullptr);
        // 1.25 is 25 steps of 0.05, so it passes the page's step check, and it has to be shown
        // without padding zeros.
        valve->m_perPumpFlow = 1.25;
        valve->m_bWash = 1;
        valve->m_bManual = 1;
        auto page = PageOf(model, ZrUnitKind::Valve);
        ASSERT_NE(page, nullptr);
        page->SetMethod(method.get(), "", "");
        page->CreateWnd(nullptr);
        auto* fields = dynamic_cast<ZrFamilyMethodPage*>(page.get());
        EXPECT_EQ(fields->GetEdit(3001)->text(), "1.25");
        EXPECT_TRUE(Item<QCheckBox>(page.get(), 3010)->isChecked());

        // The trailing zero is deliberate input: the text "0.50" must be read as the number 0.5,
        // which is ten steps of 0.05.
        fields->GetEdit(3001)->setText("0.50");
        Item<QCheckBox>(page.get(), 3010)->setChecked(false);
        ASSERT_TRUE(page->Check());
        ASSERT_TRUE(page->Done());
        auto stored = ThroughTree(*valve);
        for (ZrMethod_Valve6VQ7Plus* m : {valve, stored.get()}) {
            EXPECT_DOUBLE_EQ(m->m_perPumpFlow, 0.5);
            EXPECT_EQ(m->m_bWash, 0);
            // Manual mode follows the instrument, not the page.
            EXPECT_EQ(m->m_bManual, 1);
        }
    }
    // The VQ5Valve's valve has a plain method: its page is the enable box.
    auto page = PageOf("VQ5Valve", ZrUnitKind::Valve);
    ASSERT_NE(page, nullptr);
    auto method = MethodOf("VQ5Valve", ZrUnitKind::Valve);
    method->bUse = true;
    page->SetMethod(method.get(), "", "");
    page->CreateWnd(nullptr);
    // Field 3001 holds the flow on the per-pump models' page. Here the look-up has to give null,
    // since this valve has no flow to set.
    EXPECT_EQ(Item<CEditNumber>(page.get(), 3001), nullptr);
    Item<QCheckBox>(page.get(), 4002)->setChecked(false);
    ASSERT_TRUE(page->Check());
    ASSERT_TRUE(page->Done());
    EXPECT_FALSE(method->bUse);
    // The per-pumps have no page.
    EXPECT_EQ(PageOf("VQ7Plus", ZrUnitKind::TopPump), nullptr);
}

TEST(FamilyUnitPages, OutOfRangeValuesAreRefused)
{
    struct Case {
        const char* model;
        ZrUnitKind kind;
        int id;
        const char* text;
        const char* message;
    };
    // The texts lie just outside the limits: 10 is one above the largest wash count, and an empty
    // field is refused like a number out of range. Both per-pump flows are whole steps of 0.05 (0
    // and 110 steps), so it is the range that refuses them and not the step.
    const Case cases[] = {
        {"ASK3", ZrUnitKind::AS, 3001, "0", "定量环体积须在1到5000μL之间"},
        {"ASK3", ZrUnitKind::AS, 3002, "10", "清洗次数须在0到9之间"},
        {"ASK8", ZrUnitKind::AS, 3004, "", "清洗速度须在1到9之间"},
        {"VQ7Plus", ZrUnitKind::Valve, 3001, "0", "蠕动泵流速须在0.05到5mL/min之间"},
        {"VQ7Plus", ZrUnitKind::Valve, 3001, "5.5", "蠕动泵流速须在0.05到5mL/min之间"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        auto method = MethodOf(c.model, c.kind);
        std::unique_ptr<ZrMethod> before(method->Copy());
        before->CopyFrom(method.get());
        auto page = PageOf(c.model, c.kind);
        page->SetMethod(method.get(), "", "");
        page->CreateWnd(nullptr);
        dynamic_cast<ZrFamilyMethodPage*>(page.get())->GetEdit(c.id)->setText(QString::fromUtf8(c.text));
        // The recorder starts right before Check, so it holds only the boxes Check raises. The
        // size is asserted before the first text is read, because an empty list has no element 0.
        MessageBoxRecorder boxes;
        EXPECT_FALSE(page->Check());
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0], QString::fromUtf8(c.message));
        // Check only judges the fields: after a refusal the method must still equal the snapshot
        // taken before the page was made.
        EXPECT_TRUE(method->IsEqual(before.get()));
    }
}

// A field takes only what its unit's register holds exactly: a number
// between two of its steps (0.07 mL/min of a per-pump that runs in steps of
// 0.05; a third decimal of a temperature; a fraction of a current) is
// refused with the field, the text and the step, whether typed key by key
// or committed whole by an input method past the key filter. A number on a
// step is kept as typed.
TEST(FamilyUnitPages, AValueBetweenTwoStepsOfItsRegisterIsRefused)
{
    struct Case {
        const char* model;
        ZrUnitKind kind;
        int id;
        const char* text;
        bool keys;            // else committed by an input method
        const char* message;  // null: taken
        // Reads the stored value as a double whatever the field's own type, so that one comparison
        // serves all the rows.
        std::function<double(ZrMethod*)> stored;
    };
    // Each reader casts to the method type of one unit kind and uses the result unchecked, so a
    // row must pair its kind with the matching reader.
    const auto perPumpFlow = [](ZrMethod* m) { return dynamic_cast<ZrMethod_Valve6VQ7Plus*>(m)->m_perPumpFlow; };
    const auto cell = [](ZrMethod* m) { return dynamic_cast<ZrMethod_Temp*>(m)->tempDec; };
    const auto current = [](ZrMethod* m) { return double(dynamic_cast<ZrMethod_Supp*>(m)->suppElec); };
    const auto flow = [](ZrMethod* m) { return dynamic_cast<ZrMethod_Pump*>(m)->pumpFlow; };
    // Refused texts fall between steps: 0.07 is 1.4 steps and 0.12 is 2.4 steps of 0.05, 79.996 is
    // 7999.6 steps of 0.01, and 1.0005 is 1000.5 steps of 0.001. The row with 0.15 guards the
    // rounding: it is three steps, yet 0.15 / 0.05 in doubles comes out slightly below 3, so a
    // plain test for a whole quotient would refuse it.
    const Case cases[] = {
        {"VQ7Plus", ZrUnitKind::Valve, 3001, "0.07", true, "蠕动泵流速 0.07 须为0.05mL/min的整数倍", perPumpFlow},
        {"VQ7Plus", ZrUnitKind::Valve, 3001, "0.12", true, "蠕动泵流速 0.12 须为0.05mL/min的整数倍", perPumpFlow},
        {"VQ7Plus", ZrUnitKind::Valve, 3001, "0.15", true, nullptr, perPumpFlow},
        {"VQ7Plus", ZrUnitKind::Valve, 3001, "5", true, nullptr, perPumpFlow},
        {"VQ7", ZrUnitKind::Temp, 3002, "79.996", false, "池温 79.996 须为0.01℃的整数倍", cell},
        {"VQ7", ZrUnitKind::Temp, 3002, "35.3", true, nullptr, cell},
        {"VQ7", ZrUnitKind::Supp, 3001, "150.7", false, "电流 150.7 须为整数", current},
        {"VQ7", ZrUnitKind::Supp, 3001, "150", true, nullptr, current},
        {"VQ7", ZrUnitKind::Pump, 3001, "2.01", true, nullptr, flow},
        {"VQ7", ZrUnitKind::Pump, 3001, "1.0005", false, "流速 1.0005 须为0.001mL/min的整数倍", flow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.text);
        auto method = MethodOf(c.model, c.kind);
        auto page = PageOf(c.model, c.kind);
        page->SetMethod(method.get(), "", "");
        page->CreateWnd(nullptr);
        // Taken before the field is touched; a refused value must leave exactly this number in the
        // method.
        const double before = c.stored(method.get());
        CEditNumber* edit = dynamic_cast<ZrFamilyMethodPage*>(page.get())->GetEdit(c.id);
        // The page has filled the field from the method, so without clearing it the new text would
        // join the old.
        edit->clear();
        if (c.keys) {
            KeyClicks(edit, QString::fromUtf8(c.text));
        } else {
            // An input method delivers the whole text in one event with no key presses, so the
            // text has to be judged by Check.
            QInputMethodEvent commit;
            commit.setCommitString(QString::fromUtf8(c.text));
            QApplication::sendEvent(edit, &commit);
        }
        // Makes sure the field holds the text unaltered. Otherwise the checks below would judge
        // some other number than the one in the row.
        ASSERT_EQ(edit->text(), QString::fromUtf8(c.text));
        MessageBoxRecorder boxes;
        if (c.message) {
            EXPECT_FALSE(page->Check());
            // Comparing the whole list demands exactly one box with this text.
            EXPECT_EQ(boxes.texts, std::vector<QString>{QString::fromUtf8(c.message)});
            EXPECT_EQ(c.stored(method.get()), before);
            // Done is called only after a Check that passed, the order the pages are used in
            // throughout these tests.
            continue;
        }
        ASSERT_TRUE(page->Check());
        ASSERT_TRUE(page->Done());
        EXPECT_TRUE(boxes.texts.empty());
        // Exact equality on purpose: the stored number must be the one typed. A value rebuilt from
        // its step count would fail, as 3 * 0.05 gives 0.15000000000000002 and not 0.15.
        EXPECT_EQ(c.stored(method.get()), QString::fromUtf8(c.text).toDouble());
    }
}

TEST(FamilyManualDlg, AsksForTheInjectionOrTheWashAndAnswersOk)
{
    ZrModuleFactory* factory = FactoryOf("VQ7Plus");
    std::unique_ptr<ZrDevice> device(factory->CreateDevice(0));
    const GUID iface = ZrTool::GetGuid(UnitOf("VQ7Plus", ZrUnitKind::TopPump)->iface);
    ZrSubDevice* perPump = factory->CreateSubDevice(device.get(), &iface);
    ASSERT_NE(perPump, nullptr);
    device->AddSubDevice(perPump);
    struct Case {
        int mode;
        int button;
        int answer;
        const char* text;
    };
    // Mode 0 asks for the sample to be connected and mode 1 reports that the injections are
    // finished. The button's id serves both to find the button and as the answer DoModal must
    // return.
    const Case cases[] = {
        {0, IDOK, IDOK, "请将样品接到进样口"},
        {0, IDCANCEL, IDCANCEL, "请将样品接到进样口"},
        {1, IDOK, IDOK, "进样已全部完成"},
        {1, IDCANCEL, IDCANCEL, "进样已全部完成"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.button));
        ZrVQ7PlusManualDlg dlg(c.mode, perPump);
        QString shown;
        // DoModal blocks until the dialog closes, so the click is queued beforehand and runs once
        // the dialog's event loop does. The label is read before the click, while the dialog is
        // still open.
        QTimer::singleShot(0, &dlg, [&] {
            shown = Item<QLabel>(&dlg, ZrVQ7PlusManualDlg::IDC_TEXT)->text();
            Item<QPushButton>(&dlg, c.button)->click();
        });
        EXPECT_EQ(dlg.DoModal(), c.answer);
        EXPECT_TRUE(shown.startsWith(QString::fromUtf8(c.text))) << shown.toStdString();
        EXPECT_TRUE(dlg.windowTitle().contains(QString::fromStdString(perPump->m_name)));
    }
}

TEST(FamilyTray, TheUiSideOpensTheModelsTrayPicker)
{
    struct Case {
        const char* model;
        const char* kind;
        int firstLeft;  // the number of the left tray's first hole
    };
    // The left tray of the K3 starts at hole 61, those of the K4 and K8_F at hole 1. An empty kind
    // means the model has no tray; its firstLeft is not used, because the loop moves on before the
    // click.
    const Case cases[] = {
        {"ASK3", "K3", 61}, {"ASK4", "K4", 1}, {"ASK8", "K8_F", 1}, {"ASK1", "", 0}, {"ASSpark", "", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        std::unique_ptr<ZrDevice> device;
        ZrFamilyUnit_AS* as = NewAS(c.model, device);
        ASSERT_NE(as, nullptr);
        EXPECT_EQ(as->GetTrayKind(), c.kind);
        const bool hasTray = *c.kind != 0;
        // The library's user-interface side registered its creator at load.
        EXPECT_EQ(as->IsTray(), hasTray);
        QWidget owner;  // outlives the picker, its child
        owner.resize(300, 300);
        // The pointer is declared after owner and so is destroyed first, which takes the picker
        // off its parent. In the opposite order the parent would delete its child and the pointer
        // would delete it again.
        std::unique_ptr<TrayWndDlg> tray(as->CreateTrayWnd(as->GetMethod()));
        ASSERT_EQ(tray != nullptr, hasTray);
        if (!hasTray)
            continue;
        const std::string kind = c.kind;
        // These three lines compare two truths each, so they check that the picker has the
        // expected class and also that it is not one of the other two.
        EXPECT_EQ(kind == "K3", dynamic_cast<TrayWndDlgK3*>(tray.get()) != nullptr);
        EXPECT_EQ(kind == "K4", dynamic_cast<TrayWndDlgK4*>(tray.get()) != nullptr);
        EXPECT_EQ(kind == "K8_F", dynamic_cast<TrayWndDlgK8_F*>(tray.get()) != nullptr);
        // Opened as the task table does: a pick reaches the click function.
        std::vector<int> picks;
        tray->SetClickHoleFunc([&picks](int n) { picks.push_back(n); });
        tray->CreateWnd(&owner);
        tray->show();
        TrayWnd& left = tray->GetTrayPane()->GetLeftTray();
        ASSERT_FALSE(left.GetHoles().empty());
        HoleWnd* hole = left.GetHoles().front();
        const QPoint centre = hole->GetCenter();
        // The event needs the position both in the hole's own coordinates and on the screen. No
        // release follows: the press alone has to report the pick.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(centre), hole->mapToGlobal(QPointF(centre)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(hole, &press);
        // The list must hold a single entry, so a hole reported twice fails as well as a wrong
        // number.
        EXPECT_EQ(picks, std::vector<int>{c.firstLeft});
    }
    // Without the creator no model offers a tray.
    ZrSetTrayWndCreator(nullptr);
    {
        // A new device and unit are made after the creator was removed, and the ASK3 is used
        // because it did offer a tray in the loop above.
        std::unique_ptr<ZrDevice> device;
        ZrFamilyUnit_AS* as = NewAS("ASK3", device);
        ASSERT_NE(as, nullptr);
        EXPECT_FALSE(as->IsTray());
        EXPECT_EQ(as->CreateTrayWnd(nullptr), nullptr);
    }
    // The creator is shared by all units in the process, so it is put back for the tests that run
    // after this one.
    ZrSetTrayWndCreator(&ZrNewFamilyTrayWnd);
}
