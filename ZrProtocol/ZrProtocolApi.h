/* C interface of the stand-alone protocol library: read and set the values
 * of an instrument on a serial line. Every function but OpenZrPipe takes
 * the COM port number first; port numbers map to device paths through
 * "comports.ini" (section "COM", key "COM<n>") in the library's folder or
 * in $ORVEL_APP_DIR, else /dev/ttyS<n-1>. Port numbers run from 1 to 255;
 * OpenZrPipe fails for any other. */
#ifndef ZRPROTOCOL_API_H
#define ZRPROTOCOL_API_H

#ifndef __cplusplus
#include <stdbool.h>
#endif

#if defined(ZRPROTOCOL_BUILD)
/* While the library itself is built, this exports the marked names even under hidden default
   visibility; users of the header get an empty macro. */
#define ZRPROTOCOL_API __attribute__((visibility("default")))
#else
#define ZRPROTOCOL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Records are laid out with 4-byte packing. */
#pragma pack(push, 4)

typedef struct tagZrDeviceVersion {
    int Version1;
    int Version2;
    int Version3;
} tagZrDeviceVersion;

/* Packing puts dValue6006 at offset 12, straight after the int, and makes the record 24 bytes; a
   caller in another language must use the same layout. */
typedef struct tagZrDetectorDatas {
    double dValue6000;
    int nValue6002;
    double dValue6006;
    int nValue6011;
} tagZrDetectorDatas;

typedef struct tagZrTempDatas {
    /* Float from registers 6101 and 6102, which is why there is no field for 6102. */
    double dValue6101;
    /* Hundredths, as is 6104: a raw 2550 reads as 25.5. */
    double dValue6103;
    double dValue6104;
    /* Thousandths, as is 6108: a raw 1200 reads as 1.2. */
    double dValue6107;
    double dValue6108;
    /* Tenths: a raw 305 reads as 30.5. */
    double dValue6109;
    bool bFlag6100Bit0;
    bool bFlag6100Bit1;
    /* True only when register 6111 is exactly 1. */
    bool bFlag6111;
} tagZrTempDatas;

/* Holds the fields of tagZrTempDatas with nValue6116 placed before the flags, so the flags sit at
   other offsets and one record cannot stand in for the other. */
typedef struct tagZrVQ5ValveTempDatas {
    double dValue6101;
    double dValue6103;
    double dValue6104;
    double dValue6107;
    double dValue6108;
    double dValue6109;
    int nValue6116;
    bool bFlag6100Bit0;
    bool bFlag6100Bit1;
    bool bFlag6111;
} tagZrVQ5ValveTempDatas;

typedef struct tagZrVQ7CPlusTempDatas {
    double dValue6101;
    double dValue6103;
    double dValue6104;
    double dValue6107;
    double dValue6108;
    double dValue6109;
    double dValue6113;
    int nValue6114;
    int nValue6105;
    bool bFlag6100Bit0;
    bool bFlag6100Bit1;
    bool bFlag6111;
    /* Set by any non-zero register value, whereas bFlag6112 needs exactly 1. */
    bool bFlag6110;
    bool bFlag6112;
} tagZrVQ7CPlusTempDatas;

typedef struct tagZrSuppDatas {
    int nValue6200;
    int nValue6201;
    int nValue6203;
    bool bFlag6202Bit0;
} tagZrSuppDatas;

typedef struct tagZrVQ5CSuppEluentDatas {
    int nValue6200;
    int nValue6201;
    int nValue6203;
    /* Tenths, as are 6207 and 6208; packing puts this double at offset 12. */
    double dValue6206;
    double dValue6207;
    double dValue6208;
    bool bFlag6202Bit0;
    bool bFlag6202Bit2;
} tagZrVQ5CSuppEluentDatas;

#pragma pack(pop)

ZRPROTOCOL_API bool OpenZrPipe(int port, int baud, int byteSize, int stopBits, int parity);
/* The spelling is the exported C symbol, so changing it breaks programs that link to it. */
ZRPROTOCOL_API bool IsZrProrocolOpen(int port);
ZRPROTOCOL_API void CloseZrProrocol(int port);

/* On false the record is not written, so its contents only mean something after true. */
ZRPROTOCOL_API bool ReadVersion(int port, tagZrDeviceVersion* data);
ZRPROTOCOL_API bool ReadDetectorConst(int port, double* value);
ZRPROTOCOL_API bool ReadDetectorData(int port, tagZrDetectorDatas* data);
ZRPROTOCOL_API bool ReadTempDatas(int port, tagZrTempDatas* data);
ZRPROTOCOL_API bool ReadTempDatas_VQ5_Valve(int port, tagZrVQ5ValveTempDatas* data);
ZRPROTOCOL_API bool ReadTempDatas_VQ7CPlus(int port, tagZrVQ7CPlusTempDatas* data);
ZRPROTOCOL_API bool ReadSuppDatas(int port, tagZrSuppDatas* data);
ZRPROTOCOL_API bool ReadSuppEluentDatas_VQ5C(int port, tagZrVQ5CSuppEluentDatas* data);

/* Pass the plain value, not register steps: 25.5 here goes out as 2550. */
ZRPROTOCOL_API bool WriteDetectorTemp(int port, double value);
ZRPROTOCOL_API bool WriteColTemo(int port, double value);
ZRPROTOCOL_API bool WriteDetectorConst(int port, double value);
ZRPROTOCOL_API bool WriteDetectorZero(int port);
ZRPROTOCOL_API bool WriteDetectorReset(int port);
ZRPROTOCOL_API bool WritePumpFlow(int port, double value);
ZRPROTOCOL_API bool WritePerPumpFlow_VQ7CPlus(int port, double value);
ZRPROTOCOL_API bool WritePerPumpFlowTime_VQ7CPlus(int port, int value);
ZRPROTOCOL_API bool WriteMultiPositionValve(int port, int value);
ZRPROTOCOL_API bool WriteMultiPositionValveReset(int port);
ZRPROTOCOL_API bool WriteSupp(int port, int value);
ZRPROTOCOL_API bool WriteEluentConcent(int port, double value);
ZRPROTOCOL_API bool WriteTempOpen(int port, bool a, bool b);
ZRPROTOCOL_API bool WritePumpOpen(int port, bool on);
ZRPROTOCOL_API bool WriteValveMode(int port, int value);
ZRPROTOCOL_API bool WriteSuppEluentOpen(int port, bool a, bool b);
ZRPROTOCOL_API bool WritePerPumpOpen_VQ7CPlus(int port, bool on);
ZRPROTOCOL_API bool WritePerPumpMode_VQ7CPlus(int port, int value);

#ifdef __cplusplus
}
#endif

#endif
