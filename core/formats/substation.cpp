#include "core/formats/substation.h"

#include <algorithm>
#include <memory>
#include <unordered_set>

#include "core/cuelist.h"
#include "core/failure.h"
#include "core/formats/substationtext.h"
#include "core/numbers.h"
#include "core/readerkit.h"
#include "core/repair.h"
#include "core/text.h"

namespace velmora {

namespace {

constexpr std::string_view kEventFormat =
    "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text";
constexpr std::string_view kStyleFormat =
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
    "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
    "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding";
// What the reference renderer assumes for events before any Format line.
constexpr std::string_view kAssEventFields =
    "Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text";
constexpr std::string_view kSsaEventFields =
    "Marked, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text";

enum class Section { None, Info, Styles, SsaStyles, Events, Other };

// "[Name]" with blanks around it allowed; the name in any case.
std::optional<Section> SectionOfLine(std::string_view line) {
  const std::string_view t = Trim(line);
  if (t.size() < 2 || t.front() != '[' || t.back() != ']') return std::nullopt;
  const std::string_view name = t.substr(1, t.size() - 2);
  if (EqualsNoCase(name, "Script Info")) return Section::Info;
  if (EqualsNoCase(name, "Events")) return Section::Events;
  if (EqualsNoCase(name, "V4+ Styles")) return Section::Styles;
  if (EqualsNoCase(name, "V4 Styles")) return Section::SsaStyles;
  return Section::Other;
}

// The value after "Key:" at the start of line, blanks trimmed; nothing for another key.
std::optional<std::string_view> ValueOf(std::string_view line, std::string_view key) {
  if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != ':') {
    return std::nullopt;
  }
  return Trim(line.substr(key.size() + 1));
}

std::vector<std::string_view> SplitFields(std::string_view list) {
  std::vector<std::string_view> fields;
  for (;;) {
    const size_t comma = list.find(',');
    fields.push_back(Trim(list.substr(0, comma)));
    if (comma == std::string_view::npos) return fields;
    list.remove_prefix(comma + 1);
  }
}

size_t IndexOf(const std::vector<std::string_view>& names, std::string_view name) {
  for (size_t i = 0; i < names.size(); ++i) {
    if (EqualsNoCase(names[i], name)) return i;
  }
  return std::string_view::npos;
}

// The fields of an event after its key: one less comma than names, the last field the rest.
bool SplitEvent(std::string_view rest, size_t names, std::vector<std::string_view>& fields,
                std::string_view& text) {
  fields.clear();
  while (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t')) rest.remove_prefix(1);
  for (size_t k = 0; k + 1 < names; ++k) {
    const size_t comma = rest.find(',');
    if (comma == std::string_view::npos) return false;
    fields.push_back(Trim(rest.substr(0, comma)));
    rest.remove_prefix(comma + 1);
  }
  text = rest;
  fields.push_back(text);
  return true;
}

std::string TooFewFieldsMessage(std::string_view line) {
  return "'" + QuoteForMessage(line) + "' hat weniger Felder als die Format-Zeile";
}

bool IsCSpace(char ch) {
  return ch == ' ' || (ch >= '\t' && ch <= '\r');
}

}  // namespace

std::optional<int64_t> ParseSubStationTime(std::string_view field) {
  size_t at = 0;
  // One "%d": blanks, a sign, at least one digit. Past a billion the time is too large anyway.
  auto number = [&](int64_t& value) {
    while (at < field.size() && IsCSpace(field[at])) ++at;
    bool negative = false;
    if (at < field.size() && (field[at] == '-' || field[at] == '+')) negative = field[at++] == '-';
    const size_t from = at;
    value = 0;
    for (; at < field.size() && IsDigit(field[at]); ++at) {
      value = std::min<int64_t>(value * 10 + (field[at] - '0'), 1000000000);
    }
    if (negative) value = -value;
    return at > from;
  };
  int64_t h = 0, m = 0, s = 0, f = 0;
  for (auto [value, separator] : {std::pair<int64_t*, char>{&h, ':'}, {&m, ':'}, {&s, '.'}}) {
    if (!number(*value) || at >= field.size() || field[at] != separator) return std::nullopt;
    ++at;
  }
  if (!number(f)) return std::nullopt;
  return ((h * 60 + m) * 60 + s) * 1000 + f * 10;
}

int64_t SubStationTimeGrid(int64_t rounded, long double exact, double /*outputFps*/) {
  // FormatSubStationTime writes hundredth h for the milliseconds 10h - 5 to 10h + 4, and 0
  // for every time up to 4 ms; a time before 0 is written as 0 (and counted) either way.
  const std::optional<int64_t> ns = Nanoseconds(exact);
  if (rounded <= 0 || !ns || *ns <= 0) return rounded;
  const int64_t h = FloorDiv(*ns + 5'000'000, 10'000'000);
  return std::clamp(rounded, std::max<int64_t>(1, 10 * h - 5), 10 * h + 4);
}

std::string FormatSubStationTime(int64_t ms) {
  const int64_t cs = ms <= 0 ? 0 : (ms + 5) / 10;
  std::string text = IntToStr(cs / 360000);
  text.push_back(':');
  AppendPadded(text, cs / 6000 % 60, 2);
  text.push_back(':');
  AppendPadded(text, cs / 100 % 60, 2);
  text.push_back('.');
  AppendPadded(text, cs % 100, 2);
  return text;
}

std::string SubStationScript::ResolvedStyle(std::string_view name) const {
  while (name.starts_with('*')) name.remove_prefix(1);
  for (size_t i = styles.size(); i-- > 0;) {
    if (styles[i] == name) return styles[i];
  }
  for (size_t i = styles.size(); i-- > 0;) {
    if (EqualsNoCase(styles[i], "Default")) return styles[i];
  }
  return "Default";
}

namespace {

// A time field of an event, or nothing when it cannot be used: the repair reading reports
// why, the strict reading keeps its first failure in failure, for the caller to throw when
// its order of failures says so.
std::optional<int64_t> EventTime(std::string_view field, const SubStationEvent& event,
                                 RepairReport* report, std::string_view consequence,
                                 std::optional<std::string>& failure) {
  const std::optional<int64_t> ms = ParseSubStationTime(field);
  if (ms && *ms <= kLargestTimeMs) return ms;
  if (report == nullptr) {
    if (!failure) failure = ms ? TimeTooLargeMessage(field) : InvalidTimeMessage(field);
    return std::nullopt;
  }
  std::string message =
      ms ? TimeTooLargeMessage(field) : "Zeitfeld '" + QuoteForMessage(field) + "' nicht lesbar";
  report->Skipped(event.line + 1, message.append(consequence));
  return std::nullopt;
}

// The script's events as cues of another format.
ReadResult ReadAsCues(ReadContext& ctx, const SubStationScript& script) {
  struct Item {
    int64_t start;
    int64_t end;
    std::string text;
    size_t line;
  };
  std::vector<Item> items;
  std::unordered_set<std::string> seen;
  std::string key;
  auto time = [&](std::string_view field, const SubStationEvent& event) {
    std::optional<std::string> failure;
    const auto ms = EventTime(field, event, ctx.report, ", Untertitel ausgelassen", failure);
    if (failure) throw Failure(*failure);
    return ms;
  };
  for (const SubStationEvent& event : script.events) {
    if (!event.dialogue) continue;
    ctx.ShowProgress(static_cast<int64_t>(event.line));
    if (event.fields.empty()) {
      ctx.report->Skipped(event.line + 1,
                          TooFewFieldsMessage(ctx.lines[event.line]) + ", Ereignis ausgelassen");
      continue;
    }
    auto start = time(event.start, event);
    if (!start) continue;
    auto end = time(event.end, event);
    if (!end || *end <= *start) continue;
    if (ctx.report != nullptr) {
      start = ClampedTime(*start, event.line + 1, *ctx.report);
      end = ClampedTime(*end, event.line + 1, *ctx.report);
    }
    const ShownText shown = ShownSubStationText(event.text, script.wrapStyle == 2);
    if (!shown.showsSomething) continue;
    // Copies of one line on several layers (border, shadow, glow) are one cue.
    key = std::to_string(*start) + ',' + std::to_string(*end) + ',';
    key.append(shown.shown);
    if (!seen.insert(key).second) continue;
    // The cue keeps the script's own text: the writer of another format maps it to its markup.
    items.push_back(
        {*start, *end,
         script.wrapStyle == 2 ? SubStationTextWithHardBreaks(event.text) : std::string(event.text),
         event.line});
  }
  std::stable_sort(items.begin(), items.end(),
                   [](const Item& a, const Item& b) { return a.start < b.start; });
  LineBuffer& out = ctx.cues;
  out.Reserve(items.size() * 3);
  char number[24];
  for (const Item& item : items) {
    out.AppendLine(IntToChars(number, ctx.retimer.Retime(item.start)));
    out.AppendLine(IntToChars(number, ctx.retimer.Retime(item.end)));
    out.AppendLine(item.text);
  }
  return {};
}

// An SSA style as ASS writes it: the outline colour is SSA's tertiary colour, the alignment
// the numpad's, the fields ASS added take their neutral values, AlphaLevel goes.
std::string AssStyleOf(const std::vector<std::string_view>& names, std::string_view values) {
  const std::vector<std::string_view> v = SplitFields(values);
  auto get = [&](std::string_view name, std::string_view otherwise) {
    const size_t at = IndexOf(names, name);
    return at < v.size() ? v[at] : otherwise;
  };
  std::string alignment(get("Alignment", "2"));
  int32_t a = 0;
  if (TryStrToInt(alignment, a) && a >= 1 && a <= 11) {
    static constexpr int kNumpad[] = {2, 1, 2, 3, 2, 7, 8, 9, 2, 4, 5, 6};
    alignment = std::to_string(kNumpad[a]);
  }
  const std::string_view outline = get("OutlineColour", get("TertiaryColour", "&H00000000"));
  const std::string_view parts[] = {get("Name", "Default"),
                                    get("Fontname", "Arial"),
                                    get("Fontsize", "20"),
                                    get("PrimaryColour", "&H00FFFFFF"),
                                    get("SecondaryColour", "&H000000FF"),
                                    outline,
                                    get("BackColour", "&H00000000"),
                                    get("Bold", "0"),
                                    get("Italic", "0"),
                                    "0",
                                    "0",
                                    "100",
                                    "100",
                                    "0",
                                    "0",
                                    get("BorderStyle", "1"),
                                    get("Outline", "2"),
                                    get("Shadow", "2"),
                                    alignment,
                                    get("MarginL", "10"),
                                    get("MarginR", "10"),
                                    get("MarginV", "10"),
                                    get("Encoding", "1")};
  std::string line = "Style: ";
  for (size_t i = 0; i < std::size(parts); ++i) {
    if (i > 0) line.push_back(',');
    line.append(parts[i]);
  }
  return line;
}

void AppendHeaderLines(std::string_view header, LineBuffer& out) {
  ForEachHeaderLine(header, [&](std::string_view line) { out.AppendLine(line); });
}

// One pass over a script's lines, one handler per section: the lines make the script as the
// reference renderer reads it and, when the script is to be written as itself, the document
// beside the cues, every line in its order. The event lines of the document remember where
// their times are, so that the writer puts the new ones there; its cues are the Dialogue
// events that have times, in the order of the file (a writer of the script writes no cue of
// its own, the cues only say how many subtitles the script has).
class ScriptReader {
 public:
  // With ctx, the document too.
  ScriptReader(const LineBuffer& lines, bool repairing, ReadContext* ctx = nullptr)
      : lines_(lines), repairing_(repairing), ctx_(ctx) {
    if (ctx_ == nullptr) return;
    document_ = std::make_shared<SourceDocument>();
    document_->bodyLine = std::string_view::npos;
    retimes_ = ctx->retimer.TimeFactor() != 1.0 || ctx->retimer.OffsetSeconds() != 0.0;
  }

