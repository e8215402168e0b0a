#pragma once
// Writes a settings or data file whole or not at all: the text goes to a
// temporary file beside it, is flushed to the disk and then renamed over
// the old file, so a crash, a full disk or a refused write leaves the old
// file as it was. A link is followed: its target is replaced.
#include <string>
#include <string_view>

// false, with the reason in error (when given) and logged, when the file
// could not be written; the old file is then untouched.
bool ZrWriteFileAtomic(const std::string& path, std::string_view data, std::string* error = nullptr);
