#include "core/fileconversion.h"

#include <cmath>

#include "core/converter.h"
#include "core/detect.h"
#include "core/encoding.h"
#include "core/failure.h"
#include "core/formattable.h"
#include "core/numbers.h"
#include "core/text.h"

namespace velmora {

std::vector<std::string> NamedNumbers::Assign(ConversionSettings& settings) const {
  if (CountsFrames(settings.inputFormat)) settings.inputFps = inputFps.value_or(0);
  if (CountsFrames(settings.outputFormat)) {
    settings.outputFps = outputFps.value_or(0);
    settings.outputFpsGiven = outputFps.has_value();
  }
  settings.offsetSeconds = offsetSeconds.value_or(0);
  return {};
}

std::string NamedNumbers::Refusal(const ConversionSettings& settings) const {
  // Every format keeps its times in 32 bits of milliseconds.
  constexpr double kLargestOffsetSeconds = 2147483.647;
  if (!(std::fabs(settings.offsetSeconds) <= kLargestOffsetSeconds)) {
    return "--offset '" + FormatFixed(settings.offsetSeconds, 3) +
           "' ist als Offset zu groß: jedes Format fasst höchstens 596:31:23.647";
  }
  return {};
}

bool NamedNumbers::InputFpsGiven(const ConversionSettings& settings) const {
  return CountsFrames(settings.inputFormat) && inputFps.has_value();
}

void FileConversionFrontEnd::DetectInputFormat(Reading reading) {
  Converter& conv = Pipeline();
  if (auto code = conv.DetectedFormat(reading)) conv.settings.inputFormat = *code;
}

void FileConversionFrontEnd::ChooseOutputFormat(FormatCode code) {
  velmora::ChooseOutputFormat(Pipeline().settings, code);
}

int ConvertFile(const std::string& source, std::optional<FormatCode> outputFormat,
                const std::string& target, const FileRequest& request,
                const CommandNumbers& numbers, FileConversionFrontEnd& frontEnd) {
  Converter& conv = frontEnd.Pipeline();
  const Reading reading = request.reading;
  conv.readOptions.languageClass = request.samiClass;
  conv.readOptions.encoding = request.encoding;
  conv.settings.utf8Output = request.utf8;
  try {
    if (request.hasEncoding) CheckEncodingName(request.encoding);
    conv.LoadInput(source, reading);
    if (reading == Reading::Repair && !conv.DetectedFormat(reading)) {
      throw Failure(UnknownFormatMessage(source));
    }
    frontEnd.DetectInputFormat(reading);
    // A class chosen for a file that has none would be passed over without a word.
    if (!request.samiClass.empty()) {
      const FormatInfo* input = FindFormat(conv.settings.inputFormat);
      if (input == nullptr || input->reading.languageClasses == nullptr ||
          input->reading.languageClasses(conv.indata).empty()) {
        frontEnd.ReportWarning("Warnung: --class '" + QuoteForMessage(request.samiClass) +
                               "' nicht verwendet: " + QuoteForMessage(source) +
                               " hat keine Sprachklassen");
        conv.readOptions.languageClass.clear();
      }
    }
    if (outputFormat) frontEnd.ChooseOutputFormat(*outputFormat);
    for (const auto& warning : numbers.Assign(conv.settings)) frontEnd.ReportWarning(warning);
    if (const std::string refusal = numbers.Refusal(conv.settings); !refusal.empty()) {
      throw Failure(refusal);
    }
    // A frame rate on the command line wins over the one a MicroDVD file declares.
    conv.readOptions.inputFpsGiven = numbers.InputFpsGiven(conv.settings);
    // One conversion per run and no buffer looked at afterwards: reading and writing in one
    // pass, so that neither the cue list nor the output is held whole.
    conv.ConvertToFile(target, reading);
    // The repair reading's report comes after the save too: the file is written.
    if (!conv.Report().Empty()) frontEnd.ReportRepairs(conv.RepairReportLines());
    // Text converted to UTF-8 says from what; the repair reading's report said it already.
    if (reading == Reading::Strict && !conv.EncodingNote().empty()) {
      frontEnd.ReportWarning(conv.EncodingNote());
    }
    // Cues stacked up at the start are kept as written, but the user should know.
    const std::string movedToZero = conv.MovedToZeroWarning();
    if (!movedToZero.empty()) frontEnd.ReportWarning(movedToZero);
    const std::string replaced = conv.ReplacedCharactersWarning();
    if (!replaced.empty()) frontEnd.ReportWarning(replaced);
    // Said after the save: the file is still written, as a script may expect it.
    const std::string noCues = conv.NoCuesWarning();
    if (!noCues.empty()) {
      frontEnd.ReportWarning(noCues);
      return 1;
    }
  } catch (const std::exception&) {
    frontEnd.ReportFailure(MessageOfCurrentException());
    return 1;
  }
  return conv.LastRead().missingBody || conv.Report().AnySkipped() ? 1 : 0;
}

}  // namespace velmora
