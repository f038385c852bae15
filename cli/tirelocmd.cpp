#include "cli/tirelocmd.h"

#include "cli/commandline.h"
#include "core/converter.h"
#include "core/detect.h"
#include "core/failure.h"
#include "core/formats/sami.h"
#include "core/formats/subviewer.h"

namespace velmora {

namespace {

constexpr std::string_view kMissingSamiBody = "Fehler: Keine SAMI Datei: <BODY> Tag fehlt!";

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
    if (auto code = DetectFormat(converter_.indata)) converter_.settings.inputFormat = *code;
  }

 private:
  Converter& Pipeline() override { return converter_; }
  void ShowUsage() override { out_ << kUsageText << "\r\n"; }
  void DetectInputFormat() override { autoClick(); }
  void ChooseOutputFormat(int32_t code) override {
    // The header rules of the window's output buttons, so both programs write the same file.
    ConversionSettings& s = converter_.settings;
    s.outputFormat = code;
    if (code == kSami) s.outputHeader = SamiOutputHeader(s.outputHeader);
    if (code == kSubViewer) s.outputHeader = SubViewerOutputHeader(s.outputHeader);
  }
  void ReportFailure(std::string_view message) override { Report(message); }
  void ReportWarning(std::string_view message) override { Report(message); }
  bool ReportedMissingSamiBody() const override { return missingBody_; }

  void ReportMissingSamiBody() override {
    out_ << kMissingSamiBody << "\r\n";
    missingBody_ = true;
  }
  void Report(std::string_view message) { err_ << title_ << ": " << WithFullStop(message) << "\n"; }

  std::ostream& out_;
  std::ostream& err_;
  std::string title_;
  bool missingBody_ = false;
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
