/*
 * Resolves the requested paths into targets, then compares them all with each other and checks the
 * recording's format last.
 */
#include "output/check_outputs.h"

#include "output/recorder.h"

namespace vt {

CheckedOutputs checkOutputs(const OutputRequests& requests) {
    CheckedOutputs out;
    if (requests.folder) {
        out.folder = std::make_unique<OutputFolder>(requests.folder->path);
        for (const auto& name : requests.folder->fileNames) {
            out.folderFiles.emplace(name, checkOutputPath(requests.folder->path / name));
        }
    }
    for (const auto& file : requests.files) out.files.push_back(checkOutputPath(file.path));
    if (requests.recording) out.recording = checkOutputPath(requests.recording->path);

    // These entries point into out, so the list is built only when out.files has stopped growing;
    // a later push_back could move the targets.
    std::vector<NamedOutput> named;
    for (std::size_t i = 0; i < out.files.size(); ++i) named.push_back({requests.files[i].label, &out.files[i]});
    for (const auto& [name, target] : out.folderFiles) {
        named.push_back({requests.folder->label + " (its " + name + ")", &target});
    }
    if (out.recording) named.push_back({requests.recording->label, &*out.recording});
    checkDistinct(named);
    if (requests.recording) checkRecordingFormat(requests.recording->path);
    return out;
}

// OutputRefused derives from OutputError, so the cast finds the object's real type: null means a
// plain OutputError and gives 1.
int exitStatusOf(const OutputError& error) { return dynamic_cast<const OutputRefused*>(&error) ? 2 : 1; }

}  // namespace vt
