/*
 * Checks the text and fields of the audit entries that ZrTrailDeviceState writes for a device and
 * its units. Each step makes one trail call and then reads the newest entry back through Last(),
 * so the calls must stay strictly paired. Opening and closing are checked first under one device
 * name, then a table of Set calls runs under the name "D1".
 */
#include "ZrDevicePlus/SubDevice/ZrSubDevice.h"
#include "ZrDevicePlus/ZrDevice.h"
#include "ZrDevicePlus/ZrTrailDeviceState.h"
#include "ZrUser/ZrUser/ZrAuditTrailMgr.h"
#include "ZrUser/ZrUser/ZrUserRight.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
// Returns a copy of the newest entry. An empty trail gives a default entry, so a missing write
// shows up as a failed comparison instead of a dereference of back() on an empty list.
ZrAuditTrail Last()
{
    auto trails = ZrAuditTrailMgr::GetInstance()->GetTrails();
    return trails.empty() ? ZrAuditTrail() : *trails.back();
}
}

TEST(ZrTrailDeviceState, EntriesNameDeviceUnitKeyAndValue)
{
    ZrDevice device;
    device.m_name = "泵A";
    ZrTrailDeviceState trail;
    trail.Open(&device);
    ZrAuditTrail e = Last();
    EXPECT_EQ(e.Content, "打开设备泵A");
    EXPECT_EQ(e.Type, 1);
    EXPECT_EQ(e.OperateModule, MODULE_DEVICE);
    EXPECT_EQ(e.ModuleName, ZrUserRight::GetModuleText(MODULE_DEVICE));
    EXPECT_EQ(e.ClassGuid, device.m_guid);
    trail.Close(&device);
    EXPECT_EQ(Last().Content, "关闭设备泵A");

    device.m_name = "D1";
    ZrSubDevice unit(&device);
    unit.m_name = "EG";
    ZrSubDevice pump(&device), eluent(&device), external(&device);
    pump.m_name = "泵";
    eluent.m_name = "淋洗液发生器";
    external.m_name = "外置淋洗液发生器";
    // A null "of" stands for the plain unit "EG", which the loop puts in when it compares the
    // GUID.
    struct Case {
        std::function<void()> write;
        const char* content;
        ZrSubDevice* of = nullptr;
    };
    const Case cases[] = {
        // A key that begins with the unit's name does not repeat it.
        {[&] { trail.Set(&pump, "泵开关", 1); }, "D1泵开关 1", &pump},
        {[&] { trail.Set(&eluent, "淋洗液发生器模式", 0); }, "D1淋洗液发生器模式 0", &eluent},
        // Nor one that begins with the end of it.
        {[&] { trail.Set(&external, "淋洗液发生器模式", 0); }, "D1外置淋洗液发生器模式 0", &external},
        {[&] { trail.Set(&external, "发生器"); }, "D1外置淋洗液发生器 ", &external},
        {[&] { trail.Set(&external, "设置淋洗液发生器模式失败"); }, "D1外置淋洗液发生器设置淋洗液发生器模式失败 ",
         &external},
        {[&] { trail.Set(&unit, "淋洗液发生器开关", 1); }, "D1EG淋洗液发生器开关 1"},
        {[&] { trail.Set(&unit, "淋洗液发生器浓度", 1.5); }, "D1EG淋洗液发生器浓度 1.5"},
        {[&] { trail.Set(&unit, "淋洗液发生器浓度", 2.0); }, "D1EG淋洗液发生器浓度 2"},
        {[&] { trail.Set(&unit, "说明", std::string("abc")); }, "D1EG说明 abc"},
        {[&] { trail.Set(&unit, "设置淋洗液发生器浓度失败"); }, "D1EG设置淋洗液发生器浓度失败 "},
    };
    for (const Case& c : cases) {
        // The lambdas run here, not when the table is built, so each entry is still the newest
        // when Last() reads it.
        c.write();
        ZrAuditTrail entry = Last();
        EXPECT_EQ(entry.Content, c.content);
        EXPECT_EQ(entry.OperateModule, MODULE_SUBDEVICE);
        EXPECT_EQ(entry.ClassGuid, (c.of ? c.of : &unit)->m_guid);
    }
}