  SubStationScript Parse() {
    const size_t count = lines_.Count();
    if (document_) document_->lines.Reserve(count);
    for (size_t i = 0; i < count; ++i) {
      if (ctx_ != nullptr) ctx_->ShowProgress(static_cast<int64_t>(i));
      const std::string_view line = lines_[i];
      const bool bracket = !line.empty() && line[0] == '[';
      // The head that a typed header replaces ends at "[Events]", blanks before it or not.
      const bool seekingBody = document_ && document_->bodyLine == std::string_view::npos;
      const std::optional<Section> header =
          bracket || seekingBody ? SectionOfLine(line) : std::nullopt;
      if (seekingBody && header == Section::Events) document_->bodyLine = i;
      if (bracket && header) {
        EnterSection(*header, line);
        continue;
      }
      switch (section_) {
        case Section::Info:
          InfoLine(line);
          break;
        case Section::Styles:
          StyleLine(line);
          break;
        case Section::Events:
          EventLine(line, i);
          break;
        default:
          Keep(line);
      }
    }
    // Failing here, after every line, keeps the strict reading's order: a script that cannot
    // be split fails for that before a time fails.
    if (timeFailure_) throw Failure(*timeFailure_);
    if (document_) {
      if (document_->bodyLine == std::string_view::npos) document_->bodyLine = count;
      PutFormsOfTheScriptsKind();
    }
    return std::move(script_);
  }

