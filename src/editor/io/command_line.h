// The headless command line of the executable, for scripts and batch work:
//   vellumine convert IN OUT [--scale S] [--quality Q]
//   vellumine info IN
//   vellumine run IN --do "COMMAND name=value ..." [--do ...] -o OUT
//   vellumine commands
//   vellumine --help
// Files open as the editor opens them and are written through the same
// export and project code as the window's, so the bytes are the same.
#pragma once

#include <QString>
#include <QStringList>

namespace vl {

// True when `verb` (argv[1]) is one of the command line's verbs.
bool isCommandLineVerb(const QString& verb);

struct CommandLineResult {
    int status = 0; // 0 success, 1 a file or command failed, 2 bad usage
    QString out;    // standard output
    QString err;    // standard error: one line saying what went wrong
};

// Runs the verb in `args` (without the program name). Needs a
// QGuiApplication; shows no window.
CommandLineResult runCommandLine(const QStringList& args);

} // namespace vl
