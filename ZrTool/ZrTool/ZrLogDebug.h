#pragma once
// Debug messages: the traffic of the device channels, off unless asked for
// (the environment variable ORVEL_LOG_DEBUG set at start to anything but
// "0", or ZrLogSetDebug(true)). A debug message is an INFO line of its tag
// whose text begins with "DEBUG "; while debug logging is off its operands
// are not even evaluated.
//
//   ZRLOG_DEBUG(CSerialPipe, "CSerialPipe") << "Send " << bytes;
#include "ZrTool/ZrTool/ZrLog.h"

bool ZrLogDebugEnabled();
void ZrLogSetDebug(bool on);

namespace zrlog_detail {
// Turns a message's stream into void; binds looser than <<.
struct Voidify {
    void operator&(std::ostream&) {}
};
}  // namespace zrlog_detail

#define ZRLOG_DEBUG(Tag, Module) \
    !ZrLogDebugEnabled() ? (void)0 : zrlog_detail::Voidify() & ZRLOG(Tag, Module, INFO) << "DEBUG "
