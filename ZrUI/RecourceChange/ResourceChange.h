#pragma once
// Scoped switch of the resource module: while an object lives, dialog
// titles and strings are looked up in the named library's table.
#include <QString>

#include "ZrUI/RecourceChange/ZrResourceModule.h"

class ResourceChange {
public:
    explicit ResourceChange(QString moduleName);
    ~ResourceChange();
    ResourceChange(const ResourceChange&) = delete;
    ResourceChange& operator=(const ResourceChange&) = delete;

private:
    HINSTANCE m_hPrevious;
};
