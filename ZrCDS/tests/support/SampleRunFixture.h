#pragma once
// What the tests of whole sample runs on the simulator set up alike: the
// store with its loaders and operation store; at the end the instrument
// closed and the clock at its own pace again.
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrTool/platform/ZrTick.h"
#include "ZrCDS/tests/support/InstrumentOnSim.h"
#include "ZrCDS/tests/support/ReportTestKit.h"
#include "ZrCDS/tests/support/SampleRunKit.h"

class IC_Seq;
class ZrInstrument;

class SampleRunFixture : public InstrumentOnSim {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.Ok()) << db.Error();
        reportkit::EnsureApp();
        ZrDBTool::InstallLoaders();
        ZrDBTool::InstallOpStore();
    }
    void TearDown() override
    {
        runkit::CloseInstrument(instrument_, seq);
        ZrTick::SetScale(1);
        InstrumentOnSim::TearDown();
    }

    ZrInstrument* instrument_ = nullptr;  // the manager's
    IC_Seq* seq = nullptr;                // the project's
};