  std::shared_ptr<const SourceDocument> Document() { return std::move(document_); }

 private:
  void Keep(std::string_view line) {
    if (document_) document_->lines.AppendLine(line);
  }

  // An SSA script is written as ASS. Which of the two a script is its last styles section
  // says, which may come after the lines that differ: a line is written in the form the
  // script has so far, and its other form waits for the end.
  void KeepAsAss(std::string_view line, std::string_view asAss) {
    if (!document_) return;
    LineBuffer& out = document_->lines;
    if (script_.ssa) {
      asWritten_.push_back({out.Count(), line});
      out.AppendLine(asAss);
    } else {
      asAssLines_.push_back(out.Count());
      asAss_.AppendLine(asAss);
      out.AppendLine(line);
    }
  }

  void PutFormsOfTheScriptsKind() {
    LineBuffer& out = document_->lines;
    if (script_.ssa) {
      for (size_t k = 0; k < asAssLines_.size(); ++k) out.ReplaceLine(asAssLines_[k], asAss_[k]);
    } else {
      for (const auto& [line, asWritten] : asWritten_) out.ReplaceLine(line, asWritten);
    }
  }

  // A section header starts the section, an SSA styles section as ASS's.
  void EnterSection(Section section, std::string_view line) {
    section_ = section == Section::SsaStyles ? Section::Styles : section;
    if (section_ == Section::Styles) script_.ssa = section == Section::SsaStyles;
    Keep(section == Section::SsaStyles ? "[V4+ Styles]" : line);
  }

