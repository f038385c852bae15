#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "cli/commandline.h"
#include "core/batch.h"
#include "core/fileconversion.h"

namespace velmora {

// The batch form's lines of the usage text, printed below the single-file ones; CR LF between
// them, none after the last.
inline constexpr std::string_view kBatchUsageText =
    "\r\n\r\n"
    "Viele Dateien in einen Ordner:\r\n"
    "[--repair [--class NAME]] [--encoding NAME] [--utf8] --into Zielordner [--replace]"
    " [--jobs N] [--input-fps N] [--output-fps N] [--offset Sekunden] Zielformat Quelle...\r\n"
    "Quelle ist eine Datei oder ein Ordner (dessen Untertiteldateien); jede Zieldatei heißt wie"
    " ihre Quelle, mit der Endung des Zielformats\r\n"
    "Vorhandene Zieldateien ersetzt nur --replace; --jobs N wandelt N Dateien zugleich um"
    " (0 oder ohne: so viele wie Kerne)";

inline constexpr std::string_view kIntoOption = "--into";

// The batch form's command line, after the options before --into.
struct BatchCommand {
  BatchRequest request;
  NamedNumbers numbers;
  unsigned jobs = 0;  // 0: the default
  FileRequest file;
  // The first usage error, without full stop; empty when the command line is complete.
  std::string error;
};

// Whether a command line takes the batch form: --into right after the leading options.
bool IsBatchForm(const CommandLine& args);
// Reads the batch form. Usage switches are no sources; the caller has shown the usage text.
BatchCommand ParseBatchCommand(const CommandLine& args);

// Runs the batch form: per-file lines and the summary on err, a progress line on err while it
// is a terminal. Returns the status: 0 every source converted, 1 any skipped or failed, 2 a
// usage error (nothing written).
int RunBatchCommand(const CommandLine& args, std::ostream& err, const std::string& title,
                    bool errIsTerminal);

}  // namespace velmora
