#pragma once
#include <string>

#include <rapidjson/document.h>

#include "ZrTool/ZrTool/ZrTool.h"

// Typed reads of JSON values with defaults, string values, compact text,
// and JSON files. Stateless; one process-wide instance.
class CDictHelper {
public:
    // ReadJsonFile refuses files whose arrays and objects nest deeper.
    static constexpr int kMaxJsonDepth = 256;

    static CDictHelper* getInstance();
    static void destroyInstance();

    rapidjson::Value GetStringValue(const char* text,
                                    rapidjson::Document::AllocatorType& allocator);
    // The same, made into out.
    void GetStringValue(rapidjson::Value& out, const char* text,
                        rapidjson::Document::AllocatorType& allocator);

    // The member name (a null value when missing), the element index of the
    // array member name, or the element index of an array value (a null
    // value when out of range).
    const rapidjson::Value& getSubDictionary_json(const rapidjson::Value& value, const char* name);
    const rapidjson::Value& getSubDictionary_json(const rapidjson::Value& value, const char* name,
                                                  int index);
    const rapidjson::Value& getSubDictionary_json(const rapidjson::Value& value, int index);

    int getIntValue_json(const rapidjson::Value& value, const char* name, int defaultValue);
    float getFloatValue_json(const rapidjson::Value& value, const char* name, float defaultValue);
    double getDoubleValue_json(const rapidjson::Value& value, const char* name, double defaultValue);
    bool getBooleanValue_json(const rapidjson::Value& value, const char* name, bool defaultValue);
    const char* getStringValue_json(const rapidjson::Value& value, const char* name,
                                    const char* defaultValue);
    int getArrayCount_json(const rapidjson::Value& value, const char* name, int defaultValue);
    int getArrayCount_json(const rapidjson::Value& value, int defaultValue);

    int getIntValueFromArray_json(const rapidjson::Value& value, const char* name, int index,
                                  int defaultValue);
    float getFloatValueFromArray_json(const rapidjson::Value& value, const char* name, int index,
                                      float defaultValue);
    bool getBoolValueFromArray_json(const rapidjson::Value& value, const char* name, int index,
                                    bool defaultValue);
    const char* getStringValueFromArray_json(const rapidjson::Value& value, const char* name,
                                             int index, const char* defaultValue);

    bool checkObjectExist_json(const rapidjson::Value& value);
    bool checkObjectExist_json(const rapidjson::Value& value, const char* name);
    bool checkObjectExist_json(const rapidjson::Value& value, int index);

    GUID getGUIDValue_json(const rapidjson::Value& value, const char* name);

    // True for a missing or null member, otherwise whether it is a string.
    bool IsString(const rapidjson::Value& value, const char* name, const char* unused);

    // Compact JSON text of the value; "" (logged) when it holds a number
    // JSON cannot hold (infinite or not a number).
    std::string FormatJsonValueToString(const rapidjson::Value& value);

    // False (logged) when the file cannot be opened, holds no valid JSON or
    // nests deeper than kMaxJsonDepth.
    bool ReadJsonFile(const char* path, rapidjson::Document& document);
    // Writes the compact text; false (logged) when the file cannot be
    // written or the value has no JSON text, leaving the file as it was.
    bool WriteJsonFile(const char* path, const rapidjson::Value& value);

private:
    CDictHelper() = default;
};

// A JSON document with a file reader.
class ZrJsonFile {
public:
    ZrJsonFile() = default;
    ~ZrJsonFile() = default;
    ZrJsonFile(const ZrJsonFile&) = delete;
    ZrJsonFile& operator=(const ZrJsonFile&) = delete;

    bool ReadFile(std::string path);

    rapidjson::Document m_doc;
};
