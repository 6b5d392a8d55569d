// The command line's verbs; see command_line.h.
#include "editor/io/command_line.h"

#include "editor/core/command_registry.h"
#include "editor/core/editor_state.h"
#include "editor/core/platform.h"
#include "editor/io/project_file.h"
#include "editor/io/psd_import.h"
#include "editor/io/raster_export.h"
#include "editor/io/raster_import.h"
#include "editor/io/tiff_svg_files.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace vl {

namespace {

// Printed whole on stdout for the help verbs; with no arguments it is trimmed and returned on the
// error line with status 2 instead.
const char kUsage[] =
    "usage: vellumine [VERB ARGS]\n"
    "  (no verb)                      start the editor\n"
    "  convert IN OUT [--scale S] [--quality Q]\n"
    "                                 open IN (an image or a .vlp project) and write OUT,\n"
    "                                 by its extension: .png .jpg .jpeg .webp .tif .tiff .svg .psd or .vlp\n"
    "  info IN                        print the document and its layers as JSON\n"
    "  run IN --do \"COMMAND name=value ...\" [--do ...] -o OUT\n"
    "                                 run registered commands on IN, then write OUT\n"
    "  commands                       list the registered commands and their parameters\n"
    "  --help                         this text\n";

// The user as a batch run has one: messages are kept for the error line,
// the one file to write is OUT, nothing is asked.
class BatchPlatform : public Platform {
public:
    // An empty out path, as info passes, makes every saveBytes call refuse, so that verb can never
    // write a file.
    explicit BatchPlatform(QString outPath) : m_outPath(std::move(outPath)) {}

    // Every toast is kept in order; lastToast uses the newest one as the error line when an open
    // or write fails without a better message.
    QStringList toasts;
    // Set from QSaveFile's error string when opening, writing or committing OUT fails; writeOutput
    // reports it ahead of any toast.
    QString writeError;
    // Becomes true after the first successful save and then blocks any later save, so a run writes
    // OUT at most once; writeOutput needs it true to report success.
    bool wrote = false;

    void toast(const QString& message) override { toasts << message; }
    // Any question is answered as cancelled and any confirmation as no, so nothing waits for
    // input.
    std::optional<QString> prompt(const QString&, const QString&) override { return std::nullopt; }
    bool confirm(const QString&) override { return false; }
    // The suggested name and media type are ignored: the bytes always go to the path given at
    // construction.
    bool saveBytes(const QByteArray& bytes, const QString&, const QString&) override
    {
        if (m_outPath.isEmpty() || wrote)
            return false;
        // QSaveFile replaces the target only on commit, so a failed write leaves any existing OUT
        // as it was.
        QSaveFile file(m_outPath);
        // A short write counts as a failure just like a failed open or commit.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
            writeError = file.errorString();
            return false;
        }
        wrote = true;
        return true;
    }
    // No files are chosen and no address is opened in a batch run.
    std::vector<ChosenFile> chooseFiles(const QStringList&, bool) override { return {}; }
    OpenResult openAddress(const QString&) override { return OpenResult::Refused; }

private:
    QString m_outPath;
};

// Adds the newline the error stream expects; out stays empty.
CommandLineResult failure(int status, const QString& message)
{
    CommandLineResult r;
    r.status = status;
    r.err = message + u'\n';
    return r;
}

QString lastToast(const BatchPlatform& platform, const QString& fallback)
{
    return platform.toasts.isEmpty() ? fallback : platform.toasts.last();
}

// Opens IN into `state`: a project by its extension, else an image.
std::optional<QString> openInput(EditorState& state, BatchPlatform& platform, const QString& path)
{
    // The file is opened first, so a missing or unreadable IN is reported with the system's reason
    // before its type is looked at.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
    const QString name = QFileInfo(path).fileName();
    const QString suffix = QFileInfo(path).suffix().toLower();
    // A .json file is read as a project too, in one readAll.
    if (suffix == QLatin1String("vlp") || suffix == QLatin1String("json")) {
        if (!openProjectRecord(state, file.readAll()))
            return QStringLiteral("cannot open %1: not a readable project").arg(path);
        return std::nullopt;
    }
    // The decoder reads a mapped image straight from the page cache; the
    // mapping lives as long as `file`, and the decoded picture owns its pixels.
    QByteArray bytes;
    // An empty file is never mapped; it, and any file whose mapping fails, is read with readAll
    // instead.
    if (uchar* mapped = file.size() > 0 ? file.map(0, file.size()) : nullptr)
        bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), qsizetype(file.size()));
    else
        bytes = file.readAll();
    ChosenFile chosen{name, mediaTypeForName(name), bytes};
    if (chosen.mediaType.isEmpty())
        chosen.mediaType = QStringLiteral("image/*");
    // An SVG goes to its own opener and every other file to the image opener; on failure their
    // last toast becomes the error.
    const bool opened = suffix == QLatin1String("svg") ? openSvgDocument(state, chosen) : openImageFile(state, chosen);
    if (!opened)
        return lastToast(platform, QStringLiteral("cannot open %1").arg(path));
    return std::nullopt;
}

