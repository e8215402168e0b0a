#pragma once
// Passwords in their stored form: a salted one-way hash made by the C
// library's crypt (yescrypt, "$y$...", or SHA-512, "$6$..."), with a salt
// of its own per value.
#include <string>

class ZrPassword {
public:
    // The stored form of password; false (logged, without the password)
    // when no hash could be made.
    static bool Hash(const std::string& password, std::string& stored);
    // Whether password matches the stored value. A stored value that is no
    // hash (an empty or clear-text pwd written by other tools) matches
    // nothing.
    static bool Verify(const std::string& password, const std::string& stored);
};
