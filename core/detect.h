#pragma once

#include <cstdint>
#include <optional>

#include "core/linebuffer.h"
#include "core/settings.h"

namespace velmora {

// Guesses the format of a loaded input from its lines; nothing when no rule matches.
// MicroDVD and SAMI look at the first line, SubRip at the first two, SubViewer at any line.
std::optional<FormatCode> DetectFormat(const LineBuffer& lines);

}  // namespace velmora
