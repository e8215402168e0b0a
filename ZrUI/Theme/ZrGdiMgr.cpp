#include "ZrUI/Theme/ZrGdiMgr.h"

ZrGdiMgr::ZrGdiMgr()
    : m_white(QColor(255, 255, 255)), m_red(QColor(237, 28, 36)), m_green(QColor(181, 230, 29)),
      m_yellow(QColor(255, 201, 14)), m_grey(QColor(195, 195, 195))
{
}

ZrGdiMgr& ZrGdiMgr::GetInstance()
{
    static ZrGdiMgr instance;   // made once, also under concurrent first calls
    return instance;
}
