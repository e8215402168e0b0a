#pragma once
#include <string>

// One named, typed value of a CKeyNode list.
class CValue {
public:
    enum Type : unsigned char {
        Type_None = 0,
        Type_Int = 1,
        Type_Double = 2,
        Type_String = 3,
    };

    CValue();
    CValue(const CValue& other);
    CValue& operator=(const CValue& other);
    ~CValue();

    // Frees a text value and makes the value untyped.
    void DeleteValue();

    void SetName(std::string name) { m_name = std::move(name); }
    std::string GetName() const { return m_name; }
    Type GetType() const { return m_type; }
    CValue* GetNext() const { return m_next; }
    CValue* GetPrev() const { return m_prev; }

    // Replace the value and its type.
    void SetInt(int value);
    void SetDouble(double value);
    void SetString(const std::string& value);

    // The value as stored; meaningful for the matching type only.
    int GetInt() const { return m_type == Type_Int ? m_value.i : 0; }
    double GetDouble() const { return m_type == Type_Double ? m_value.d : 0.0; }
    // The text of a text value; empty for a missing text or another type.
    std::string GetString() const;

    // "%d" for an int, "%.6lf" for a double, the text itself for a text.
    std::string GetValueStr() const;

    // Same name, type and value; two untyped values are never equal.
    bool operator==(const CValue& other) const;

private:
    friend class CKeyNode;

    Type m_type;
    std::string m_name;
    union {
        int i;
        double d;
        char* s;
    } m_value;
    CValue* m_prev;
    CValue* m_next;
};

// An ordered list of named values, looked up by exact name. The node owns
// its values.
class CKeyNode {
public:
    CKeyNode() = default;
    ~CKeyNode();
    CKeyNode(const CKeyNode&) = delete;
    CKeyNode& operator=(const CKeyNode&) = delete;

    CValue* GetFirst() const { return m_first; }
    CValue* GetLast() const { return m_last; }

    // The first value of that name, or null.
    CValue* FindValue(std::string name) const;

    // Takes the value and appends it; with check set, a value of the same
    // name already there refuses it (null, not taken).
    CValue* AddValue(CValue* value, bool check);

    // Adds a new value; an existing one of the same name is overwritten when
    // check is cleared and the types match, otherwise the call gives null.
    CValue* AddValue(std::string name, int value, bool check);
    CValue* AddValue(std::string name, unsigned int value, bool check);
    CValue* AddValue(std::string name, unsigned long value, bool check);
    CValue* AddValue(std::string name, char value, bool check);
    CValue* AddValue(std::string name, bool value, bool check);
    CValue* AddValue(std::string name, double value, bool check);
    CValue* AddValue(std::string name, std::string value, bool check);
    // A text literal is a text (not the bool its pointer would convert to).
    CValue* AddValue(std::string name, const char* value, bool check)
    {
        return AddValue(std::move(name), std::string(value ? value : ""), check);
    }

    // Replace an existing value of the matching type.
    bool SetValue(std::string name, const std::string& value);
    bool SetValue(std::string name, const double& value);
    bool SetValue(std::string name, const unsigned long& value);

    // Read a value of the matching type; out is left alone otherwise.
    bool GetValue(std::string name, std::string& out) const;
    bool GetValue(std::string name, int& out) const;
    bool GetValue(std::string name, unsigned long& out) const;
    bool GetValue(std::string name, double& out) const;
    bool GetValue(std::string name, float& out) const;

private:
    CValue* AddInt(const std::string& name, int value, bool check);
    CValue* Append(CValue* value);

    CValue* m_first = nullptr;
    CValue* m_last = nullptr;
};
