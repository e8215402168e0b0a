/*
 * Checks the method parts, one for each kind of sub-device, through the key tree they are stored
 * in. A part writes its values with ToTree, a second part of the same kind reads them with
 * FromTree, and IsEqual together with a flat dump of the tree decides whether anything was lost.
 * Copying, command lists and the limits of comparison are checked on the objects themselves. The
 * eluent part adds a gradient table whose stored row count, not the rows present in the tree,
 * decides what is read back. The last test covers single gradient points: filling a mixture up to
 * 100 and converting it to and from JSON.
 */
#include "ZrDevicePlus/SubDevice/GradientTimeConc.h"
#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrDevicePlus/SubDevice/ZrMethod_Eluent.h"
#include "ZrTool/ZrTool/CKeyNode.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
// Name=type:value of every tree value, in order.
std::vector<std::string> Dump(ZrMethod& method)
{
    CKeyNode tree;
    method.ToTree(&tree);
    std::vector<std::string> out;
    // The number after "=" is the value's type: 1 for integers and booleans, 2 for doubles.
    // Doubles come out with six decimals, so a flow of 0.1 reads "pumpFlow=2:0.100000".
    for (CValue* v = tree.GetFirst(); v; v = v->GetNext())
        out.push_back(v->GetName() + "=" + std::to_string(v->GetType()) + ":" + v->GetValueStr());
    return out;
}
}

