#pragma once
// One sequence filter (a folder of the instrument tree) of an instrument
// within a project; ParentID 0 sits directly under the instrument.
#include <string>

struct tagInstrumentFilter {
    int ID = 0;
    std::string Name;
    int ParentID = 0;
};
