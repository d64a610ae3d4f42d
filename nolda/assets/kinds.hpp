// What an asset file is, from its file name alone: nothing is read from the file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nolda::assets::kinds {

// In the order the host lists them; each has the lower-case name `kind_name` gives.
enum class AssetKind { Image, Video, Audio, Font, Model, Hdri, Document, Other };

std::string_view kind_name(AssetKind kind);

// The extension of the path's last component, ASCII-lowercased: the text after the name's
// last dot. None for a root, `..` or empty path, a name without a dot, a name whose only dot
// is its first byte (`.env`), or an extension that is not UTF-8. `notes.` has the empty
// extension.
std::optional<std::string> extension_of(std::string_view path);

// The kind of the path's extension; Other without one.
AssetKind kind_of(std::string_view path);

// What to do with a file in a format the system refuses ("convert it to PNG" for TIFF, and so
// on), or none. Callers end their own sentence with it.
std::optional<std::string_view> refusal_hint(std::string_view path);

}  // namespace nolda::assets::kinds
