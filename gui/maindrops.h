#pragma once

#include <QMimeData>
#include <string>
#include <vector>

#include "core/settings.h"

namespace velmora {

// The name a dropped file's save dialog proposes: the file's with the output format's
// extension, and when that is the dropped file itself, "film (2).srt" (the first number free).
std::string ProposedTarget(const std::string& source, FormatCode outputFormat);

// The dropped files of a text/uri-list, in order, as file-system bytes; non-file URLs skipped.
std::vector<std::string> DroppedFiles(const QMimeData* data);

}  // namespace velmora
