// The model library's method pages, made by the model factories on the
// method-page base: values shown and written back, ranges refused with a
// message, the enable box, and the detector's "used" answer.
#include <QCheckBox>
#include <memory>

#include "ZrDeviceFamily/ZrFamilyFactory.h"
#include "ZrDeviceFamily/ZrModelInfo.h"
#include "ZrDeviceFamily/ui/ZrFamilyMethodPage.h"
#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrDevicePlus/ZrFactoryMgr.h"
#include "ZrDevicePlus/ui/ZrSubDevice_EluentPage.h"
#include "ZrUI/Edit/CEditNumber.h"
#include "ZrUI/tests/support/ZrUITestHooks.h"

#include "support/UiTestApp.h"

namespace {
// Finds the model by name, takes its factory and asks it for the page that belongs to the
// interface id of the first unit of the given kind. The name must be a known model, because the
// lookup result is used unchecked. Null means that the model has no such unit or the factory made
// no page for it. The caller owns the page.
std::unique_ptr<ZrMethodPropertyBaseDlg> PageOf(const char* model, ZrUnitKind kind)
{
    ZrRegisterFamilyModels();
    const ZrModelInfo* info = ZrFindModelByName(model);
    ZrModuleFactory* factory = ZrFactoryMgr::GetInstance()->CreateFactory(info->typeId);
    for (const ZrUnitInfo& u : info->units)
        if (u.kind == kind) {
            const GUID iface = ZrTool::GetGuid(u.iface);
            return std::unique_ptr<ZrMethodPropertyBaseDlg>(factory->CreatePropertyDlg(&iface));
        }
    return nullptr;
}

QCheckBox* Use(QWidget* page)
{
    // Check boxes carry their numeric control id as object name, so they are found by its decimal
    // text.
    return page->findChild<QCheckBox*>("4002");
}
}

TEST(FamilyMethodPages, FactoriesMakeAPagePerUnitKind)
{
    EXPECT_NE(dynamic_cast<ZrFamilyMethodPage*>(PageOf("VQ7", ZrUnitKind::Pump).get()), nullptr);
    EXPECT_NE(dynamic_cast<ZrFamilyMethodPage*>(PageOf("VQ7", ZrUnitKind::Supp).get()), nullptr);
    EXPECT_NE(dynamic_cast<ZrFamilyMethodPage*>(PageOf("VQ7", ZrUnitKind::Temp).get()), nullptr);
    EXPECT_NE(dynamic_cast<ZrFamilyMethodPage_Detector*>(PageOf("VQ7", ZrUnitKind::Detector).get()), nullptr);
    EXPECT_NE(dynamic_cast<ZrSubDevice_EluentPage*>(PageOf("EluentExt", ZrUnitKind::EluentExt).get()), nullptr);
    // A kind without a method page yields null, not an empty page.
    EXPECT_EQ(PageOf("VQ7", ZrUnitKind::Valve), nullptr);
}

TEST(FamilyMethodPages, ValuesAreShownAndWrittenBack)
{
    auto page = PageOf("VQ7", ZrUnitKind::Temp);
    ZrMethod_Temp method;
    method.tempCol = 30.5;
    method.tempDec = 35;
    method.bUse = false;
    // The method is bound before the window is created, so the fields can be filled from it; the
    // edits are read only afterwards.
    page->SetMethod(&method, "module", "analyse");
    page->CreateWnd(nullptr);
    auto* fields = dynamic_cast<ZrFamilyMethodPage*>(page.get());
    ASSERT_NE(fields, nullptr);
    // The page shows two decimals, so 30.5 becomes "30.50".
    EXPECT_EQ(fields->GetEdit(3001)->text(), "30.50");
    EXPECT_EQ(fields->GetEdit(3002)->text(), "35.00");
    EXPECT_FALSE(Use(page.get())->isChecked());

    fields->GetEdit(3001)->setText("42.25");
    Use(page.get())->setChecked(true);
    // Check validates the entries, then Done writes them to the bound method. The test keeps that
    // order, so that only accepted values are stored.
    ASSERT_TRUE(page->Check());
    ASSERT_TRUE(page->Done());
    EXPECT_DOUBLE_EQ(method.tempCol, 42.25);
    // This field was not edited and must survive the trip through its text "35.00" unchanged.
    EXPECT_DOUBLE_EQ(method.tempDec, 35);
    EXPECT_TRUE(method.bUse);
}

