/*
 * Implements the parts of Platform that every binding shares: the hint with its change handler,
 * and error boxes built on the virtual MessageBox. It also has free helpers that read the
 * "description|pattern" filter list so that a saved name gets its extension.
 */
#include "gui/platform/platform.h"

#include "core/failure.h"
#include "core/fileload.h"
#include "core/text.h"

namespace velmora {

void Platform::SetHint(const std::string& hint) {
  // An unchanged hint returns early, so the handler runs only on a real change.
  if (hint == hint_) return;
  hint_ = hint;
  if (onHint_) onHint_();
}

void Platform::ReportFailure(std::string_view message) {
  // A failure's message is display text already: the core decodes the piece of input it quotes.
  MessageBox(WithFullStop(message), ToUtf8ForDisplay(title_), MessageIcon::Error,
             MessageButtons::Ok);
}

bool Platform::ReportFailureOfferingRepair(std::string_view message) {
  return MessageBox(WithFullStop(message), ToUtf8ForDisplay(title_), MessageIcon::Error,
                    MessageButtons::OkRepair) == MessageAnswer::Repair;
}

std::string GetLongHint(std::string_view hint) {
  // "short|a|b" gives "a|b": only the first bar splits.
  size_t bar = hint.find('|');
  return std::string(bar == std::string_view::npos ? hint : hint.substr(bar + 1));
}

std::string FilterExtension(std::string_view filter, int filterIndex) {
  // Entries are "description|pattern" pairs; the pattern is field 2 × index.
  std::string_view field = filter;
  // Each pass drops one field. For "SubRip|*.srt|All|*.*", index 1 drops one field and ends on
  // "*.srt", giving "srt". Index 2 drops three and ends on "*.*", which is refused below.
  for (int i = 1; i < 2 * filterIndex; ++i) {
    const size_t bar = field.find('|');
    if (bar == std::string_view::npos) return {};
    field.remove_prefix(bar + 1);
  }
  field = field.substr(0, field.find('|'));
  // A list of patterns ("*.ttml;*.dfxp;*.xml") gives its first, the format's own.
  field = field.substr(0, field.find(';'));
  if (field.size() < 3 || field.substr(0, 2) != "*.") return {};
  const std::string_view ext = field.substr(2);
  // This refuses wildcards, further patterns and compound extensions, so "*.*" and "*" yield
  // nothing.
  if (ext.find_first_of("*?;. ") != std::string_view::npos) return {};
  return std::string(ext);
}

std::string WithFilterExtension(const std::string& fileName, std::string_view filter,
                                int filterIndex) {
  const size_t slash = fileName.find_last_of('/');
  const std::string_view last =
      std::string_view(fileName).substr(slash == std::string::npos ? 0 : slash + 1);
  const std::string ext = FilterExtension(filter, filterIndex);
  // Only the last path part is checked, so "a.b/film" still becomes "a.b/film.srt". A name ending
  // in "/" is returned unchanged.
  if (last.empty() || ext.empty() || last.find('.') != std::string_view::npos) return fileName;
  return fileName + "." + ext;
}

bool FileExists(const std::string& path) {
  return KindAt(path) == PathKind::Other;
}

}  // namespace velmora