// Used only by the png, jpg and webp exports; the other output types ignore both values.
struct OutputOptions {
    double scale = 1;
    int quality = 92;
};

// Writes the open document to `path` by its extension, as the export
// dialog or Save Project writes it.
std::optional<QString> writeOutput(EditorState& state, BatchPlatform& platform, const QString& path,
                                   const OutputOptions& options)
{
    // The suffix is lower-cased, so OUT.PNG and out.png write the same format.
    const QString suffix = QFileInfo(path).suffix().toLower();
    bool ok = false;
    if (suffix == QLatin1String("vlp")) {
        ok = saveProject(state);
    } else if (suffix == QLatin1String("tif") || suffix == QLatin1String("tiff")) {
        ok = exportAsTiff(state);
    } else if (suffix == QLatin1String("svg")) {
        ok = exportAsSvg(state);
    } else if (suffix == QLatin1String("psd")) {
        ok = exportAsPSD(state);
    } else {
        ExportSettings settings;
        // An unknown suffix returns before any export runs, so nothing is written.
        if (suffix == QLatin1String("png"))
            settings.format = ExportFormat::Png;
        else if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
            settings.format = ExportFormat::Jpg;
        else if (suffix == QLatin1String("webp"))
            settings.format = ExportFormat::Webp;
        else
            return QStringLiteral("cannot write %1: unknown output type \".%2\" (png, jpg, webp, tif, tiff, svg, psd or vlp)").arg(path, suffix);
        settings.scale = options.scale;
        settings.quality = options.quality;
        ok = doExport(state, settings);
    }
    // Success needs both a true result and a real write through saveBytes; an export that reports
    // true without saving is still a failure.
    if (ok && platform.wrote)
        return std::nullopt;
    // Error order: the file system's reason first, then the last toast, then a plain "cannot
    // write".
    if (!platform.writeError.isEmpty())
        return QStringLiteral("cannot write %1: %2").arg(path, platform.writeError);
    return lastToast(platform, QStringLiteral("cannot write %1").arg(path));
}

// Reads --scale and --quality from `args` (from index `from`).
std::optional<QString> readOutputOptions(const QStringList& args, int from, OutputOptions& options)
{
    // Options come in flag and value pairs, so a trailing flag fails with "needs a value" even
    // when the flag itself is unknown.
    for (int i = from; i < args.size(); ++i) {
        const QString& a = args[i];
        if (i + 1 >= args.size())
            return QStringLiteral("%1 needs a value").arg(a);
        bool ok = false;
        if (a == QLatin1String("--scale")) {
            options.scale = args[++i].toDouble(&ok);
            // The negated range test also rejects NaN, because every comparison with NaN is false.
            if (!ok || !(options.scale >= 0.05 && options.scale <= 8))
                return QStringLiteral("--scale takes a number from 0.05 to 8");
        } else if (a == QLatin1String("--quality")) {
            options.quality = args[++i].toInt(&ok);
            if (!ok || options.quality < 1 || options.quality > 100)
                return QStringLiteral("--quality takes a whole number from 1 to 100");
        } else {
            return QStringLiteral("unknown option %1").arg(a);
        }
    }
    return std::nullopt;
}

// args holds the verb, IN, OUT, then options from index 3. The options are checked before IN is
// read, so a usage error (status 2) costs no file access.
CommandLineResult convert(const QStringList& args)
{
    if (args.size() < 3)
        return failure(2, QStringLiteral("usage: vellumine convert IN OUT [--scale S] [--quality Q]"));
    OutputOptions options;
    if (const auto bad = readOutputOptions(args, 3, options))
        return failure(2, *bad);
    EditorState state;
    // state.platform points at this local, which lives exactly as long as state.
    BatchPlatform platform(args[2]);
    state.platform = &platform;
    if (const auto error = openInput(state, platform, args[1]))
        return failure(1, *error);
    if (const auto error = writeOutput(state, platform, args[2], options))
        return failure(1, *error);
    return {};
}

