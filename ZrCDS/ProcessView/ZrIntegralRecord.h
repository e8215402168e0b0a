#pragma once
// A row of a list of library integration methods: the method's name.
#include "ZrUI/Report/CRecord_WebRecord.h"

class CEditReport;
class IntegralInfo;

class ZrIntegralRecord : public CRecord_WebRecord<IntegralInfo> {
public:
    explicit ZrIntegralRecord(IntegralInfo* method);
    // The one column "积分方法名称", not draggable; the list is read-only.
    static void InitColumns(CEditReport* report);
    // One row per method of the library, in its order.
    static void FillMethods(CEditReport* report);
};
