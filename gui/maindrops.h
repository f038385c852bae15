#pragma once

#include <QMimeData>
#include <string>
#include <vector>

namespace velmora {

// The dropped files of a text/uri-list, in order, as file-system bytes; non-file URLs skipped.
std::vector<std::string> DroppedFiles(const QMimeData* data);

}  // namespace velmora
