#pragma once
// The archive viewer's import of a sequence archive file: the file chosen
// by the user, checked, loaded by the import program (the path its one
// argument, no shell) and moved into the archive database. A file that
// cannot be loaded leaves the archive as it was. Loading and moving run on
// a worker behind a progress dialog; the windows keep answering.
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

// Runs job on a worker thread behind a modal progress dialog showing
// label, while this (the user-interface) thread goes on handling events;
// returns the job's answer once it has ended. The job must not wait on
// this thread.
bool RunBehindProgress(QWidget* parent, const QString& label, const std::function<bool()>& job);
}  // namespace ZrArchiveImport
