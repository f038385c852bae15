#pragma once

namespace velmora {

// What a front end hears of a running conversion. The console leaves every method empty.
class ConversionObserver {
 public:
  explicit ConversionObserver(bool showsProgress = true) : showsProgress_(showsProgress) {}
  virtual ~ConversionObserver() = default;
  bool ShowsProgress() const { return showsProgress_; }
  // Progress bar position, 0 to 100.
  virtual void SetProgress(int /*position*/) {}
  // The SAMI reader found no "<BODY"; the conversion goes on with an empty cue list. Said at
  // once, where the reading stands; the read result keeps it for the rules after.
  virtual void ReportMissingSamiBody() {}

 private:
  // A front end without a progress bar is spared a call per cue.
  bool showsProgress_;
};

}  // namespace velmora
