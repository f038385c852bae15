/*
 * Picks an input's format by trying each format's detection rule in rank order, and builds the
 * German message for an input that no rule places.
 */
#include "core/detect.h"

#include <algorithm>
#include <vector>

#include "core/formattable.h"
#include "core/text.h"

namespace velmora {

namespace {

// The formats in the order their detection rules are tried.
const std::vector<const FormatInfo*>& ByDetectionRank() {
  // Sorted once, on first use; stable_sort keeps the order of Formats() among formats of equal
  // rank.
  static const std::vector<const FormatInfo*> ranked = [] {
    std::vector<const FormatInfo*> formats;
    for (const FormatInfo& f : Formats()) formats.push_back(&f);
    std::stable_sort(formats.begin(), formats.end(), [](const FormatInfo* a, const FormatInfo* b) {
      return a->detection.detectRank < b->detection.detectRank;
    });
    return formats;
  }();
  return ranked;
}

}  // namespace

std::optional<FormatCode> DetectFormat(const LineBuffer& lines, Reading reading) {
  for (const FormatInfo* f : ByDetectionRank()) {
    if (f->detection.detect(lines)) return f->code;
  }
  if (reading == Reading::Strict) return std::nullopt;
  const size_t count = lines.Count();
  size_t first = 0;
  while (first < count && Trim(lines[first]).empty()) ++first;
  // An input of only blank lines has no first line with content to hand on, so no repaired rule is
  // tried.
  if (first == count) return std::nullopt;
  for (const FormatInfo* f : ByDetectionRank()) {
    if (f->detection.detectRepaired(lines, first)) return f->code;
  }
  return std::nullopt;
}

std::string UnknownFormatMessage(std::string_view path) {
  std::string names;
  const auto formats = Formats();
  for (size_t i = 0; i < formats.size(); ++i) {
    // The second name follows " noch "; " oder " comes before the last only when there are three
    // or more names, so four read "A noch B, C oder D" and two read "A noch B".
    if (i == 1) {
      names += " noch ";
    } else if (i + 1 == formats.size() && i > 1) {
      names += " oder ";
    } else if (i > 0) {
      names += ", ";
    }
    names += formats[i].identity.name;
  }
  return "Das Format der Datei " + QuoteForMessage(path) + " ist nicht erkannt: weder " + names;
}

}  // namespace velmora
