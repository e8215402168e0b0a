#include "ZrUser/DBTool/ZrPassword.h"

#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrUser/DBTool/ZrUserDBTool.h"

#include <crypt.h>

#include <cstring>
#include <memory>

namespace {

const char* const kModule = "ZrUserDBTool";

// Byte-wise comparison whose time does not depend on where texts differ.
bool SameText(const std::string& a, const std::string& b)
{
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// crypt_r of password with setting; "" when the setting is refused.
std::string Crypt(const std::string& password, const char* setting)
{
    auto data = std::make_unique<crypt_data>();
    std::memset(data.get(), 0, sizeof(crypt_data));
    const char* out = crypt_r(password.c_str(), setting, data.get());
    std::string result = (out != nullptr && out[0] != '*') ? out : "";
    std::memset(data.get(), 0, sizeof(crypt_data));
    return result;
}

}  // namespace

bool ZrPassword::Hash(const std::string& password, std::string& stored)
{
    if (password.size() >= CRYPT_MAX_PASSPHRASE_SIZE || password.find('\0') != std::string::npos) {
        ZRLOG(ZrUserDBTool, kModule, WARNING) << "password refused: too long or holds a zero byte";
        return false;
    }
    for (const char* prefix : {"$y$", "$6$"}) {
        char setting[CRYPT_GENSALT_OUTPUT_SIZE];
        // A null random-bytes argument makes the library use the system's
        // random source.
        if (crypt_gensalt_rn(prefix, 0, nullptr, 0, setting, sizeof setting) == nullptr)
            continue;
        std::string hash = Crypt(password, setting);
        if (!hash.empty()) {
            stored = hash;
            return true;
        }
    }
    ZRLOG(ZrUserDBTool, kModule, ERROR) << "no password hash could be made";
    return false;
}

bool ZrPassword::Verify(const std::string& password, const std::string& stored)
{
    // "$<method>$...": a hash; one the library cannot read matches nothing.
    if (stored.size() <= 3 || stored[0] != '$' || stored.find('$', 1) == std::string::npos ||
        stored.find('$', 1) > 8)
        return false;
    std::string hash = Crypt(password, stored.c_str());
    return !hash.empty() && SameText(hash, stored);
}