TEST(ZrMethod, EachKindWritesItsKeysInOrderWithTheDefaults)
{
    struct Case {
        // Returns a raw pointer that the caller must own; the loop below wraps it in a unique_ptr
        // at once.
        std::function<ZrMethod*()> make;
        std::vector<std::string> values;
    };
    // Every kind writes these two keys ahead of its own, so a case lists only what follows them.
    const std::vector<std::string> base = {"bUse=1:1", "UserProgType=1:0"};
    const std::vector<Case> cases = {
        {[] { return new ZrMethod_AS; },
         {"channel=1:1", "washMode=1:20", "washSpeed=1:1", "washCount=1:1", "washVol=1:3", "ringVol=1:25",
          "injectVol=1:0", "injectCount=1:0", "waitTimes=1:1", "missVialOp=1:0", "injectMode=1:0"}},
        {[] { return new ZrMethod_Supp; }, {"suppElec=1:10"}},
        {[] { return new ZrMethod_Pump; }, {"pumpFlow=2:0.100000"}},
        {[] { return new ZrMethod_Temp; }, {"tempDec=2:35.000000", "tempCol=2:35.000000"}},
        {[] { return new ZrMethod_Detector; }, {"bAutoZero=1:0", "AutoZeroTime=1:0", "HZ=1:5"}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<ZrMethod> method(c.make());
        EXPECT_EQ(method->GetObjType(), IC_OBJ_SUBDEVICE_METHOD);
        std::vector<std::string> expected = base;
        expected.insert(expected.end(), c.values.begin(), c.values.end());
        EXPECT_EQ(Dump(*method), expected);
    }
}

TEST(ZrMethod, EveryKindRoundTripsThroughItsTree)
{
    ZrMethod_AS as;
    as.bUse = false;
    as.UserProgType = 3;
    as.channel = 2;
    as.washMode = 21;
    as.injectVol = 50;
    as.injectMode = 2;
    as.missVialOp = 1;
    ZrMethod_Pump pump;
    pump.pumpFlow = 1.25;
    ZrMethod_Temp temp;
    temp.tempCol = 40.5;
    temp.tempDec = 36.0;
    ZrMethod_Supp supp;
    supp.suppElec = 75;
    ZrMethod_Detector det;
    det.bAutoZero = true;
    det.AutoZeroTime = 3;
    det.HZ = 10;
    ZrMethod_Eluent eluent;
    eluent.m_eluentMode = 1;
    eluent.m_eluentConc = 12.5;
    eluent.m_eluentFlowSpeed = 1.0;
    eluent.GetGrad().SetSelected(2, true);
    eluent.GetGrad().SetRow(2, 4.5, 30.0);

    std::vector<std::pair<ZrMethod*, std::unique_ptr<ZrMethod>>> pairs;
    pairs.emplace_back(&as, std::make_unique<ZrMethod_AS>());
    pairs.emplace_back(&pump, std::make_unique<ZrMethod_Pump>());
    pairs.emplace_back(&temp, std::make_unique<ZrMethod_Temp>());
    pairs.emplace_back(&supp, std::make_unique<ZrMethod_Supp>());
    pairs.emplace_back(&det, std::make_unique<ZrMethod_Detector>());
    pairs.emplace_back(&eluent, std::make_unique<ZrMethod_Eluent>());
    for (auto& [source, target] : pairs) {
        // The tree has no key for the name, so it cannot arrive in the target. That is why IsEqual
        // fails after FromTree and holds only once the name is copied by hand.
        source->m_name = "方法 \"1\"";
        CKeyNode tree;
        source->ToTree(&tree);
        EXPECT_TRUE(target->FromTree(&tree));
        EXPECT_FALSE(target->IsEqual(source)) << "names differ";
        target->m_name = source->m_name;
        // Entry 2 of the dump is the first key after the two common ones, which tells the kinds
        // apart in a failure message.
        EXPECT_TRUE(target->IsEqual(source)) << Dump(*source)[2];
        EXPECT_EQ(Dump(*target), Dump(*source));
    }
}

TEST(ZrMethod, MissingAndMistypedValuesAreReadAsThePartSays)
{
    ZrMethod_Pump pump;
    pump.bUse = false;
    pump.UserProgType = 4;
    pump.pumpFlow = 0.7;
    CKeyNode tree;
    tree.AddValue("pumpFlow", 2, false);  // an int where a double belongs
    pump.FromTree(&tree);
    EXPECT_TRUE(pump.bUse);               // missing "bUse" reads as 1
    EXPECT_EQ(pump.UserProgType, 0);      // missing "UserProgType" reads as 0
    EXPECT_DOUBLE_EQ(pump.pumpFlow, 0.7); // mistyped value ignored

    // Only a stored 1 means true. A stored 2 is not taken as "non-zero, so true" but reads as
    // false.
    for (int stored : {0, 1, 2}) {
        ZrMethod_Detector det;
        CKeyNode t;
        t.AddValue("bAutoZero", stored, false);
        t.AddValue("bUse", stored, false);
        det.FromTree(&t);
        EXPECT_EQ(det.bAutoZero, stored == 1) << stored;
        EXPECT_EQ(det.bUse, stored == 1) << stored;
    }
}

TEST(ZrMethod, ADetectorRefusesARateOfZeroAndNeverDividesByIt)
{
    ZrMethod_Detector det;
    det.HZ = 3;
    // The interval is whole milliseconds: 1000 / 3 is cut to 333.
    EXPECT_EQ(det.GetTimeInterval(), 333);
    for (int bad : {0, -5}) {
        CKeyNode tree;
        tree.AddValue("HZ", bad, false);
        det.FromTree(&tree);
        // A refused rate leaves the earlier 3 in place instead of going back to the default.
        EXPECT_EQ(det.GetHZ(), 3) << bad;
    }
    det.HZ = 0;  // set directly, not through the stored form
    EXPECT_EQ(det.GetTimeInterval(), 1000 / ZrMethod_Detector::kDefaultHZ);
}

TEST(ZrMethod, CopyMakesADefaultPartAndCopyFromCopiesValuesAndCommandsDeeply)
{
    ZrMethod_AS as;
    as.injectVol = 50;
    as.vialPos = 7;
    as.injectIndex = 3;
    as.m_name = "A";
    as.AddCmdParam({1, "AS", "wash", "2"});
    // Copy only makes a new part of the same kind, with default values and a guid of its own, and
    // the caller owns it. The values need a separate CopyFrom.
    std::unique_ptr<ZrMethod_AS> copy(as.Copy());
    EXPECT_EQ(copy->injectVol, 0);
    EXPECT_NE(copy->m_guid, as.m_guid);

    copy->CopyFrom(&as);
    // CopyFrom takes over the guid too, so from here on both parts carry the same identity.
    EXPECT_EQ(copy->m_guid, as.m_guid);
    EXPECT_EQ(copy->injectVol, 50);
    EXPECT_EQ(copy->vialPos, 7);
    EXPECT_EQ(copy->injectIndex, 0);  // per run row, not copied
    ASSERT_EQ(copy->GetCmdParams().size(), 1u);
    // Different pointers show that each part holds its own command object, so clearing the list of
    // one leaves the other's alone.
    EXPECT_NE(copy->GetCmdParams()[0].get(), as.GetCmdParams()[0].get());
    EXPECT_EQ(copy->GetCmdParams()[0]->Value, "2");

    // Command lists do not take part in equality.
    copy->ClearCmdParams();
    EXPECT_TRUE(copy->IsEqual(&as));
}

TEST(ZrMethod, DoublesCompareToEightDigits)
{
    ZrMethod_Pump a, b;
    // IsEqual looks at the name as well; giving both the same one leaves the flow as the only
    // possible difference.
    b.m_name = a.m_name;
    // Differs from 0.1 by 0.00000001 and still counts as equal, while 0.1001 below is 0.0001 away
    // and does not.
    a.pumpFlow = 0.10000001;
    b.pumpFlow = 0.1;
    EXPECT_TRUE(a.IsEqual(&b));
    a.pumpFlow = 0.1001;
    EXPECT_FALSE(a.IsEqual(&b));
    ZrMethod_Supp other;
    EXPECT_FALSE(a.IsEqual(&other));
}

TEST(ZrMethod_Eluent, TheTreeAlwaysCarriesTwentyRows)
{
    ZrMethod_Eluent ten;
    // Two common keys, four of the eluent's own and 20 rows of three keys make 66, although the
    // table has only ten rows.
    EXPECT_EQ(Dump(ten).size(), 66u);
    EXPECT_EQ(Dump(ten)[5], "eluentGradCount=1:10");
    EXPECT_EQ(Dump(ten)[6], "Grad_0=1:0");
    EXPECT_EQ(Dump(ten)[7], "GradParam_0=2:0.000000");
    EXPECT_EQ(Dump(ten)[8], "GradValue_0=2:0.000000");
    EXPECT_EQ(Dump(ten).back(), "GradValue_19=2:0.000000");

    ZrMethod_Eluent many;
    // Twenty is a minimum and not a limit: with 25 rows all of them are written, giving 81 values.
    many.SetGradSize(25);
    EXPECT_EQ(Dump(many).size(), 6u + 25 * 3);
}

TEST(ZrMethod_Eluent, FromTreeTakesTheStoredCountOnly)
{
    ZrMethod_Eluent source;
    for (int i = 0; i < 10; ++i) {
        source.GetGrad().SetSelected(i, true);
        source.GetGrad().SetRow(i, i, 10 + i);
    }
    CKeyNode tree;
    source.ToTree(&tree);
    CValue* count = tree.FindValue("eluentGradCount");
    // Rows 3 to 9 stay in the tree with their values, so a reader that went by the keys present
    // would take ten rows instead of three.
    count->SetInt(3);
    tree.FindValue("Grad_1")->SetInt(2);

    ZrMethod_Eluent target;
    target.FromTree(&tree);
    ASSERT_EQ(target.GetGrad().GetCount(), 3);
    EXPECT_TRUE(target.GetGrad().IsSelected(0));
    EXPECT_FALSE(target.GetGrad().IsSelected(1));  // 2 is not 1
    EXPECT_DOUBLE_EQ(target.GetGrad().GetConc(2), 12);

    CKeyNode empty;
    // Without a stored count the table becomes empty, and GetFirstConcent then gives 0 instead of
    // reaching for a row 0 that is not there.
    target.FromTree(&empty);
    EXPECT_EQ(target.GetGrad().GetCount(), 0);
    EXPECT_DOUBLE_EQ(target.GetFirstConcent(), 0);
}

TEST(ZrMethod_Eluent, GradMaxTimeLooksAtTheFirstTenRowsInGradientMode)
{
    ZrMethod_Eluent m;
    m.GetGrad().SetSelected(2, true);
    m.GetGrad().SetSelected(5, true);
    m.GetGrad().SetRow(2, 3.0, 5);
    m.GetGrad().SetRow(5, 8.0, 5);
    double t = -1;
    EXPECT_FALSE(m.GetGradMaxTime(t));  // isocratic
    m.m_eluentMode = 1;
    EXPECT_TRUE(m.GetGradMaxTime(t));
    // Rows 2 and 5 are selected with times 3.0 and 8.0, and the later time wins.
    EXPECT_DOUBLE_EQ(t, 8.0);

    ZrMethod_Eluent far;
    far.m_eluentMode = 1;
    far.SetGradSize(20);
    // Row 12 is the only selected row and lies behind the first ten, so no maximum is found.
    far.GetGrad().SetSelected(12, true);
    EXPECT_FALSE(far.GetGradMaxTime(t));
    EXPECT_TRUE(far.GetGrad().IsEqual(19));
    // Selecting row 12 does not disturb either IsEqual call, but changing the time and
    // concentration of row 4 is enough to make IsEqual(3) false.
    EXPECT_TRUE(far.GetGrad().IsEqual(3));
    far.GetGrad().SetRow(4, 1, 2);
    EXPECT_FALSE(far.GetGrad().IsEqual(3));
}

TEST(GradientTimeConc, SetValue100AndJson)
{
    struct Case {
        // Kept as an int so that the plain value 3 can stand beside the enum names; the cast
        // happens at the call.
        int channel;
        double a, b, c, d;
        double ea, eb, ec, ed;
    };
    const Case cases[] = {
        {HPG_LPG_B, 30, 50, 10, 5, 30, 70, 0, 0},
        {HPG_LPG_D, 20, 20, 20, 20, 20, 20, 20, 40},
        {3, 30, 50, 10, 5, 30, 50, 10, 5},
        {HPG_LPG_A, 10, 50, 10, 5, 100, 0, 0, 0},
    };
    for (const Case& c : cases) {
        GradientTimeConc g;
        g.A = c.a;
        g.B = c.b;
        g.C = c.c;
        g.D = c.d;
        // The chosen channel takes what the channels before it leave of 100, and those after it
        // become 0. For B with A = 30 this gives B = 100 - 30 = 70 and C = D = 0; for D it gives
        // 100 - 60 = 40. Channel 3 leaves all four values unchanged.
        g.SetValue100(static_cast<HPG_LPG>(c.channel));
        EXPECT_DOUBLE_EQ(g.A, c.ea) << c.channel;
        EXPECT_DOUBLE_EQ(g.B, c.eb) << c.channel;
        EXPECT_DOUBLE_EQ(g.C, c.ec) << c.channel;
        EXPECT_DOUBLE_EQ(g.D, c.ed) << c.channel;
    }

    rapidjson::Document doc;
    doc.SetObject();
    doc.AddMember("Time", 1.1, doc.GetAllocator());
    GradientTimeConc read;
    read.CreateFromJson(doc);
    // This is 1.1 rounded to single precision, so a time read from JSON passes through a float.
    // Sel and Channels are missing from the document and read as 0.
    EXPECT_DOUBLE_EQ(read.Time, 1.100000023841858);
    EXPECT_EQ(read.Sel, 0);
    EXPECT_EQ(read.Channels, 0);

    GradientTimeConc a;
    // 2.5 and 40 are exact in single precision, so the trip through JSON brings back equal values.
    a.Time = 2.5;
    a.B = 40;
    rapidjson::Value object(rapidjson::kObjectType);
    a.FormatJson(object, doc.GetAllocator());
    std::vector<std::string> names;
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it)
        names.emplace_back(it->name.GetString());
    EXPECT_EQ(names, (std::vector<std::string>{"Sel", "Time", "Conc", "A", "B", "C", "D", "Channels"}));
    GradientTimeConc back;
    back.CreateFromJson(object);
    EXPECT_TRUE(back.IsEqual(a));
    // Channels is written to the JSON but plays no part in IsEqual.
    back.Channels = 2;
    EXPECT_TRUE(back.IsEqual(a));
}