  void InfoLine(std::string_view line) {
    if (const auto v = ValueOf(line, "WrapStyle")) {
      script_.wrapStyle = static_cast<int>(LeadingNumberValue(*v));
    } else if (ValueOf(line, "ScriptType")) {
      KeepAsAss(line, "ScriptType: v4.00+");
      return;
    }
    Keep(line);
  }

  void StyleLine(std::string_view line) {
    if (const auto v = ValueOf(line, "Format")) {
      // Kept for the sections that follow, as the renderer does; before any, a style is
      // named by its first field.
      styleNames_ = SplitFields(*v);
      KeepAsAss(line, kStyleFormat);
    } else if (const auto s = ValueOf(line, "Style")) {
      const std::vector<std::string_view> values = SplitFields(*s);
      const size_t at = IndexOf(styleNames_, "Name");
      std::string_view name = at < values.size() ? values[at] : std::string_view{};
      // Events name their style without the "*" either, so both compare alike.
      while (name.starts_with('*')) name.remove_prefix(1);
      script_.styles.emplace_back(name);
      if (document_) KeepAsAss(line, AssStyleOf(styleNames_, *s));
    } else {
      Keep(line);
    }
  }

  void EventLine(std::string_view line, size_t i) {
    if (const auto v = ValueOf(line, "Format")) {
      EventFormat(line, *v);
      if (document_) KeepAsAss(line, AssEventFormat());
      return;
    }
    const bool dialogue = line.starts_with("Dialogue:");
    if (!dialogue && !line.starts_with("Comment:")) {
      Keep(line);
      return;
    }
    if (!eventFormatSeen_) {
      eventNames_ = SplitFields(script_.ssa ? kSsaEventFields : kAssEventFields);
      eventFormatSeen_ = true;
    }
    SubStationEvent event;
    event.line = i;
    event.dialogue = dialogue;
    if (SplitEvent(line.substr(dialogue ? 9 : 8), eventNames_.size(), event.fields, event.text)) {
      NameFields(event);
    } else {
      if (!repairing_) throw Failure(TooFewFieldsMessage(line));
      // Reported in its place among the other pieces, by the reader of the cues or here.
      event.fields.clear();
    }
    // The document holds the events in its lines: the script has no list of them.
    if (document_) {
      DocumentEvent(event, line);
    } else {
      script_.events.push_back(std::move(event));
    }
  }

