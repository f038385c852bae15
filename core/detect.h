#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/linebuffer.h"
#include "core/reading.h"
#include "core/settings.h"

namespace velmora {

// Guesses the format of a loaded input from its lines by each format's detection rule, in the
// order of their ranks; nothing when no rule matches. The repair reading tries the strict
// rules first, then each format's rule by content past leading blank lines.
std::optional<FormatCode> DetectFormat(const LineBuffer& lines, Reading reading = Reading::Strict);

// "Das Format der Datei 'x' ist nicht erkannt: weder SubRip noch ...": a file the repair
// reading cannot place, with every format's name.
std::string UnknownFormatMessage(std::string_view path);

}  // namespace velmora
