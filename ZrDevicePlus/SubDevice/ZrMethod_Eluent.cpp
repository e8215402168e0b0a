/*
 * Handles the eluent generator's settings, where m_eluentMode decides whether the single
 * concentration or the gradient table counts. The table is a GradParam, which keeps flags and rows
 * in two vectors of equal length. The tree form pads short tables with empty rows, and loading
 * sizes the table from the stored count before reading any row. For the device, GetGradBlock calls
 * GetGradParamDataBuff, which a model overrides with its own register layout.
 */
#include "ZrDevicePlus/SubDevice/ZrMethod_Eluent.h"

#include <algorithm>
#include <cstdio>

#include "ZrDevicePlus/SubDevice/ZrModuleRange.h"
#include "ZrTool/ZrTool/CKeyNode.h"
#include "ZrTool/ZrTool/ZrTool.h"

const int ZrMethod_Eluent::maxNum = 20;

namespace {
// GetGradMaxTime ignores rows from index 10 on, even if the table is longer.
constexpr int kGradRowsLooked = 10;

std::string RowKey(const char* prefix, int i)
{
    // The longest key made here, GradParam_ with any int, needs 22 bytes at most.
    char key[48];
    std::snprintf(key, sizeof key, "%s_%d", prefix, i);
    return key;
}
}

void GradParam::Resize(int n)
{
    // A negative count would turn into a huge unsigned size in the calls below.
    if (n < 0)
        n = 0;
    // Both vectors change together, because GetCount looks at the rows alone and its indexes are
    // used on the flags too.
    m_selected.resize(static_cast<std::size_t>(n), false);
    m_rows.resize(static_cast<std::size_t>(n), Row{});
}

bool GradParam::IsEqual(const GradParam& other) const
{
    if (GetCount() != other.GetCount())
        return false;
    for (int i = 0; i < GetCount(); ++i) {
        if (m_selected[i] != other.m_selected[i] || !(m_rows[i].time == other.m_rows[i].time) ||
            !(m_rows[i].conc == other.m_rows[i].conc))
            return false;
    }
    return true;
}

bool GradParam::IsEqual(int i) const
{
    // The last row has no following segment: in a table of 3 rows, row 2 answers true without
    // reading row 3.
    if (i + 1 >= GetCount())
        return true;
    return ZrTool::IsDoubleEqual(m_rows[i].conc, m_rows[i + 1].conc, 8);
}

ZrMethod_Eluent::ZrMethod_Eluent()
{
    SetGradSize(10);
}

void ZrMethod_Eluent::CopyFrom(ZrObj* source)
{
    ZrMethod::CopyFrom(source);
    auto* o = dynamic_cast<ZrMethod_Eluent*>(source);
    if (o == nullptr || o == this)
        return;
    m_eluentMode = o->m_eluentMode;
    m_eluentConc = o->m_eluentConc;
    m_eluentFlowSpeed = o->m_eluentFlowSpeed;
    m_grad = o->m_grad;
}

void ZrMethod_Eluent::ToTree(CKeyNode* tree)
{
    ZrMethod::ToTree(tree);
    tree->AddValue("eluentmode", m_eluentMode, false);
    tree->AddValue("eluentConc", m_eluentConc, false);
    tree->AddValue("eluentFlowSpeed", m_eluentFlowSpeed, false);
    const int n = m_grad.GetCount();
    tree->AddValue("eluentGradCount", n, false);
    for (int i = 0; i < n; ++i) {
        tree->AddValue(RowKey("Grad", i), m_grad.IsSelected(i) ? 1 : 0, false);
        tree->AddValue(RowKey("GradParam", i), m_grad.GetTime(i), false);
        tree->AddValue(RowKey("GradValue", i), m_grad.GetConc(i), false);
    }
    // With 10 rows in use, rows 10 to 19 are written as empty, so tables of up to 20 rows give
    // trees of equal length whose positions match.
    for (int i = n; i < maxNum; ++i) {
        tree->AddValue(RowKey("Grad", i), 0, false);
        // Written as 0.0, not 0, so that the entry has the same real type as in a used row.
        tree->AddValue(RowKey("GradParam", i), 0.0, false);
        tree->AddValue(RowKey("GradValue", i), 0.0, false);
    }
}