  // Without Text last, the text of every event would be cut at its commas.
  void EventFormat(std::string_view line, std::string_view names) {
    eventNames_ = SplitFields(names);
    eventFormatSeen_ = true;
    if (!EqualsNoCase(eventNames_.back(), "Text")) {
      throw Failure("Die Format-Zeile der Ereignisse endet nicht mit Text: '" +
                    QuoteForMessage(line) + "'");
    }
  }

  // SSA's Marked field is ASS's Layer.
  std::string_view AssEventFormat() {
    line_ = "Format: ";
    for (size_t k = 0; k < eventNames_.size(); ++k) {
      if (k > 0) line_.append(", ");
      line_.append(EqualsNoCase(eventNames_[k], "Marked") ? "Layer" : eventNames_[k]);
    }
    return line_;
  }

  // The fields the reader uses, by the names the Format line in force gives them; the text
  // field never counts as one of them.
  void NameFields(SubStationEvent& event) const {
    auto field = [&](std::string_view name) {
      const size_t at = IndexOf(eventNames_, name);
      return at < event.fields.size() - 1 ? event.fields[at] : std::string_view{};
    };
    event.start = field("Start");
    event.end = field("End");
    event.style = field("Style");
    event.startIndex = IndexOf(eventNames_, "Start");
    event.endIndex = IndexOf(eventNames_, "End");
    event.markedIndex = IndexOf(eventNames_, "Marked");
  }

  void DocumentEvent(const SubStationEvent& event, std::string_view line) {
    if (event.fields.empty()) {
      ctx_->report->Skipped(event.line + 1, TooFewFieldsMessage(line) + ", Zeile unverändert");
      Keep(line);
      return;
    }
    std::optional<int64_t> start, end;
    ReadTimes(event, start, end);
    if (event.dialogue && start && end && *end > *start) Cue(event, *start, *end);
    if (retimes_ && start && end) {
      // The writer finds the time fields by these indexes and writes the retimed times there.
      document_->timed.push_back({.line = document_->lines.Count(),
                                  .startField = event.startIndex,
                                  .endField = event.endIndex,
                                  .start = ctx_->retimer.Retime(*start),
                                  .end = ctx_->retimer.Retime(*end)});
    }
    if (event.markedIndex < event.fields.size() - 1) {
      KeepAsAss(line, AssEvent(event));
    } else {
      Keep(line);
    }
  }

