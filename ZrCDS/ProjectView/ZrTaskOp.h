#pragma once
// What the task table and its dialogs share when they change stored tasks:
// the modification reason, the operation record under the injection
// sequence, and the chromatograms a task has made.
#include <string>
#include <vector>

class IC_Chromatogram;
class IC_Task;
class ZrObj;

namespace ZrTaskOp {

// Shows the reason dialog; false when the user cancelled it.
bool AskReason(std::string& reason);
// Records content + "‘" + name + "’" for the object under module 6.
bool Record(ZrObj* object, const std::string& content, const std::string& reason,
            const std::string& oldValue = std::string(), const std::string& newValue = std::string());
// The loaded chromatograms recorded for the task.
std::vector<IC_Chromatogram*> Chroms(IC_Task* task);

} // namespace ZrTaskOp
