/*
 * Turns values into SQL text and puts them into a statement. Numbers become digits as soon as a
 * parameter is built, while texts and blobs stay raw until ZrDBBindParams, because escaping them
 * needs the connection. That function goes through the statement once, copies literals, quoted
 * names and comments unchanged, and has AppendValue write a value for each remaining '?'. When it
 * returns false, out may hold part of a statement and must not be sent.
 */
#include "ZrDBTool/db/ZrDBParam.h"

#include <mysql.h>

#include <charconv>
#include <cmath>
#include <utility>

ZrDBParam::ZrDBParam(double v) : m_kind(KIND_DOUBLE)
{
    if (!std::isfinite(v)) {
        m_valid = false;
        return;
    }
    // Never the process locale: a decimal comma would change the statement.
    char buf[32];
    // 17 significant digits bring back the same double: 0.1 is written as 0.10000000000000001. The
    // longest form, such as -1.7976931348623157e+308, takes 24 characters, so buf is large enough.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 17);
    m_text.assign(buf, r.ptr);
}

ZrDBParam::ZrDBParam(const char* v)
{
    if (v) {
        m_kind = KIND_TEXT;
        m_text = v;
    }
}

ZrDBParam ZrDBParam::Blob(const void* data, std::size_t size)
{
    if (!data || !size)
        return BlobView(nullptr, 0);
    return Blob(std::string(static_cast<const char*>(data), size));
}

ZrDBParam ZrDBParam::Blob(std::string&& bytes)
{
    ZrDBParam p;
    p.m_kind = KIND_BLOB;
    // Copies of the parameter share this string, so m_data stays valid in each of them, even after
    // the first one is gone.
    p.m_owned = std::make_shared<const std::string>(std::move(bytes));
    p.m_data = p.m_owned->data();
    p.m_size = p.m_owned->size();
    return p;
}

ZrDBParam ZrDBParam::BlobView(const void* data, std::size_t size)
{
    ZrDBParam p;
    p.m_kind = KIND_BLOB;
    if (data && size) {
        p.m_data = static_cast<const char*>(data);
        p.m_size = size;
    }
    return p;
}

namespace {

void AppendValue(const ZrDBParam& p, MYSQL& mysql, std::string& out)
{
    switch (p.GetKind()) {
    case ZrDBParam::KIND_NULL:
        out += "NULL";
        return;
    case ZrDBParam::KIND_INT:
    case ZrDBParam::KIND_DOUBLE:
        out += p.GetText();
        return;
    case ZrDBParam::KIND_TEXT:
    case ZrDBParam::KIND_BLOB:
        break;
    }
    const std::string_view v = p.GetText();
    size_t start = out.size();
    // Escaping can at most double the bytes; the 3 are for two quotes and the zero byte the
    // library writes. For it's, 11 bytes are added, 5 are written as it\'s, and the last resize
    // keeps 7 with the quotes.
    out.resize(start + 2 * v.size() + 3);
    char* dst = &out[start];
    *dst++ = '\'';
    unsigned long n = mysql_real_escape_string(&mysql, dst, v.data(), v.size());
    // The closing quote replaces the library's zero byte.
    dst[n] = '\'';
    out.resize(start + 1 + n + 1);
}

} // namespace

bool ZrDBBindParams(const std::string& sql, const ZrDBParams& params, MYSQL& mysql,
                    std::string& out, std::string& error)
{
    out.clear();
    size_t reserve = sql.size();
    for (const auto& p : params)
        reserve += 2 * p.GetText().size() + 4;
    out.reserve(reserve);

    size_t next = 0;
    const size_t n = sql.size();
    for (size_t i = 0; i < n; ++i) {
        char c = sql[i];
        if (c == '\'' || c == '"' || c == '`') {
            // Quoted literal or name: copied as it is, up to its closing quote.
            size_t j = i + 1;
            // A backslash hides the next character, except in backtick names, where it is an
            // ordinary one. In 'it''s ?' the doubled quote does not end the literal, so the '?'
            // stays text.
            while (j < n) {
                if (sql[j] == '\\' && c != '`' && j + 1 < n) {
                    j += 2;
                    continue;
                }
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) { // doubled quote
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            size_t end = j < n ? j + 1 : n;
            out.append(sql, i, end - i);
            // The loop's own ++i then moves to the first character after the copied part.
            i = end - 1;
            continue;
        }
        // Two dashes need a space or tab after them to start a comment; in 5--? they are two minus
        // signs and the '?' takes a value.
        if (c == '#' || (c == '-' && i + 2 < n && sql[i + 1] == '-' &&
                         (sql[i + 2] == ' ' || sql[i + 2] == '\t'))) {
            size_t j = sql.find('\n', i);
            size_t end = j == std::string::npos ? n : j;
            out.append(sql, i, end - i);
            i = end - 1;
            continue;
        }
        if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            size_t j = sql.find("*/", i + 2);
            size_t end = j == std::string::npos ? n : j + 2;
            out.append(sql, i, end - i);
            i = end - 1;
            continue;
        }
        if (c != '?') {
            out += c;
            continue;
        }
        if (next >= params.size()) {
            error = "the statement has more '?' than the " + std::to_string(params.size()) +
                    " values given";
            return false;
        }
        const ZrDBParam& p = params[next];
        if (!p.IsValid()) {
            error = "value " + std::to_string(next + 1) + " is not a finite number";
            return false;
        }
        AppendValue(p, mysql, out);
        ++next;
    }
    // Running out of values was caught in the loop, so a difference here means that values are
    // left over.
    if (next != params.size()) {
        error = "the statement has " + std::to_string(next) + " '?' for " +
                std::to_string(params.size()) + " values";
        return false;
    }
    return true;
}