CommandLineResult info(const QStringList& args)
{
    if (args.size() != 2)
        return failure(2, QStringLiteral("usage: vellumine info IN"));
    EditorState state;
    // No out path: info prints JSON and never writes a file.
    BatchPlatform platform({});
    state.platform = &platform;
    if (const auto error = openInput(state, platform, args[1]))
        return failure(1, *error);
    QJsonArray layers;
    // The first matching flag names the kind, in this order; a group that also has text data
    // reports "group".
    for (const Layer& l : state.layers) {
        const QString kind = l.isGroup ? QStringLiteral("group")
            : l.isAdjustment          ? QStringLiteral("adjustment")
            : l.textData              ? QStringLiteral("text")
            : l.isSmartObject         ? QStringLiteral("smart-object")
                                      : QStringLiteral("raster");
        layers.append(QJsonObject{
            {QStringLiteral("name"), l.name},
            {QStringLiteral("kind"), kind},
            {QStringLiteral("width"), l.width()},
            {QStringLiteral("height"), l.height()},
            {QStringLiteral("x"), l.x},
            {QStringLiteral("y"), l.y},
            {QStringLiteral("opacity"), l.opacity},
            {QStringLiteral("blendMode"), l.blendMode},
            {QStringLiteral("visible"), l.visible},
            {QStringLiteral("hasMask"), l.mask.has_value()},
        });
    }
    const QJsonObject doc{{QStringLiteral("width"), state.docW},
                          {QStringLiteral("height"), state.docH},
                          {QStringLiteral("layers"), layers}};
    CommandLineResult r;
    // Only out is set, so status stays 0.
    r.out = QString::fromUtf8(QJsonDocument(doc).toJson(QJsonDocument::Indented));
    return r;
}

// "COMMAND name=value name2="two words"": the id and the assignments.
// Double quotes group a value with blanks.
QStringList splitCommand(const QString& text)
{
    // Example: blur radius=3 label="two words" yields blur, radius=3 and label=two words. The
    // quotes are dropped and an unclosed quote runs to the end of the text.
    QStringList parts;
    QString current;
    bool quoted = false, any = false;
    for (const QChar c : text) {
        if (c == u'"') {
            quoted = !quoted;
            any = true;
        } else if (c.isSpace() && !quoted) {
            // `any` lets a bare "" produce an empty part, while runs of blanks produce none.
            if (any || !current.isEmpty())
                parts << current;
            current.clear();
            any = false;
        } else {
            current += c;
        }
    }
    if (any || !current.isEmpty())
        parts << current;
    return parts;
}

CommandLineResult runVerb(const QStringList& args)
{
    if (args.size() < 2)
        return failure(2, QStringLiteral("usage: vellumine run IN --do \"COMMAND name=value ...\" [--do ...] -o OUT"));
    QStringList steps;
    QString outPath;
    OutputOptions options;
    // Arguments after IN are read in pairs: --do steps keep their order, a later -o replaces an
    // earlier one, and any other pair goes to readOutputOptions before its value is skipped.
    for (int i = 2; i < args.size(); ++i) {
        const QString& a = args[i];
        if (i + 1 >= args.size())
            return failure(2, QStringLiteral("%1 needs a value").arg(a));
        if (a == QLatin1String("--do"))
            steps << args[++i];
        else if (a == QLatin1String("-o"))
            outPath = args[++i];
        else if (const auto bad = readOutputOptions(QStringList{a, args[i + 1]}, 0, options))
            return failure(2, *bad);
        else
            ++i;
    }
    if (outPath.isEmpty())
        return failure(2, QStringLiteral("run needs -o OUT"));

    // Every step is checked before the file is opened: a typo costs nothing.
    const CommandRegistry& registry = CommandRegistry::instance();
    // Points into the registry's command, next to its parsed arguments.
    struct Step {
        const Command* command;
        CommandArgs args;
    };
    std::vector<Step> plan;
    for (const QString& text : steps) {
        QStringList parts = splitCommand(text);
        if (parts.isEmpty())
            return failure(2, QStringLiteral("an empty --do"));
        // takeFirst removes the id and leaves only the assignments, which is why the error message
        // below splits the text again to name the command.
        const Command* c = registry.find(parts.takeFirst());
        // A command without a run handler is reported as unknown, matching the commands listing,
        // which hides it.
        if (!c || !c->run)
            return failure(2, QStringLiteral("unknown command \"%1\" (see vellumine commands)").arg(splitCommand(text).first()));
        if (!c->headless)
            return failure(2, QStringLiteral("%1 needs the editor's window").arg(c->id));
        QString error;
        const std::optional<CommandArgs> parsed = CommandRegistry::parseArgs(*c, parts, &error);
        if (!parsed)
            return failure(2, error);
        plan.push_back({c, *parsed});
    }

    EditorState state;
    BatchPlatform platform(outPath);
    state.platform = &platform;
    if (const auto error = openInput(state, platform, args[1]))
        return failure(1, *error);
    // Steps run in --do order on the same state; the first failure stops the run with status 1 and
    // nothing is written.
    for (const Step& step : plan) {
        QString error;
        if (!registry.run(state, step.command->id, step.args, &error))
            return failure(1, error);
    }
    if (const auto error = writeOutput(state, platform, outPath, options))
        return failure(1, *error);
    return {};
}

