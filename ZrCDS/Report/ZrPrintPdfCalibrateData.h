#pragma once
// The calibration report: for every compound of a calculated calibration its
// calibration-point table, its quantitation settings and its curve picture.
// The calibration section of chromatogram reports uses the same layout.
#include "ZrCDS/Report/ZrPrintPdf.h"
#include "ZrCDS/Report/ZrPrintPdfColumnBlocks.h"
#include "ZrCDS/Report/ZrPrintPdfItem.h"
#include "ZrCDS/Report/ZrPrintTemplate.h"

#include <memory>

class IC_CalibrateData;
class IC_CalibrateData_Chrom;
class ZrCompoundInfo;
class ZrPdfPageTable;

// Writes the calibration tables of one compound.
class ZrPrintCalibrateWriter {
public:
    // report: the calibration report's form (bold sub-titles, "ND" rows for
    // standards without the compound's peak, no source-sequence column).
    // seqColumn: the point tables add the source sequence of each standard.
    ZrPrintCalibrateWriter(IC_CalibrateData* data, bool report, bool seqColumn = false);
    // The compound's section: its calibration-point table, then its
    // quantitation settings beside its curve, on one page where a page
    // holds it.
    void Write(ZrDynaPdfTool* tool, ZrCompoundInfo* compound, const std::wstring& signalUnit);
    // Standards of the compound with a level above 0, by level.
    static std::vector<IC_CalibrateData_Chrom*> Standards(ZrCompoundInfo* compound);

private:
    ZrPrintPdfTextTable PointsTable(ZrCompoundInfo* compound, const std::wstring& signalUnit);
    std::unique_ptr<ZrPdfPageTable> MethodTable(ZrDynaPdfTool* tool, ZrCompoundInfo* compound);

    IC_CalibrateData* m_data;
    bool m_report;
    bool m_seqColumn;
    ZrPdfFont m_bold;
    ZrPdfFont m_text;
};

class ZrPrintPdfItem_CalibrateEx : public ZrPrintPdfItem {
public:
    ZrPrintPdfItem_CalibrateEx(ZrPrintPdf* owner, IC_CalibrateData* data)
        : ZrPrintPdfItem(owner, nullptr, 0), m_data(data)
    {
    }
    bool Draw() override;

private:
    IC_CalibrateData* m_data;
};

class ZrPrintPdfCalibrateData : public ZrPrintPdf {
public:
    explicit ZrPrintPdfCalibrateData(IC_CalibrateData* data) : m_data(data) {}
    void FillItems() override;
    virtual ZrPrintPdfItem* CreatePdfHeaderItem();

private:
    ZrPrintTemplateItem_Header m_defaultHeader;
    IC_CalibrateData* m_data;
};
