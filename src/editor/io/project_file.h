// The project record (.vlp, JSON version 3): building it from the document,
// reading it back with full validation, and the Save Project / Open Project
// commands. The same record is what the auto-save stores.
#pragma once

#include "editor/core/layer.h"
#include "editor/core/project_db.h"
#include "editor/io/project_layer_codec.h"
#include "editor/selection/selection.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace vl {

struct EditorState;

// What the record is built from: copies taken on the interface thread. The
// layers are snapshots whose pixels are shared with the live layers until
// either side writes, so taking it costs no pixel copy and the record can be
// built on another thread while the user goes on painting.
struct ProjectSnapshot {
    int docW = 0;
    int docH = 0;
    int activeIdx = 0;
    std::vector<Layer> layers;
    // Optional keys: written only when set or not empty.
    std::optional<Selection> selection;
    std::vector<SavedSelection> savedSelections;
};
ProjectSnapshot captureProject(const EditorState& state);

// The record's compact JSON text: the format's keys in their order, then per
// layer the optional fields. With a cache, surfaces whose pixels did not
// change since they were last encoded are not encoded again. Safe to call on
// any thread for a snapshot no other thread touches. Empty on failure (a
// surface that could not be encoded).
QByteArray buildProjectRecord(const ProjectSnapshot& snapshot, ImageUrlCache* cache = nullptr);

// The record as the project database keeps it: each surface written as
// kStoredSurfacePrefix + its content hash and listed once in `surfaces`
// (StoredSurface, project_db.h) for the database to hold beside it. Empty
// on failure.
QByteArray buildStoredRecord(const ProjectSnapshot& snapshot, ImageUrlCache& cache,
                             std::vector<StoredSurface>& surfaces);

// A project read and decoded, not yet the open document.
struct ProjectDocument {
    int docW = 0;
    int docH = 0;
    int activeIdx = 0;
    std::vector<Layer> layers;
    // From the optional "selection" and "savedSelections" keys; a malformed
    // entry is dropped, never the file.
    std::optional<Selection> selection;
    std::optional<std::vector<SavedSelection>> savedSelections;
};

struct ProjectParseResult {
    std::optional<ProjectDocument> document;
    QString error; // why the file was refused, for the developer console
};

// Parses and validates a record and decodes its images (several at once).
// Refuses: text that is not a JSON object, no non-empty "layers" array, a
// document side outside 1..8000, a layer that is not an object, an image
// that is not a decodable image data URL, a layer image side above
// kMaxLayerSide, or images beyond kMaxProjectPixels together. Clamps the
// active index and layer values (see readLayerRecord). Never touches the
// editor state.
ProjectParseResult parseProjectRecord(const QByteArray& json);

// Makes `document` the open document: size, layers, active layer, the
// selection it kept (none otherwise) and its saved selections (when it has
// the key); history, selection of layers and mask editing cleared. No
// notifications.
void installProjectDocument(EditorState& state, ProjectDocument document);

// Opens record bytes as the open document of the active tab (which keeps its
// name and gets a new project id unless `projectId` is given): launches the
// editor when the welcome screen shows, fits the view, records
// `historyLabel` and shows `doneToast` (when not empty). A refused file
// shows "Error loading project" and leaves the document, its history and
// its tab as they were. Returns whether it opened.
bool openProjectRecord(EditorState& state, const QByteArray& json,
                       const QString& historyLabel = QStringLiteral("Load Project"),
                       const QString& doneToast = QStringLiteral("Project loaded"),
                       const QString& projectId = {});

// openProjectRecord for a record parsed already.
bool openParsedProject(EditorState& state, ProjectParseResult parsed,
                       const QString& historyLabel = QStringLiteral("Load Project"),
                       const QString& doneToast = QStringLiteral("Project loaded"), const QString& projectId = {});

// Reads a record with `load` (nullopt: there is none), parses it and hands
// the result to `then`, whose answer it returns. A record of `bytes` from
// kBackgroundOpenBytes on is read and parsed on a worker when the shell
// runs background work: "Opening <name>…" shows, the open document keeps
// taking input, and `then` runs on the interface thread when it is done
// (the answer is then true: started).
using ProjectLoader = std::function<std::optional<QByteArray>()>;
using ParsedProjectHandler = std::function<bool(EditorState&, std::optional<ProjectParseResult>)>;
bool loadAndParseProject(EditorState& state, qint64 bytes, const QString& name, ProjectLoader load,
                         ParsedProjectHandler then);

// VL.loadProject: asks for a ".vlp"/".json" file and opens it.
void loadProject(EditorState& state);

// VL.saveProject: writes the record through the platform's file saving as
// "<tab name>.vlp", shows "Project saved: <file>" and marks the document
// clean. A record that cannot be built shows "Could not save the project".
// Returns whether the file was written. A large document's record is built
// on a worker when the shell runs background work ("Saving <file>…"; the
// answer is then true: started), and the document is marked clean only
// when nothing changed meanwhile.
bool saveProject(EditorState& state, ImageUrlCache* cache = nullptr);

// "<name>.vlp" with only ASCII letters, digits, "_", "-", "." and spaces
// kept from the tab name; "project.vlp" when nothing is left.
QString projectFileName(const QString& tabName);

} // namespace vl