// Example: an Int parameter radius with range 1 to 50 and default 3 gives "radius=<int 1..50>
// (default 3)"; a Choice shows its choices joined by "|".
QString paramText(const CommandParam& p)
{
    QString type;
    switch (p.type) {
    case CommandParam::Type::Int: type = QStringLiteral("int %1..%2").arg(p.min).arg(p.max); break;
    case CommandParam::Type::Real: type = QStringLiteral("number %1..%2").arg(p.min).arg(p.max); break;
    case CommandParam::Type::Text: type = QStringLiteral("text"); break;
    case CommandParam::Type::Choice: type = p.choices.join(u'|'); break;
    }
    QString text = p.name + u'=' + u'<' + type + u'>';
    // An empty default is shown as "" so it stays visible.
    if (p.defaultValue.isValid())
        text += QStringLiteral(" (default %1)").arg(p.defaultValue.toString().isEmpty() ? QStringLiteral("\"\"")
                                                                                       : p.defaultValue.toString());
    return text;
}

CommandLineResult listCommands()
{
    CommandLineResult r;
    for (const Command& c : CommandRegistry::instance().commands()) {
        // Skips commands without a run handler, as runVerb refuses them.
        if (!c.run)
            continue;
        QString line = c.id;
        // The id is padded to 22 columns; a longer id is not cut but pushes the label right.
        line = line.leftJustified(22) + u' ' + c.label;
        if (!c.headless)
            line += QStringLiteral("  [window only]");
        r.out += line + u'\n';
        for (const CommandParam& p : c.params)
            r.out += QStringLiteral("    ") + paramText(p) + u'\n';
    }
    return r;
}

} // namespace

// Lists the same verbs runCommandLine dispatches, so a caller can route argv[1] here before
// starting the window.
bool isCommandLineVerb(const QString& verb)
{
    static const QStringList verbs{QStringLiteral("convert"), QStringLiteral("info"), QStringLiteral("run"),
                                   QStringLiteral("commands"), QStringLiteral("--help"), QStringLiteral("-h"),
                                   QStringLiteral("help")};
    return verbs.contains(verb);
}

CommandLineResult runCommandLine(const QStringList& args)
{
    // No arguments at all is a usage error: the usage text goes to the error stream with status 2.
    if (args.isEmpty())
        return failure(2, QString::fromLatin1(kUsage).trimmed());
    const QString verb = args.first();
    if (verb == QLatin1String("convert"))
        return convert(args);
    if (verb == QLatin1String("info"))
        return info(args);
    if (verb == QLatin1String("run"))
        return runVerb(args);
    if (verb == QLatin1String("commands"))
        return listCommands();
    if (verb == QLatin1String("--help") || verb == QLatin1String("-h") || verb == QLatin1String("help")) {
        CommandLineResult r;
        r.out = QString::fromLatin1(kUsage);
        return r;
    }
    // An unknown first argument is a usage error with status 2, not an attempt to open it as a
    // file.
    return failure(2, QStringLiteral("unknown verb \"%1\" (see vellumine --help)").arg(verb));
}

} // namespace vl
