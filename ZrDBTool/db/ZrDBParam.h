#pragma once
// Bound parameters of a statement. A statement text holds one '?' for each
// value (a '?' inside a quoted literal, a quoted name or a comment is text);
// every value is put in by the client library's escaping on the connection
// that runs the statement, never pasted:
//
//   pool.Do("insert into tb_user(Name, Pwd) values(?, ?)", {name, hash});
//   pool.Query("select * from tb_user where Name = ? and ID > ?", {name, 3}, rows);
//   pool.Do("update tb_chrom set Data = ? where Guid = ?",
//           {ZrDBParam::Blob(points.data(), points.size() * sizeof(double)), guid});
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct st_mysql;

class ZrDBParam {
public:
    enum Kind { KIND_NULL, KIND_INT, KIND_DOUBLE, KIND_TEXT, KIND_BLOB };

    ZrDBParam() = default;                  // SQL NULL
    ZrDBParam(std::nullptr_t) {}            // SQL NULL
    ZrDBParam(bool v) : m_kind(KIND_INT), m_text(v ? "1" : "0") {}
    ZrDBParam(int v) : m_kind(KIND_INT), m_text(std::to_string(v)) {}
    ZrDBParam(long v) : m_kind(KIND_INT), m_text(std::to_string(v)) {}
    ZrDBParam(long long v) : m_kind(KIND_INT), m_text(std::to_string(v)) {}
    ZrDBParam(unsigned v) : m_kind(KIND_INT), m_text(std::to_string(v)) {}
    ZrDBParam(unsigned long v) : m_kind(KIND_INT), m_text(std::to_string(v)) {}
    ZrDBParam(unsigned long long v) : m_kind(KIND_INT), m_text(std::to_string(v)) {}
    ZrDBParam(double v);                    // exact (17 digits); NaN and infinities are refused
    ZrDBParam(const char* v);               // text; a null pointer is SQL NULL
    ZrDBParam(const std::string& v) : m_kind(KIND_TEXT), m_text(v) {}
    ZrDBParam(std::string&& v) : m_kind(KIND_TEXT), m_text(std::move(v)) {}

    // Raw bytes, stored byte for byte (BLOB columns), copied once; copies
    // of the parameter share them.
    static ZrDBParam Blob(const void* data, std::size_t size);
    // The same, taking the bytes over without a copy.
    static ZrDBParam Blob(std::string&& bytes);
    // The caller's bytes, never copied: they must stay as they are until
    // the statement has run.
    static ZrDBParam BlobView(const void* data, std::size_t size);

    Kind GetKind() const { return m_kind; }
    // The value as text (digits of a number, the bytes of a text or blob);
    // valid while the parameter (and a viewed blob's bytes) lives.
    std::string_view GetText() const
    {
        return m_kind == KIND_BLOB ? std::string_view(m_data, m_size) : std::string_view(m_text);
    }
    // False for a double that is NaN or infinite.
    bool IsValid() const { return m_valid; }

private:
    Kind m_kind = KIND_NULL;
    std::string m_text;                          // a number's digits, a text
    std::shared_ptr<const std::string> m_owned;  // an owned blob's bytes
    const char* m_data = "";                     // a blob's bytes
    std::size_t m_size = 0;
    bool m_valid = true;
};

using ZrDBParams = std::vector<ZrDBParam>;

// Puts the parameters into the statement text, each escaped on the given
// connection (its character set decides the escaping). False, with the
// reason in error, when the number of '?' and of values differ or a value
// is refused; the values never appear in error.
bool ZrDBBindParams(const std::string& sql, const ZrDBParams& params, st_mysql& mysql,
                    std::string& out, std::string& error);