TEST(FamilyMethodPages, OutOfRangeValuesAreRefused)
{
    struct Case {
        ZrUnitKind kind;
        int id;
        const char* text;
        const char* message;
    };
    // Each value lies outside its range: 201 is one above 200, and 0 is one below the lowest
    // frequency of 1. An empty flow is refused with the range message too, not read as 0, which
    // would be within 0 to 10.
    const Case cases[] = {
        {ZrUnitKind::Pump, 3001, "12", "流速须在0到10mL/min之间"},
        {ZrUnitKind::Pump, 3001, "", "流速须在0到10mL/min之间"},
        {ZrUnitKind::Supp, 3001, "201", "电流须在0到200mA之间"},
        {ZrUnitKind::Temp, 3002, "-1", "池温须在0到80℃之间"},
        {ZrUnitKind::Detector, 3001, "0", "采集频率须在1到100Hz之间"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        auto page = PageOf("VQ7", c.kind);
        ZrMethod_Pump pump;
        ZrMethod_Supp supp;
        ZrMethod_Temp temp;
        ZrMethod_Detector det;
        // The casts give all branches one common pointer type, which the conditional operator
        // needs.
        ZrMethod* method = c.kind == ZrUnitKind::Pump ? static_cast<ZrMethod*>(&pump)
                           : c.kind == ZrUnitKind::Supp ? static_cast<ZrMethod*>(&supp)
                           : c.kind == ZrUnitKind::Temp ? static_cast<ZrMethod*>(&temp)
                                                        : static_cast<ZrMethod*>(&det);
        page->SetMethod(method, "", "");
        page->CreateWnd(nullptr);
        dynamic_cast<ZrFamilyMethodPage*>(page.get())->GetEdit(c.id)->setText(c.text);
        // The recorder starts after the page has been built, so it holds what Check itself
        // reports.
        MessageBoxRecorder boxes;
        EXPECT_FALSE(page->Check());
        // Exactly one message per refusal; the assertion also protects the index 0 below.
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0], QString::fromUtf8(c.message));
    }
}

TEST(FamilyMethodPages, DetectorPageIsUsedWhenTicked)
{
    auto page = PageOf("VQ7", ZrUnitKind::Detector);
    ZrMethod_Detector method;
    method.HZ = 10;
    method.bAutoZero = true;
    method.AutoZeroTime = 3;
    method.bUse = true;
    page->SetMethod(&method, "", "");
    page->CreateWnd(nullptr);
    EXPECT_TRUE(page->IsDetectorUsed());
    auto* autoZero = page->findChild<QCheckBox*>(QString::number(ZrFamilyMethodPage_Detector::IDC_AUTOZERO));
    ASSERT_NE(autoZero, nullptr);
    EXPECT_TRUE(autoZero->isChecked());
    Use(page.get())->setChecked(false);
    // The answer follows the box at once, before Done has written anything to the method.
    EXPECT_FALSE(page->IsDetectorUsed());
    autoZero->setChecked(false);
    dynamic_cast<ZrFamilyMethodPage*>(page.get())->GetEdit(3001)->setText("20");
    ASSERT_TRUE(page->Check());
    ASSERT_TRUE(page->Done());
    EXPECT_EQ(method.HZ, 20);
    EXPECT_FALSE(method.bAutoZero);
    // Switching auto zero off clears just the flag; the time of 3 is kept for when it is switched
    // on again.
    EXPECT_EQ(method.AutoZeroTime, 3);
    EXPECT_FALSE(method.bUse);
}
