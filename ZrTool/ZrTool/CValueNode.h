#pragma once
#include <string>
#include <vector>

#include "ZrTool/ZrTool/ZrValueSmart.h"

// One data stream a chromatogram collects, with its values.
class CValueNode {
public:
    CValueNode() = default;
    CValueNode(const CValueNode&) = default;
    CValueNode& operator=(const CValueNode&) = default;
    ~CValueNode() = default;

    // Same kind, name, text and value type (guid, number and values aside).
    bool IsEqualType(CValueNode* other) const
    {
        return other && kind == other->kind && name == other->name
            && text == other->text && valueType == other->valueType;
    }

    int kind = 0;
    std::string name;
    std::string text;
    std::string guid;
    int valueType = 0;
    int number = 0;
    std::vector<ZrValueSmart> values;
};
