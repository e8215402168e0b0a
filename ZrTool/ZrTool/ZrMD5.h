#pragma once
// MD5 digest (RFC 1321), fed in pieces.
#include <cstddef>
#include <cstdint>
#include <string>

class ZrMD5 {
public:
    ZrMD5();
    void Update(const void* data, std::size_t size);
    // Ends the digest and returns it as 32 lower-case hexadecimal digits.
    std::string HexDigest();

private:
    void Block(const std::uint8_t* block);

    std::uint32_t m_state[4];
    std::uint64_t m_bytes = 0;
    std::uint8_t m_buffer[64];
    std::size_t m_used = 0;
};
