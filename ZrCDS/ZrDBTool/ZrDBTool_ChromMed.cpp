// A chromatogram's own copy of the analysis method it was run with.
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrCDS/ZrDBTool/ZrDBTransaction.h"
#include "ZrCDS/ZrDBTool/ZrMedCopy.h"

#include <memory>

// Stores and reloads the method attached to a chromatogram through the shared method-copy helpers,
// with the chromatogram's m_guid as the key; a chromatogram without a method writes nothing and
// still counts as success.
bool ZrDBTool::AddChromMed(IC_Chromatogram* chrom)
{
    ZrMethod_Analyse* med = chrom->GetAnalyseMed();
    if (med == nullptr)
        return true;
    return Transaction(
        [&](ZrDBTransaction& t) { return WriteMedCopy(t, kChromMedTables, chrom->m_guid, med); }, "",
        "插入谱图方法失败");
}

bool ZrDBTool::GetChromMed(IC_Chromatogram* chrom)
{
    auto med = std::make_unique<ZrMethod_Analyse>();
    bool found = false;
    const bool ok = ReadMedCopy(kChromMedTables, chrom->m_guid, *med, found);
    // Ownership leaves the unique_ptr only when a copy was found; otherwise the empty method is
    // destroyed here.
    if (found)
        chrom->SetAnalyseMed(med.release());
    return ok;
}
