#pragma once
// Qt's own dialogs and buttons (the standard buttons of message boxes, the
// file and print dialogs) speak the programs' language.

// Loads Qt's Chinese translations into the application: at once when it
// exists, else as soon as it is made (and again should it be made anew).
// main() calls it first; calling it again adds nothing.
void ZrInstallQtTranslations();
