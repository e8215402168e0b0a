/*
 * Supplies framing without a format: lengths pass through unchanged and whatever was received
 * counts as one answering frame.
 */
#include "ZrPipe/CPipeProtocol.h"

#include "ZrPipe/CPipeProxy.h"

void CPipeProtocol::CompleteFrame(unsigned char*, int len, int, int& frameLen)
{
    frameLen = len;
}

bool CPipeProtocol::IsItAnswer(unsigned char*, int, unsigned char*, int)
{
    return true;
}

bool CPipeProtocol::FindFrame(unsigned char*&, int receivedLen, int& frameLen)
{
    frameLen = receivedLen;
    return true;
}

// Ignores the request and calls the virtual three-argument form, so overriding that one is enough.
bool CPipeProtocol::FindFrame(unsigned char*, int, unsigned char*& frame, int receivedLen, int& frameLen)
{
    return FindFrame(frame, receivedLen, frameLen);
}

ZrDevice* CPipeProtocol::GetDevice()
{
    return m_pProxy ? m_pProxy->GetDevice() : nullptr;
}
