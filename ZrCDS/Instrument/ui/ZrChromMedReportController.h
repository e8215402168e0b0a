/*
 * Declares the row record that wraps one analysis method and the controller that fills the report
 * with such rows. The host connects through callbacks: copying does nothing until SetCBIsChanged
 * has supplied one, while the copy callback is optional.
 */
#pragma once
// The method list of the method browser: one row per analysis method of
// the instrument, with deleting and copying a method.
#include <functional>

#include "ZrCDS/Instrument/ui/ZrOpenReportController.h"
#include "ZrDevicePlus/ui/ZrOpenDlg.h"

class ZrInstrument;
class ZrMethod_Analyse;

class ZrChromMedRecord : public CRecord_WebRecord<ZrMethod_Analyse> {
public:
    explicit ZrChromMedRecord(ZrMethod_Analyse* method);
};

class ZrChromMedReportController : public ZrOpenReportController<ZrMethod_Analyse, ZrOpenDlg> {
public:
    enum : int { ID_DELETE = 111, ID_COPY = 222 };
    using CopyFunc = std::function<void(ZrInstrument*, ZrMethod_Analyse*)>;

    ZrChromMedReportController(ZrInstrument* instrument, ZrOpenDlg* dlg);

    bool InitReport() override;
    bool FillReport() override;
    bool CreateToolBar(CXTPToolBar& bar, QWidget* parent) override;

    void OnDel();
    void OnCopyMed();

    void SetCBIsChanged(std::function<bool()> func) { m_funcIsChanged = std::move(func); }
    void SetCBCallBackCopy(CopyFunc func) { m_funcCopy = std::move(func); }
    bool IsDeleted() const { return m_bDeleted; }

private:
    // May be null; the list then stays empty and copying does nothing.
    ZrInstrument* m_pInstrument;
    bool m_bDeleted = false;
    // Asked before each copy; an answer of true means unsaved edits and stops the copy.
    std::function<bool()> m_funcIsChanged;
    CopyFunc m_funcCopy;
};
