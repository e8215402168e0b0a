#pragma once
// Changes the processing pages store at once (forced peak names,
// internal-standard volumes, noise method and ranges): each needs the
// modify right of chromatogram processing and a modification reason, and
// is recorded in the audit trail with its old and new value.
#include <string>

class IC_Chromatogram;

namespace ZrProcessChange {

// The current user may change processing results; otherwise the user is
// told and the answer is false.
bool MayChange();
// MayChange, then the reason for changing item from oldValue to newValue;
// false when the right is missing or the reason dialog was cancelled.
bool AskReason(const std::string& item, const std::string& oldValue, const std::string& newValue,
               std::string& reason);
// "谱图处理：谱图‘name’" + what, with the values and the reason.
void Record(IC_Chromatogram* chrom, const std::string& what, const std::string& oldValue,
            const std::string& newValue, const std::string& reason);

}  // namespace ZrProcessChange
