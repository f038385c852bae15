#pragma once

#include <string>

namespace velmora {

// The texts the window shows from code. A language file replaces each entry from its line
// (the table in lang/languagetable.h, which also holds the defaults).
struct UiTexts {
  std::string txtPreviewSaved;
  std::string txtPreviewOpened;
  std::string txtTitle;
  std::string txtNoBody;
  std::string txtError;
  std::string txtUsage;
  std::string txtUsageCaption;
  std::string txtOutFps;
  std::string txtInFps;
  std::string txtOffset;
  std::string txtOffsetSeconds;
  std::string txtOverwrite;
  std::string txtAttention;
  std::string txtFactorEnter;
  std::string txtFactor;
  std::string txtRepair;  // the error box's repair button
  // The repair reading's question which SAMI language class to read.
  std::string txtSamiClassCaption;
  std::string txtSamiClassPrompt;
  // The overwrite question when the target is the file being converted ("%s" its name).
  std::string txtOverwriteSource;
  // An input that detection did not recognise, with a format left from an earlier file.
  std::string txtUnknownFormat;
  // The encoding choice's first entry: the file's encoding is detected.
  std::string txtDetectEncoding;
  // The note after a conversion to UTF-8 on how the source's encoding was decided ("%s" its
  // name): detected, named by the user, assumed, declared by the file, or by its mark.
  std::string txtEncodingDetected;
  std::string txtEncodingNamed;
  std::string txtEncodingAssumed;
  std::string txtEncodingDeclared;
  std::string txtEncodingMarked;
  // No folder for the settings file is known (neither HOME nor XDG_CONFIG_HOME).
  std::string txtNoSettingsFolder;
  // The UTF-8 box's hint while the output format is UTF-8 whatever the box says.
  std::string txtAlwaysUtf8;
  // The box at the end of a drop where a file failed: its first line, and what it says of a
  // file whose save dialog was cancelled or whose target was not to be replaced, and of the
  // files after a No to the overwrite question.
  std::string txtNotConverted;
  std::string txtSkipped;
  std::string txtNotProcessed;

  UiTexts() { AssignDefaults(); }
  // Sets every entry to its German default.
  void AssignDefaults();
};

}  // namespace velmora
