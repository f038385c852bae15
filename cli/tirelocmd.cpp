#include "cli/tirelocmd.h"

#include "cli/commandline.h"
#include "core/converter.h"
#include "core/detect.h"
#include "core/failure.h"
#include "core/formattable.h"

namespace velmora {

namespace {

// The console program's form: its creation performs the whole conversion. Reports are lines
// on the streams, never boxes: a console program must not wait for anyone.
class TForm1 : public CommandLineFrontEnd, private ConversionObserver {
 public:
  TForm1(std::ostream& out, std::ostream& err, std::string title)
      : ConversionObserver(false), out_(out), err_(err), title_(std::move(title)) {
    converter_.observer = this;
  }

  int FormCreate(const CommandLine& args) { return RunCommandLine(args, *this); }

  void autoClick() {
    if (auto code = converter_.DetectedFormat()) converter_.settings.inputFormat = *code;
  }

 private:
  Converter& Pipeline() override { return converter_; }
  void ShowUsage() override { out_ << kUsageText << "\r\n"; }
  void DetectInputFormat() override { autoClick(); }
  void ChooseOutputFormat(FormatCode code) override {
    velmora::ChooseOutputFormat(converter_.settings, code);
  }
  void ReportFailure(std::string_view message) override { Report(message); }
  void ReportWarning(std::string_view message) override { Report(message); }
  void ReportMissingSamiBody() override { out_ << "Fehler: " << kNoSamiBodyText << "\r\n"; }
  void Report(std::string_view message) { err_ << title_ << ": " << WithFullStop(message) << "\n"; }

  std::ostream& out_;
  std::ostream& err_;
  std::string title_;
  Converter converter_;
};

}  // namespace

int RunTireloCmd(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                 const std::string& programPath) {
  TForm1 form(out, err, ProgramTitle(programPath));
  int status = form.FormCreate(CommandLine(args));
  out.flush();
  err.flush();
  return status;
}

}  // namespace velmora
