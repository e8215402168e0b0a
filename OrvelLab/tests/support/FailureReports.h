#pragma once
// Reports a failed statement or a falsified chromatogram to the process-wide
// dispatcher from a thread of its own, and waits for that thread.
#include <string>

namespace failurereports {

void DBExceptionOnWorker(const std::string& error);
void FalsifyOnWorker(const std::string& text);

}  // namespace failurereports
