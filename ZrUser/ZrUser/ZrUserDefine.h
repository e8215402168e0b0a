#pragma once
// Modules, roles and right bits of the access control, with their name
// tables, and the message that announces a new audit-trail entry.
#include "ZrTool/platform/ZrWinTypes.h"

// The business areas rights and operation records are keyed by.
using ZrModuleType = int;
enum : int {
    MODULE_NULL = 0,
    MODULE_INSTRUMENT = 1,
    MODULE_DEVICE = 2,
    MODULE_SUBDEVICE = 3,
    MODULE_METHOD = 4,
    MODULE_PROJECT = 5,
    MODULE_SEQ = 6,
    MODULE_TASK = 7,
    MODULE_ACQUIRE = 8,
    MODULE_CHROM = 9,
    MODULE_CALIBRATE = 10,
    MODULE_CALCULATE = 11,
    MODULE_PRINT_TEMPLATE = 12,
    MODULE_PRINT = 13,
    MODULE_USER = 14,
    MODULE_COUNT = 15
};

using ZrUserRoleType = int;
enum : int {
    ROLE_NULL = 0,
    ROLE_ADMIN = 1,
    ROLE_QC = 2,
    ROLE_OPERATOR = 3,
    ROLE_QA = 4,
    ROLE_VISITOR = 5,
    ROLE_USER1 = 6,
    ROLE_USER2 = 7,
    ROLE_COUNT = 8
};

// One right is one bit; a role's rights on a module are a 16-bit mask.
using ZrRoleRightType = int;
enum : int {
    RIGHT_ADD = 1,
    RIGHT_DELETE = 2,
    RIGHT_MODIFY = 4,
    RIGHT_VIEW = 8,
    RIGHT_EXECUTE = 16,
    RIGHT_VIEW_EXECUTE = 24,
    RIGHT_ALL = 31
};

// Role names, indexed by ZrUserRoleType.
inline constexpr const char* ZrRoleNameTable[ROLE_COUNT] = {
    "NULL", "系统管理员", "QC", "操作员", "实验室QA", "访客", "自定义角色A", "自定义角色B"};

// Module names of the role editor, indexed by ZrModuleType.
inline constexpr const char* ZrModuleNameTable[MODULE_COUNT] = {
    "NULL",     "仪器配置", "设备",     "子设备",   "色谱方法", "项目管理", "进样序列", "序列任务",
    "采集",     "谱图处理", "校准方法", "定量计算", "打印模板", "打印",     "用户管理"};

// Posted to the audit-trail view for each new entry: wParam the
// ZrAuditTrail* (owned by ZrAuditTrailMgr), lParam 0.
#ifndef WM_AUDIT_TRAIL_ADD
#define WM_AUDIT_TRAIL_ADD 8435
#endif
