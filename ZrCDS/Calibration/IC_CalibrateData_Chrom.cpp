/*
 * Keeps a calibration's snapshot of a chromatogram: sample fields, integration parameters and peak
 * records that stay readable without the chromatogram. The entry owns its records. CopyFrom and
 * Refill free the old ones through ClearPeaks before building new ones, so record pointers
 * obtained earlier must not be used after either call. Sample type and level live in the entry and
 * again in each record: AddPeak copies them into a new record, and the two setters carry a later
 * change into the existing ones.
 */
#include "ZrCDS/Calibration/IC_CalibrateData_Chrom.h"

#include <algorithm>

#include "ZrCDS/Calibration/ZrCompoundInfo.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"
#include "ZrTool/ZrTool/ZrTool.h"

void IC_CalibrateData_Chrom_Peak::CopyFrom(ZrObj* source)
{
    IC_Object::CopyFrom(source);
    auto* other = dynamic_cast<IC_CalibrateData_Chrom_Peak*>(source);
    // Copying an entry's record from another type stops here with only the base fields taken.
    if (other == nullptr || other == this)
        return;
    RetainTime = other->RetainTime;
    Type = other->Type;
    Level = other->Level;
    Area = other->Area;
    Height = other->Height;
    X = other->X;
    Y = other->Y;
    XUnit = other->XUnit;
    YUnit = other->YUnit;
    ResponseFactor = other->ResponseFactor;
    CorrectFactor = other->CorrectFactor;
    bCalc = other->bCalc;
    ResponseBase = other->ResponseBase;
    TargetType = other->TargetType;
    ISTDVol = other->ISTDVol;
    ForceName = other->ForceName;
}

IC_CalibrateData_Chrom::~IC_CalibrateData_Chrom()
{
    ClearPeaks();
}

void IC_CalibrateData_Chrom::ClearPeaks()
{
    for (IC_CalibrateData_Chrom_Peak* p : m_peaks)
        delete p;
    m_peaks.clear();
}

void IC_CalibrateData_Chrom::CopyFrom(ZrObj* source)
{
    IC_Object::CopyFrom(source);
    auto* other = dynamic_cast<IC_CalibrateData_Chrom*>(source);
    // Self-copy must stop here: ClearPeaks below would free the very records about to be read.
    if (other == nullptr || other == this)
        return;
    CalcStd = other->CalcStd;
    SampleType = other->SampleType;
    CalibrateLevel = other->CalibrateLevel;
    HalfPeakWidth = other->HalfPeakWidth;
    Slope = other->Slope;
    Drift = other->Drift;
    TDBL = other->TDBL;
    ClearPeaks();
    for (IC_CalibrateData_Chrom_Peak* p : other->m_peaks) {
        // Each entry gets records of its own, so either one can be destroyed or refilled without
        // affecting the other.
        auto* copy = new IC_CalibrateData_Chrom_Peak;
        copy->CopyFrom(p);
        m_peaks.push_back(copy);
    }
}

void IC_CalibrateData_Chrom::TakeChromatogram(IC_Chromatogram* chrom)
{
    m_guid = chrom->m_guid;
    m_name = chrom->GetSampleName();
    CalcStd = chrom->IsCalcStd();
    SampleType = chrom->GetSampleType();
    // Without integration parameters the four fields keep their earlier values.
    if (IntegralInfo* integral = chrom->GetIntegral()) {
        HalfPeakWidth = integral->Width;
        Slope = integral->Slope;
        Drift = integral->Drift;
        TDBL = integral->TDBL;
    }
}

void IC_CalibrateData_Chrom::AddPeak(ZrPeak* peak)
{
    if (peak == nullptr)
        return;
    auto* record = new IC_CalibrateData_Chrom_Peak;
    // Type and level come from the entry, not the peak, so they should be set on the entry before
    // peaks are added.
    record->Type = SampleType;
    record->Level = CalibrateLevel;
    ZrFPoint apex;
    // A peak without an apex point is recorded at time 0. X and Y are not set here: a peak of area
    // 500 gives Area 500 and X 0.
    record->RetainTime = peak->GetFPoint(ZrFPoint::Apex, apex) ? apex.x : 0.0;
    record->Area = peak->Area;
    record->Height = peak->Height;
    record->ISTDVol = peak->ISTDVol;
    record->ForceName = peak->ForceName;
    m_peaks.push_back(record);
}

void IC_CalibrateData_Chrom::Refill(IC_Chromatogram* chrom,
                                    const std::vector<ZrCompoundInfo*>& compounds)
{
    ClearPeaks();
    // A peak in the windows of two compounds is recorded once.
    std::vector<ZrPeak*> taken;
    // Records follow the order of the compounds. When two compounds find the same peak, the
    // earlier one adds the record and the later one adds nothing.
    for (ZrCompoundInfo* compound : compounds) {
        ZrPeak* peak = compound->FindChromPeak(chrom, &compounds);
        if (peak == nullptr || std::find(taken.begin(), taken.end(), peak) != taken.end())
            continue;
        taken.push_back(peak);
        AddPeak(peak);
    }
    SampleType = chrom->GetSampleType();
    m_name = chrom->GetSampleName();
    CalcStd = chrom->IsCalcStd();
}

IC_CalibrateData_Chrom_Peak* IC_CalibrateData_Chrom::GetPeakByRetainTime(double t)
{
    // The first match in record order wins, null when there is none.
    for (IC_CalibrateData_Chrom_Peak* p : m_peaks)
        if (ZrTool::IsDoubleEqual(p->RetainTime, t, 8))
            return p;
    return nullptr;
}

IC_CalibrateData_Chrom_Peak* IC_CalibrateData_Chrom::GetPeakByName(const std::string& name)
{
    for (IC_CalibrateData_Chrom_Peak* p : m_peaks)
        if (p->m_name == name)
            return p;
    return nullptr;
}

void IC_CalibrateData_Chrom::SetSampleType(int type)
{
    SampleType = type;
    for (IC_CalibrateData_Chrom_Peak* p : m_peaks)
        p->Type = type;
}

void IC_CalibrateData_Chrom::SetLevel(int level)
{
    CalibrateLevel = level;
    for (IC_CalibrateData_Chrom_Peak* p : m_peaks)
        p->Level = level;
}