  void Cue(const SubStationEvent& event, int64_t start, int64_t end) {
    LineBuffer& cues = ctx_->cues;
    cues.AppendLine(IntToChars(number_, ctx_->retimer.Retime(start)));
    cues.AppendLine(IntToChars(number_, ctx_->retimer.Retime(end)));
    cues.AppendLine(event.text);
  }

  // SSA's Marked field becomes ASS's layer 0, which is how players read it.
  std::string_view AssEvent(const SubStationEvent& event) {
    line_ = event.dialogue ? "Dialogue: " : "Comment: ";
    for (size_t k = 0; k < event.fields.size(); ++k) {
      if (k > 0) line_.push_back(',');
      line_.append(k == event.markedIndex ? std::string_view("0") : event.fields[k]);
    }
    return line_;
  }

  // Comments are no events for the players: a time there that cannot be read stays as it
  // is, in both readings.
  void ReadTimes(const SubStationEvent& event, std::optional<int64_t>& start,
                 std::optional<int64_t>& end) {
    if (event.dialogue) {
      const std::string_view consequence =
          retimes_ ? ", Zeile unverändert und nicht verschoben" : ", Zeile unverändert";
      start = EventTime(event.start, event, ctx_->report, consequence, timeFailure_);
      if (start) end = EventTime(event.end, event, ctx_->report, consequence, timeFailure_);
    } else {
      start = ParseSubStationTime(event.start);
      end = ParseSubStationTime(event.end);
    }
  }

