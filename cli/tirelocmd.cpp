#include "cli/tirelocmd.h"

#include <sys/stat.h>

#include "cli/commandline.h"
#include "core/converter.h"
#include "core/detect.h"
#include "core/failure.h"

namespace velmora {

namespace {

constexpr std::string_view kMissingSamiBody = "Fehler: Keine SAMI Datei: <BODY> Tag fehlt!";

class ConsoleObserver : public ConversionObserver {
 public:
  explicit ConsoleObserver(std::ostream& out) : ConversionObserver(false), out_(out) {}
  void ReportMissingSamiBody() override {
    out_ << kMissingSamiBody << "\r\n";
    missingBody = true;
  }
  bool missingBody = false;

 private:
  std::ostream& out_;
};

bool FileExists(std::string_view path) {
  struct stat st {};
  return !path.empty() && ::stat(std::string(path).c_str(), &st) == 0;
}

// The console program's form: its creation performs the whole conversion.
class TForm1 {
 public:
  TForm1(const CommandLine& args, std::ostream& out, std::ostream& err, std::string title)
      : args_(args), out_(out), err_(err), title_(std::move(title)), observer_(out) {
    converter_.observer = &observer_;
  }

  int FormCreate() {
    if (args_.Empty()) {
      PrintUsage();
      return kStatusOk;
    }
    bool usage = args_.HasUsageSwitch();
    if (usage) PrintUsage();
    std::string_view source = args_.Source();
    if (!FileExists(source)) {
      // A call that only asks for the usage text names no source.
      if (usage && (source.empty() || IsUsageSwitch(source))) return kStatusOk;
      Report("Datei " + QuoteForMessage(source) + " existiert nicht");
      return kStatusSourceMissing;
    }
    try {
      converter_.LoadInput(std::string(source));
      autoClick();
      ConversionSettings& s = converter_.settings;
      if (auto code = args_.OutputFormat()) {
        s.outputFormat = *code;
        if (*code == kSami) s.outputHeader = std::string(defaultSamiHeader);
      }
      for (const auto& warning : args_.AssignNumbers(s)) Report(warning);
      converter_.ConvertToFile(std::string(args_.Target()));
      // Said after the save: the file is still written, as a script may expect it.
      const std::string noCues = observer_.missingBody ? "" : converter_.NoCuesWarning();
      if (!noCues.empty()) {
        Report(noCues);
        return kStatusFailed;
      }
    } catch (const Failure& failure) {
      Report(failure.Message());
      return kStatusFailed;
    } catch (const std::bad_alloc&) {
      Report(kOutOfMemory);
      return kStatusFailed;
    } catch (const std::exception& e) {
      // Whatever else escapes is a fault of ours; it is still reported, never an abort.
      Report(UnexpectedFailureMessage(e));
      return kStatusFailed;
    }
    return observer_.missingBody ? kStatusFailed : kStatusOk;
  }

  void autoClick() {
    if (auto code = DetectFormat(converter_.indata)) converter_.settings.inputFormat = *code;
  }

 private:
  void PrintUsage() { out_ << kUsageText << "\r\n"; }
  void Report(std::string_view message) { err_ << title_ << ": " << WithFullStop(message) << "\n"; }

  const CommandLine& args_;
  std::ostream& out_;
  std::ostream& err_;
  std::string title_;
  ConsoleObserver observer_;
  Converter converter_;
};

}  // namespace

int RunTireloCmd(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                 const std::string& programPath) {
  CommandLine commandLine(args);
  TForm1 form(commandLine, out, err, ProgramTitle(programPath));
  int status = form.FormCreate();
  out.flush();
  err.flush();
  return status;
}

}  // namespace velmora
