/*
 * Pins down the identity rules of IC_Object: a new object has its own guid, CopyFrom takes over
 * the source's guid, and CopyFrom_NewGuid copies name, deletion mark and kind under a different
 * one. Kinded supplies a source whose kind is not the default, so a copied kind can be told apart.
 */
#include "ZrDevicePlus/IC_Object.h"

#include <gtest/gtest.h>

namespace {
struct Kinded : IC_Object {
    explicit Kinded(ICObjectType type) { m_objType = type; }
};
}

TEST(IC_Object, FreshObjectsHaveKindZeroAndTheirOwnGuid)
{
    IC_Object a, b;
    EXPECT_EQ(a.GetObjType(), IC_OBJ_DEFAULT);
    EXPECT_EQ(a.GetGuidWStr().size(), 36u);
    EXPECT_NE(a.m_guid, b.m_guid);
}

TEST(IC_Object, CopyFromKeepsTheGuidAndNewGuidReplacesIt)
{
    Kinded source(IC_OBJ_CHROMATOGRAM);
    source.SetName(L"标准品 1");
    source.SetDel();

    IC_Object copy;
    copy.CopyFrom(&source);
    EXPECT_EQ(copy.m_guid, source.m_guid);
    EXPECT_EQ(copy.GetObjType(), IC_OBJ_CHROMATOGRAM);

    IC_Object fresh;
    fresh.CopyFrom_NewGuid(&source);
    EXPECT_NE(fresh.m_guid, source.m_guid);
    EXPECT_EQ(fresh.GetName(), L"标准品 1");
    EXPECT_EQ(fresh.m_del, 1);
    EXPECT_EQ(fresh.GetObjType(), IC_OBJ_CHROMATOGRAM);
}

TEST(IC_Object, LongNamesAreCutAt254Characters)
{
    IC_Object object;
    object.SetName(std::wstring(300, L'谱'));
    EXPECT_EQ(object.GetName(), std::wstring(254, L'谱'));
}
