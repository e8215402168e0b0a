/* A client of the protocol library written in C, as an outside program
 * would write it. */
#include "ZrProtocol/ZrProtocolApi.h"

#include <stddef.h>

_Static_assert(sizeof(bool) == 1, "bool is one byte");
_Static_assert(offsetof(tagZrDetectorDatas, nValue6002) == 8, "record layout");
_Static_assert(offsetof(tagZrDetectorDatas, dValue6006) == 12, "record layout");
_Static_assert(offsetof(tagZrDetectorDatas, nValue6011) == 20, "record layout");
_Static_assert(offsetof(tagZrTempDatas, bFlag6100Bit0) == 48, "record layout");
_Static_assert(offsetof(tagZrTempDatas, bFlag6111) == 50, "record layout");
_Static_assert(offsetof(tagZrVQ5ValveTempDatas, nValue6116) == 48, "record layout");
_Static_assert(offsetof(tagZrVQ5ValveTempDatas, bFlag6111) == 54, "record layout");
_Static_assert(offsetof(tagZrVQ7CPlusTempDatas, dValue6113) == 48, "record layout");
_Static_assert(offsetof(tagZrVQ7CPlusTempDatas, nValue6114) == 56, "record layout");
_Static_assert(offsetof(tagZrVQ7CPlusTempDatas, nValue6105) == 60, "record layout");
_Static_assert(offsetof(tagZrVQ7CPlusTempDatas, bFlag6112) == 68, "record layout");
_Static_assert(offsetof(tagZrSuppDatas, bFlag6202Bit0) == 12, "record layout");
_Static_assert(offsetof(tagZrVQ5CSuppEluentDatas, dValue6206) == 12, "record layout");
_Static_assert(offsetof(tagZrVQ5CSuppEluentDatas, dValue6208) == 28, "record layout");
_Static_assert(offsetof(tagZrVQ5CSuppEluentDatas, bFlag6202Bit2) == 37, "record layout");

/* Opens the port, reads the version and the temperatures, sets the
 * detector temperature and closes. Returns a mask of the steps that went
 * as expected (bit 0 open ... bit 5 closed); fills the reads. */
int CClient_Session(int port, tagZrDeviceVersion* version, tagZrTempDatas* temps)
{
    int mask = 0;
    if (OpenZrPipe(port, 9600, 8, 0, 0))
        mask |= 1;
    if (IsZrProrocolOpen(port))
        mask |= 2;
    if (ReadVersion(port, version))
        mask |= 4;
    if (ReadTempDatas(port, temps))
        mask |= 8;
    if (WriteDetectorTemp(port, 35.5))
        mask |= 16;
    CloseZrProrocol(port);
    if (!IsZrProrocolOpen(port) && !ReadVersion(port, version))
        mask |= 32;
    return mask;
}
