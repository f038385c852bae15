#include "cli/tirelocmd.h"

#include <cerrno>
#include <cstring>

#include "cli/batchrun.h"
#include "cli/commandline.h"
#include "core/converter.h"
#include "core/failure.h"
#include "core/formattable.h"

namespace velmora {

namespace {

// The console program's form: its creation performs the whole conversion. Reports are lines
// on the streams, never boxes: a console program must not wait for anyone.
class TForm1 : public CommandLineFrontEnd, private ConversionObserver {
 public:
  TForm1(std::ostream& out, std::ostream& err, std::string title, bool errIsTerminal)
      : ConversionObserver(false),
        out_(out),
        err_(err),
        title_(std::move(title)),
        errIsTerminal_(errIsTerminal) {
    converter_.observer = this;
  }

  int FormCreate(const CommandLine& args) {
    if (!IsBatchForm(args)) return RunCommandLine(args, *this);
    if (args.HasUsageSwitch()) ShowUsage();
    return RunBatchCommand(args, err_, title_, errIsTerminal_);
  }

  // The detection the window's button runs; here the one every command-line conversion runs.
  void autoClick(Reading reading) { CommandLineFrontEnd::DetectInputFormat(reading); }

 private:
  Converter& Pipeline() override { return converter_; }
  void ShowUsage() override { out_ << kUsageText << kBatchUsageText << "\r\n"; }
  void ReportFailure(std::string_view message) override { Report(message); }
  void ReportWarning(std::string_view message) override { Report(message); }
  void ReportMissingSamiBody() override { out_ << "Fehler: " << kNoSamiBodyText << "\r\n"; }
  void Report(std::string_view message) { err_ << title_ << ": " << WithFullStop(message) << "\n"; }

 public:
  // Output that could not be written is an error however small, as with the core utilities:
  // a usage text into a full disk must not end as a success.
  int FinishOutput(int status) {
    errno = 0;
    out_.flush();
    const int error = errno;
    if (out_) return status;
    Report("Schreibfehler: " + WriteErrorReason(error));
    return status != 0 ? status : 1;
  }

 private:
  static std::string WriteErrorReason(int error) {
    switch (error) {
      case ENOSPC:
        return "Auf dem Gerät ist kein Speicherplatz mehr verfügbar";
      case EDQUOT:
        return "Der zugewiesene Plattenplatz (Quota) ist überschritten";
      case EFBIG:
        return "Datei zu groß";
      case EPIPE:
        return "Datenübergabe unterbrochen (broken pipe)";
      case EBADF:
        return "Ungültiger Dateideskriptor";
      case 0:
      case EIO:
        return "Eingabe-/Ausgabefehler";
      default:
        return std::strerror(error);
    }
  }

  std::ostream& out_;
  std::ostream& err_;
  std::string title_;
  bool errIsTerminal_;
  Converter converter_;
};

}  // namespace

int RunTireloCmd(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                 const std::string& programPath, bool errIsTerminal) {
  TForm1 form(out, err, ProgramTitle(programPath), errIsTerminal);
  const int status = form.FinishOutput(form.FormCreate(CommandLine(args)));
  err.flush();
  return status;
}

}  // namespace velmora
