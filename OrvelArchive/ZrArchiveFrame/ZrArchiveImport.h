#pragma once
// The archive viewer's import of a sequence archive file: the file chosen
// by the user, checked, loaded by the import program (the path its one
// argument, no shell) and moved into the archive database. A file that
// cannot be loaded leaves the archive as it was.
#include <QString>
#include <functional>

class QWidget;

namespace ZrArchiveImport {
// Asks for a ".seq" file; empty when cancelled.
using Chooser = std::function<QString(QWidget* parent)>;
// Replaces the file dialog (tests); an empty function puts it back.
void SetChooser(Chooser chooser);

// Chooses a file and imports it; true when a sequence was moved into the
// archive.
bool Run(QWidget* parent);
// Imports path: refused with a message when it is no ".seq" file, does not
// exist or cannot be loaded; true when a sequence was moved into the
// archive (false also when the user keeps an existing copy).
bool ImportFile(const QString& path, QWidget* parent);
}  // namespace ZrArchiveImport
