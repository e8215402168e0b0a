#pragma once
// What the summary tables and the summary export share: the column
// catalogue, the visibility flags of "SummaryHeaders", the summary compound
// of a chromatogram and one compound's peak result in a chromatogram.
#include <QString>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "ZrCDS/ZrChromatogram/ZrPeakResult.h"
#include "ZrUI/Report/CRecordItemInfo.h"

class CEditReport;
class CXTPReportRecordItem;
class IC_Chromatogram;

namespace summarycols {

constexpr int kColumns = ZrResultColumnInfo::kColumns;
using Flags = std::array<bool, kColumns>;

// "SummaryHeaders" read again from the settings.
Flags ReadFlags();
// 23 characters, "1" for a shown entry.
std::string FlagsText(const Flags& flags);
// Writes headers as "SummaryHeaders" and makes the settings' flags these.
void SaveHeaders(const std::string& headers, const Flags& flags);

// The 23 column descriptions in catalogue order; the concentration unit is
// the compound's in chrom's calibration, the signal units chrom's.
std::vector<CRecordItemInfo> Catalogue(IC_Chromatogram* chrom, const std::string& compound,
                                       const Flags& visible, bool twoLine);

// The compound of the first calibrated peak of chrom; empty when none.
std::string SummaryPeakName(IC_Chromatogram* chrom);
// The result of the compound's peak in chrom by chrom's own calibration
// (details loaded on the calling thread); null when the calibration, the
// compound or its peak is missing; a result marked load-failed when the
// details could not be loaded.
std::unique_ptr<ZrPeakResult> PeakResult(IC_Chromatogram* chrom, const std::string& compound);

// The cell of a "Number" column: the value with the column's decimals, or
// the text itself when it holds no number ("ND", "NG", "加载失败"), never a 0.
CXTPReportRecordItem* NumberCell(const QString& text, int column);

QString SampleTypeText(int type);

// Grid columns 0 and 1 of both summary tables: "谱图名称" and "类型".
void AddLeadColumns(CEditReport* grid);

}  // namespace summarycols
