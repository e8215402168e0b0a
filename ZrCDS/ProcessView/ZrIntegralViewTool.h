#pragma once
// Small pieces the integration views share: a grid pane made over its
// placeholder, and the operation-event listener filed on a chromatogram.
#include <functional>
#include <string>

class CEditReportController;
class CEditReportPane;
class IC_Chromatogram;
class QWidget;
class ZrEvent;
class ZrEventListener;

namespace integralview {

// The pane, driven by the controller, takes the placeholder's place in its
// parent; the placeholder is hidden.
void CreatePaneOver(CEditReportPane& pane, CEditReportController* controller, QWidget* placeholder);

// A listener of the operation event (or of the events of another listener
// id), filed on one chromatogram's dispatcher from Start until Stop (or the
// end of this object).
class OpCmdListening {
public:
    OpCmdListening() = default;
    ~OpCmdListening() { Stop(); }
    OpCmdListening(const OpCmdListening&) = delete;
    OpCmdListening& operator=(const OpCmdListening&) = delete;

    // Nothing for a null chromatogram; a listener filed before is removed.
    void Start(IC_Chromatogram* chrom, std::function<void(ZrEvent*)> callback,
               const std::string& listenerId = "ZrChrom_EventListenerIntegralOpCmd");
    void Stop();

private:
    IC_Chromatogram* m_pChrom = nullptr;
    ZrEventListener* m_pListener = nullptr;
};

}  // namespace integralview
