// libFuzzer target for the project file: every input is a .vlp the user
// opens. A record is either refused with a reason or parsed into a document
// whose layers are usable; an accepted document, installed and saved again,
// must parse again (whatever is saved can be opened).
#include "editor/core/editor_state.h"
#include "editor/io/project_file.h"

#include "fuzz_support.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static char name[] = "project_file_fuzz";
    vlfuzz::startHeadlessApp(name);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    vl::ProjectParseResult parsed = vl::parseProjectRecord(bytes);
    if (!parsed.document) {
        vlfuzz::check(!parsed.error.isEmpty());
        return 0;
    }
    vl::ProjectDocument& doc = *parsed.document;
    vlfuzz::check(doc.docW >= 1 && doc.docH >= 1 && !doc.layers.empty());
    vlfuzz::check(doc.activeIdx >= 0 && doc.activeIdx < int(doc.layers.size()));
    for (const vl::Layer& l : doc.layers)
        vlfuzz::check(!l.canvas.isNull() && l.width() <= vl::kMaxLayerSide && l.height() <= vl::kMaxLayerSide);

    vl::EditorState state;
    vl::installProjectDocument(state, std::move(doc));
    const QByteArray saved = vl::buildProjectRecord(vl::captureProject(state));
    vlfuzz::check(!saved.isEmpty());
    vlfuzz::check(vl::parseProjectRecord(saved).document.has_value());
    return 0;
}