  const LineBuffer& lines_;
  const bool repairing_;
  ReadContext* const ctx_;
  SubStationScript script_;
  Section section_ = Section::None;
  std::vector<std::string_view> styleNames_ = SplitFields("Name");
  std::vector<std::string_view> eventNames_;
  bool eventFormatSeen_ = false;
  std::shared_ptr<SourceDocument> document_;
  bool retimes_ = false;
  std::optional<std::string> timeFailure_;
  // The lines written in ASS's form, with their own; the lines written as they are, and their
  // ASS forms, line k of asAss_ for asAssLines_[k].
  std::vector<std::pair<size_t, std::string_view>> asWritten_;
  std::vector<size_t> asAssLines_;
  LineBuffer asAss_;
  std::string line_;
  char number_[24] = {};
};

// The region of field k of an event line (after its key), blanks around it left out.
std::pair<size_t, size_t> FieldRegion(std::string_view line, size_t k) {
  size_t from = line.find(':');
  if (from == std::string_view::npos) return {line.size(), line.size()};
  ++from;
  for (size_t i = 0; i < k; ++i) {
    const size_t comma = line.find(',', from);
    if (comma == std::string_view::npos) return {line.size(), line.size()};
    from = comma + 1;
  }
  size_t to = line.find(',', from);
  if (to == std::string_view::npos) to = line.size();
  while (from < to && static_cast<unsigned char>(line[from]) <= ' ') ++from;
  while (to > from && static_cast<unsigned char>(line[to - 1]) <= ' ') --to;
  return {from, to};
}

// The event line with its two time fields replaced by the retimed times, in result.
std::string_view WithTimes(std::string_view line, const SourceDocument::TimedLine& t,
                           std::string& result) {
  const auto start = FieldRegion(line, t.startField);
  const auto end = FieldRegion(line, t.endField);
  const bool startFirst = start.first < end.first;
  const auto [first, second] = startFirst ? std::pair{start, end} : std::pair{end, start};
  result.assign(line.substr(0, first.first));
  result.append(FormatSubStationTime(startFirst ? t.start : t.end));
  result.append(line.substr(first.second, second.first - first.second));
  result.append(FormatSubStationTime(startFirst ? t.end : t.start));
  result.append(line.substr(second.second));
  return result;
}

}  // namespace

SubStationScript ParseSubStationScript(const LineBuffer& lines, bool repairing) {
  return ScriptReader(lines, repairing).Parse();
}

const std::string_view defaultSubStationHeader =
    "[Script Info]\r\n"
    "ScriptType: v4.00+\r\n"
    "PlayResX: 1920\r\n"
    "PlayResY: 1080\r\n"
    "WrapStyle: 0\r\n"
    "ScaledBorderAndShadow: yes\r\n"
    "\r\n"
    "[V4+ Styles]\r\n"
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
    "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
    "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\r\n"
    "Style: Default,Arial,72,&H00FFFFFF,&H000000FF,&H00000000,&H80000000,0,0,0,0,100,100,0,0,"
    "1,3.5,1.5,2,96,96,64,1";

bool IsSubStationHeader(std::string_view header) {
  if (header.starts_with(kUtf8ByteOrderMark)) header.remove_prefix(3);
  return StartsWithNoCase(Trim(header), kSubStationSignature);
}

std::string SubStationOutputHeader(const std::string& current) {
  return IsSubStationHeader(current) ? current : std::string(defaultSubStationHeader);
}

bool DetectSubStation(const LineBuffer& lines) {
  size_t first = 0;
  while (first < lines.Count() && Trim(lines[first]).empty()) ++first;
  return first < lines.Count() && StartsWithNoCase(Trim(lines[first]), kSubStationSignature);
}

bool DetectSubStationRepaired(const LineBuffer& lines, size_t first) {
  // A script that lost its head (cut, or saved from its styles on) still starts with one of
  // its own sections, which no other format's file does.
  const std::string_view line = Trim(lines[first]);
  for (std::string_view section : {kSubStationSignature, std::string_view("[V4+ Styles]"),
                                   std::string_view("[V4 Styles]"), std::string_view("[Events]")}) {
    if (StartsWithNoCase(line, section)) return true;
  }
  return false;
}

ReadResult ReadSubStation(ReadContext& ctx) {
  if (!ctx.keepDocument) return ReadAsCues(ctx, ParseSubStationScript(ctx.lines, ctx.Repairing()));
  ScriptReader reader(ctx.lines, ctx.Repairing(), &ctx);
  reader.Parse();
  ReadResult result;
  result.document = reader.Document();
  return result;
}

void WriteSubStationHead(const std::string& header, LineBuffer& out) {
  AppendHeaderLines(header, out);
  if (out.Count() > 0 && !Trim(out[out.Count() - 1]).empty()) out.AppendLine({});
  out.AppendLine("[Events]");
  out.AppendLine(kEventFormat);
}

void WriteSubStationCue(WriteContext& c, LineBuffer& out, size_t /*k*/, const Cue& cue) {
  std::string& line = c.scratch;
  line.assign("Dialogue: 0,");
  line.append(FormatSubStationTime(StrToInt64(cue.start)));
  line.push_back(',');
  line.append(FormatSubStationTime(StrToInt64(cue.end)));
  line.append(",Default,,0,0,0,,");
  line.append(SubStationTextOf(cue.text));
  out.AppendLine(line);
}

void WriteSubStationDocument(WriteContext& c, LineBuffer& out) {
  const SourceDocument& document = *c.document;
  size_t from = 0;
  // A header typed for the output replaces the sections before the events.
  if (!c.header.empty() && c.header != defaultSubStationHeader) {
    const size_t before = out.Count();
    AppendHeaderLines(c.header, out);
    // A blank line between the typed header and the events, unless it ends in one.
    if (out.Count() > before && !out[out.Count() - 1].empty()) out.AppendLine({});
    from = document.bodyLine;
  }
  const auto& timed = document.timed;
  auto next = std::lower_bound(
      timed.begin(), timed.end(), from,
      [](const SourceDocument::TimedLine& t, size_t line) { return t.line < line; });
  for (size_t i = from; i < document.lines.Count(); ++i) {
    std::string_view line = document.lines[i];
    if (next != timed.end() && next->line == i) {
      line = WithTimes(line, *next, c.scratch);
      ++next;
    }
    out.AppendLine(c.Recoded(line));
  }
}

}  // namespace velmora
