/*
 * Opens the channel as a datagram socket; failure shows through IsOpen.
 */
#include "ZrPipe/CUDPPipe.h"

#include "ZrPipe/ZrPipeText.h"

#include <sys/socket.h>

void CUDPPipe::Open()
{
    OpenSocket(SOCK_DGRAM);
}

std::wstring CUDPPipe::GetDescription()
{
    return ZrPipeWide(GetPipeTypeName()) + L" " + GetPipeName();
}
