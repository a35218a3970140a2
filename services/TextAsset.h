// A packaged text file that a scene hands to a behaviour (the build settings): its name and
// its text, read when the scene is built.
#pragma once

#include <optional>
#include <string>

namespace Quillon::Utils {

struct TextAsset {
    std::string name;  // the path inside the packaged assets, e.g. "BuildGame/BuildSetting.json"
    std::string text;

    // The asset at that path inside the packaged assets, or nothing with a warning naming
    // the file and why it could not be read.
    static std::optional<TextAsset> Load(const std::string& relativePath);
};

}  // namespace Quillon::Utils
