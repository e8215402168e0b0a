#include "ZrPipe/CPipe.h"
