/*
 * Opens the channel as a TCP stream; OpenSocket's result is dropped, so callers learn of a failure
 * through IsOpen.
 */
#include "ZrPipe/CTCPPipe.h"

#include "ZrPipe/ZrPipeText.h"
#include "ZrTool/ZrTool/ZrLog.h"

#include <sys/socket.h>

void CTCPPipe::Open()
{
    OpenSocket(SOCK_STREAM);
    ZRLOG(CSocketPipe, "CSocketPipe", INFO) << GetPipeTypeName() << ":" << GetIP() << "Open" << m_hSocket;
}

std::wstring CTCPPipe::GetDescription()
{
    return ZrPipeWide(GetPipeTypeName()) + L" " + GetPipeName();
}