bool ZrMethod_Eluent::FromTree(CKeyNode* tree)
{
    ZrMethod::FromTree(tree);
    tree->GetValue("eluentmode", m_eluentMode);
    tree->GetValue("eluentConc", m_eluentConc);
    tree->GetValue("eluentFlowSpeed", m_eluentFlowSpeed);
    int count = 0;
    tree->GetValue("eluentGradCount", count);
    // A missing count empties the table. Rows that survive the resize keep their old time and
    // concentration where the tree has no entry for them.
    m_grad.Resize(count);
    for (int i = 0; i < m_grad.GetCount(); ++i) {
        int selected = 0;
        tree->GetValue(RowKey("Grad", i), selected);
        m_grad.SetSelected(i, selected == 1);
        double time = m_grad.GetTime(i);
        double conc = m_grad.GetConc(i);
        tree->GetValue(RowKey("GradParam", i), time);
        tree->GetValue(RowKey("GradValue", i), conc);
        m_grad.SetRow(i, time, conc);
    }
    return true;
}

bool ZrMethod_Eluent::IsEqual(ZrMethod* other)
{
    auto* o = dynamic_cast<ZrMethod_Eluent*>(other);
    if (o == nullptr || m_eluentMode != o->m_eluentMode ||
        !ZrTool::IsDoubleEqual(m_eluentConc, o->m_eluentConc, 8) ||
        !ZrTool::IsDoubleEqual(m_eluentFlowSpeed, o->m_eluentFlowSpeed, 8) ||
        m_grad.GetCount() != o->m_grad.GetCount())
        return false;
    for (int i = 0; i < m_grad.GetCount(); ++i) {
        // Times must match exactly, while concentrations match to 8 digits; GradParam's own
        // comparison is exact for both.
        if (m_grad.IsSelected(i) != o->m_grad.IsSelected(i) ||
            !(m_grad.GetTime(i) == o->m_grad.GetTime(i)) ||
            !ZrTool::IsDoubleEqual(m_grad.GetConc(i), o->m_grad.GetConc(i), 8))
            return false;
    }
    return ZrMethod::IsEqual(other);
}

void ZrMethod_Eluent::GetGradParamDataBuff(unsigned short*)
{
}

bool ZrMethod_Eluent::GetGradBlock(unsigned short* buffer, std::string&)
{
    GetGradParamDataBuff(buffer);
    return true;
}

bool ZrMethod_Eluent::GetGradMaxTime(double& time)
{
    if (!IsGradient())
        return false;
    // An empty table gives -1, so the loop is skipped and the answer is false.
    const int last = std::min(kGradRowsLooked, m_grad.GetCount()) - 1;
    // Searching downwards finds the highest selected row, not the largest time; time is left
    // untouched when nothing is found.
    for (int i = last; i >= 0; --i) {
        if (m_grad.IsSelected(i)) {
            time = m_grad.GetTime(i);
            return true;
        }
    }
    return false;
}

std::string ZrMethod_Eluent::CheckRange()
{
    using namespace ZrModuleRanges;
    if (!IsGradient()) {
        std::string refusal = kEluentConc.Check("浓度", m_eluentConc);
        // The flow follows the pump's: its register takes it to its step.
        if (refusal.empty() && !kPumpFlow.Contains(m_eluentFlowSpeed))
            refusal = kPumpFlow.Refusal("流速", ZrTool::DoubleToStr(m_eluentFlowSpeed));
        return refusal;
    }
    for (int i = 0; i < m_grad.GetCount(); ++i) {
        // Row 0 is looked at even when not selected, because its concentration starts the run; its
        // time is then left unchecked.
        if (!m_grad.IsSelected(i) && i > 0)
            continue;
        // Rows are counted from 1 in the message, so index 0 is reported as 梯度1.
        const std::string row = "梯度" + std::to_string(i + 1);
        std::string refusal = m_grad.IsSelected(i) ? kGradTime.Check(row + "时间", m_grad.GetTime(i)) : "";
        if (refusal.empty())
            refusal = kEluentConc.Check(row + "浓度", m_grad.GetConc(i));
        if (!refusal.empty())
            return refusal;
    }
    return {};
}

double ZrMethod_Eluent::GetFirstConcent()
{
    return m_grad.GetCount() > 0 ? m_grad.GetConc(0) : 0.0;
}
