#include "ZrTool/ZrTool/ZrLockBase.h"
