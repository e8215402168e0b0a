/*
 * Builds calibration entries, compounds and chromatograms from short records, so that a test can
 * state its numbers directly. Areas and heights are copied from the records and not integrated
 * from a signal. The builders return raw pointers and delete nothing; Chrom also hands its object
 * to the chromatogram manager, and CurrentSeq then files such chromatograms under a new current
 * project. Messages stands in for the message box while it lives.
 */
#include "CalibTestKit.h"

#include <gtest/gtest.h>

#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"

namespace calibkit {

// The GUID doubles as the name, and level and sample type are repeated on each peak so that entry
// and peaks agree.
IC_CalibrateData_Chrom* Entry(const std::string& guid, int level, int sampleType,
                              const std::vector<Rec>& records)
{
    auto* e = new IC_CalibrateData_Chrom;
    e->m_guid = guid;
    e->m_name = guid;
    e->CalibrateLevel = level;
    e->SampleType = sampleType;
    for (const Rec& r : records) {
        auto* p = new IC_CalibrateData_Chrom_Peak;
        p->RetainTime = r.rt;
        p->Area = r.area;
        p->Height = r.height;
        p->ForceName = r.force;
        p->ISTDVol = r.istdVol;
        p->Level = level;
        p->Type = sampleType;
        e->GetPeaks().push_back(p);
    }
    return e;
}

ZrCompoundInfo* Compound(const std::string& name, double rt, int levels,
                         const std::vector<double>& concents)
{
    auto* c = new ZrCompoundInfo;
    c->m_name = name;
    c->RetainTime = rt;
    // Must precede the copy, which is bounded by the size of Concents; surplus concentrations are
    // dropped silently.
    c->SetLevelCount(levels);
    for (size_t i = 0; i < concents.size() && i < c->Concents.size(); ++i)
        c->Concents[i] = concents[i];
    return c;
}

IC_Chromatogram* Chrom(const std::string& name, int sampleType, const std::vector<Rec>& peaks)
{
    auto* chrom = new IC_Chromatogram;
    chrom->UpdateName(name);
    chrom->UpdateSampleName(name);
    chrom->SetSampleType(static_cast<SampleType>(sampleType));
    chrom->SetDetailsLoaded(true);
    // Apex indices run 10, 20, 30, so the first peak spans 9 to 11 and the second 19 to 21, and no
    // two share an index.
    int index = 10;
    for (const Rec& r : peaks) {
        auto* p = new ZrPeak;
        p->AddFPoint(ZrFPoint(index - 1, r.rt - 0.01, 0, ZrFPoint::Start));
        p->AddFPoint(ZrFPoint(index, r.rt, 1, ZrFPoint::Apex));
        p->AddFPoint(ZrFPoint(index + 1, r.rt + 0.01, 0, ZrFPoint::End));
        p->RetainTime = r.rt;
        p->Area = r.area;
        p->Height = r.height;
        p->ForceName = r.force;
        p->ISTDVol = r.istdVol;
        chrom->AddPeak(p);
        index += 10;
    }
    // Appended last, so the manager receives the chromatogram with its peaks in place.
    IC_ChromatogramMgr::GetInstance()->AppendChrom(chrom);
    return chrom;
}

IC_Seq* CurrentSeq(const std::vector<IC_Chromatogram*>& chroms)
{
    ZrProjectMgr& projects = ZrProjectMgr::GetInstance();
    auto* project = new ZrProject();
    project->m_name = "校准项目";
    // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value; after a failure the set-up carries on.
    EXPECT_TRUE(projects.AddProject(project));
    projects.SetCurProject(project);
    auto* seq = new IC_Seq(project);
    seq->m_name = "序列1";
    EXPECT_EQ(project->AddSeq(seq), seq);
    for (IC_Chromatogram* chrom : chroms) {
        chrom->SetIds(project->m_guid, seq->m_guid, "");
        chrom->SetState(1);
    }
    return seq;
}

Messages::Messages()
{
    // Answers IDOK, so the calling code continues as if the user had pressed OK. The hook captures
    // this object and must not outlive it.
    m_previous = ZrSetMessageBoxHook([this](const QString& text, const QString&, UINT) {
        texts.push_back(text.toStdString());
        return IDOK;
    });
}

Messages::~Messages()
{
    // Puts back the hook found at construction, so nested instances have to end in reverse order.
    ZrSetMessageBoxHook(m_previous);
}

}  // namespace calibkit
