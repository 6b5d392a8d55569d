// The one way core code reaches the user and the machine: the shell implements
// Platform with real dialogs, tests with a recording fake.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace vl {

struct ChosenFile {
    QString name;      // base name, as the user's system reports it
    QString mediaType; // e.g. "image/png"; empty when unknown
    QByteArray bytes;
};

enum class OpenResult { Opened, Refused, Failed };

class Platform {
public:
    virtual ~Platform() = default;

    // Shows one short message, replacing the previous one.
    virtual void toast(const QString& message) = 0;

    // Modal text prompt; nothing when the user cancels.
    virtual std::optional<QString> prompt(const QString& message, const QString& defaultValue) = 0;

    // Modal yes/no question.
    virtual bool confirm(const QString& message) = 0;

    // Hands encoded bytes to the user's file system. Only the base name of
    // `suggestedName` is used. Returns false when nothing was written
    // (cancelled or failed; a failure is reported to the user by the shell).
    virtual bool saveBytes(const QByteArray& bytes, const QString& suggestedName, const QString& mediaType) = 0;

    // Asks for files. `filters` are media types ("image/*", "image/png") or
    // extensions (".psd"). Empty when the user cancels.
    virtual std::vector<ChosenFile> chooseFiles(const QStringList& filters, bool multiple) = 0;

    // Opens an external address (web page, mail, telephone) with the system's
    // handler. Addresses outside the accepted pattern are refused.
    virtual OpenResult openAddress(const QString& address) = 0;
};

// The addresses `openAddress` accepts: "^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+".
bool isOpenableAddress(const QString& address);

// Reduces a suggested file name to its base name, never a path; empty or
// unusable names become "untitled".
QString safeBaseName(const QString& suggestedName);

// Extension filters for a chooser's type list ("image/*" -> "*.png *.jpg ...").
QStringList nameFiltersFor(const QStringList& filters);

// Media type from a file name's extension; empty when unknown.
QString mediaTypeForName(const QString& fileName);

} // namespace vl
