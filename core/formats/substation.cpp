#include "core/formats/substation.h"

#include <algorithm>
#include <unordered_set>

#include "core/converter.h"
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

enum class Section { None, Info, Styles, Events, Other };

// "[Name]" with blanks around it allowed; the name in any case.
std::optional<Section> SectionOfLine(std::string_view line, bool& ssaStyles) {
  const std::string_view t = Trim(line);
  if (t.size() < 2 || t.front() != '[' || t.back() != ']') return std::nullopt;
  const std::string_view name = t.substr(1, t.size() - 2);
  if (EqualsNoCase(name, "Script Info")) return Section::Info;
  if (EqualsNoCase(name, "Events")) return Section::Events;
  if (EqualsNoCase(name, "V4+ Styles")) {
    ssaStyles = false;
    return Section::Styles;
  }
  if (EqualsNoCase(name, "V4 Styles")) {
    ssaStyles = true;
    return Section::Styles;
  }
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

[[noreturn]] void ThrowBadTime(std::string_view time) {
  throw Failure("'" + QuoteForMessage(time) + "' ist keine gültige Zeit");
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

SubStationScript ParseSubStationScript(const LineBuffer& lines, bool repairing) {
  SubStationScript script;
  Section section = Section::None;
  bool ssaStyles = false;
  std::vector<std::string_view> styleNames;
  std::vector<std::string_view> eventNames;
  bool eventFormatSeen = false;
  std::vector<std::string_view> fields;
  const size_t count = lines.Count();
  for (size_t i = 0; i < count; ++i) {
    const std::string_view line = lines[i];
    if (line.empty()) continue;
    if (line[0] == '[') {
      if (const auto s = SectionOfLine(line, ssaStyles)) {
        section = *s;
        if (section == Section::Styles) {
          script.ssa = ssaStyles;
          styleNames = SplitFields("Name");
        }
        continue;
      }
    }
    if (section == Section::Info) {
      if (const auto v = ValueOf(line, "WrapStyle"))
        script.wrapStyle = static_cast<int>(LeadingNumberValue(*v));
    } else if (section == Section::Styles) {
      if (const auto v = ValueOf(line, "Format")) {
        styleNames = SplitFields(*v);
      } else if (const auto s = ValueOf(line, "Style")) {
        const std::vector<std::string_view> values = SplitFields(*s);
        const size_t at = IndexOf(styleNames, "Name");
        std::string_view name = at < values.size() ? values[at] : std::string_view{};
        while (name.starts_with('*')) name.remove_prefix(1);
        script.styles.emplace_back(name);
      }
    } else if (section == Section::Events) {
      if (const auto v = ValueOf(line, "Format")) {
        eventNames = SplitFields(*v);
        eventFormatSeen = true;
        if (!EqualsNoCase(eventNames.back(), "Text")) {
          throw Failure("Die Format-Zeile der Ereignisse endet nicht mit Text: '" +
                        QuoteForMessage(line) + "'");
        }
        continue;
      }
      const bool dialogue = line.starts_with("Dialogue:");
      if (!dialogue && !line.starts_with("Comment:")) continue;
      if (!eventFormatSeen) {
        eventNames = SplitFields(script.ssa ? kSsaEventFields : kAssEventFields);
        eventFormatSeen = true;
      }
      SubStationEvent event;
      event.line = i;
      event.dialogue = dialogue;
      if (!SplitEvent(line.substr(dialogue ? 9 : 8), eventNames.size(), event.fields, event.text)) {
        if (!repairing) throw Failure(TooFewFieldsMessage(line));
        // The reader reports it in its place among the other pieces.
        event.fields.clear();
        script.events.push_back(std::move(event));
        continue;
      }
      auto field = [&](std::string_view name) {
        const size_t at = IndexOf(eventNames, name);
        return at < event.fields.size() - 1 ? event.fields[at] : std::string_view{};
      };
      event.start = field("Start");
      event.end = field("End");
      event.style = field("Style");
      event.startIndex = IndexOf(eventNames, "Start");
      event.endIndex = IndexOf(eventNames, "End");
      event.markedIndex = IndexOf(eventNames, "Marked");
      script.events.push_back(std::move(event));
    }
  }
  return script;
}

namespace {

// A time field of an event, or the reading's failure: the strict reading fails, the repair
// reading reports it and gives nothing.
std::optional<int64_t> EventTime(std::string_view field, const SubStationEvent& event,
                                 RepairReport* report, std::string_view consequence) {
  const std::optional<int64_t> ms = ParseSubStationTime(field);
  std::string message;
  if (!ms) {
    if (report == nullptr) ThrowBadTime(field);
    message = "Zeitfeld '" + QuoteForMessage(field) + "' nicht lesbar";
  } else if (*ms > kLargestTimeMs) {
    if (report == nullptr) throw Failure(TimeTooLargeMessage(field));
    message = TimeTooLargeMessage(field);
  } else {
    return ms;
  }
  report->Skipped(event.line + 1, message + std::string(consequence));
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
  for (const SubStationEvent& event : script.events) {
    if (!event.dialogue) continue;
    ctx.ShowProgress(static_cast<int64_t>(event.line));
    if (event.fields.empty()) {
      ctx.report->Skipped(event.line + 1,
                          TooFewFieldsMessage(ctx.lines[event.line]) + ", Ereignis ausgelassen");
      continue;
    }
    auto start = EventTime(event.start, event, ctx.report, ", Untertitel ausgelassen");
    if (!start) continue;
    auto end = EventTime(event.end, event, ctx.report, ", Untertitel ausgelassen");
    if (!end || *end <= *start) continue;
    if (ctx.report != nullptr) {
      start = ClampedTime(*start, event.line + 1, *ctx.report);
      end = ClampedTime(*end, event.line + 1, *ctx.report);
    }
    MappedText mapped = MapSubStationText(event.text, ctx.outputFormat, script.wrapStyle == 2);
    if (!mapped.showsSomething) continue;
    // Copies of one line on several layers (border, shadow, glow) are one cue.
    key = std::to_string(*start) + ',' + std::to_string(*end) + ',';
    key.append(mapped.shown);
    if (!seen.insert(key).second) continue;
    items.push_back({*start, *end, std::move(mapped.text), event.line});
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

// The kinds of line the reader hands the writer when a script is written as itself: a line to
// write as it is, or an event line whose two time fields (by their index among the fields) the
// writer replaces with the cue's times. A control byte first, which no event text of another
// reading begins with, so that the writer never takes a cue text for one of them.
constexpr char kMark = '\x01';
constexpr char kKeptLine = 'L';
constexpr char kTimedLine = 'T';
constexpr size_t kMostFields = 60;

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

// The header editor's lines (CR LF, LF or CR), each after prefix.
void AppendHeaderLines(std::string_view header, LineBuffer& out, std::string_view prefix) {
  std::string line;
  while (!header.empty()) {
    const size_t end = header.find_first_of("\r\n");
    line.assign(prefix);
    line.append(header.substr(0, end));
    out.AppendLine(line);
    if (end == std::string_view::npos) break;
    header.remove_prefix(end + (header.substr(end, 2) == "\r\n" ? 2 : 1));
  }
}

// The script as SubStation writes it: every line in its order.
ReadResult ReadAsScript(ReadContext& ctx, const SubStationScript& script) {
  const LineBuffer& in = ctx.lines;
  LineBuffer& out = ctx.cues;
  const size_t count = in.Count();
  const bool retimes = ctx.retimer.TimeFactor() != 1.0 || ctx.retimer.OffsetSeconds() != 0.0;
  char number[24];
  auto keep = [&](std::string_view line) {
    std::string text{kMark, kKeptLine};
    text.append(line);
    out.AppendLine("0");
    out.AppendLine("0");
    out.AppendLine(text);
  };
  size_t from = 0;
  Section section = Section::None;
  // A header typed for the output replaces the sections before the events.
  if (!ctx.outputHeader.empty() && ctx.outputHeader != defaultSubStationHeader) {
    bool ssa = false;
    while (from < count && SectionOfLine(in[from], ssa) != Section::Events) ++from;
    LineBuffer header;
    AppendHeaderLines(ctx.outputHeader, header, std::string{kMark, kKeptLine});
    for (size_t k = 0; k < header.Count(); ++k) {
      out.AppendLine("0");
      out.AppendLine("0");
      out.AppendLine(header[k]);
    }
    if (header.Count() > 0 && header[header.Count() - 1].size() > 2) keep({});
  }
  bool ssaStyles = false;
  std::vector<std::string_view> styleNames = SplitFields("Name");
  size_t next = 0;  // the next parsed event
  std::string line;
  for (size_t i = from; i < count; ++i) {
    ctx.ShowProgress(static_cast<int64_t>(i));
    const std::string_view raw = in[i];
    if (!raw.empty() && raw[0] == '[') {
      if (const auto s = SectionOfLine(raw, ssaStyles)) {
        section = *s;
        keep(section == Section::Styles && ssaStyles ? "[V4+ Styles]" : raw);
        continue;
      }
    }
    if (script.ssa && section == Section::Info && ValueOf(raw, "ScriptType")) {
      keep("ScriptType: v4.00+");
      continue;
    }
    if (script.ssa && section == Section::Styles) {
      if (const auto v = ValueOf(raw, "Format")) {
        styleNames = SplitFields(*v);
        keep(kStyleFormat);
      } else if (const auto s = ValueOf(raw, "Style")) {
        keep(AssStyleOf(styleNames, *s));
      } else {
        keep(raw);
      }
      continue;
    }
    if (section == Section::Events && script.ssa && ValueOf(raw, "Format")) {
      std::vector<std::string_view> names = SplitFields(raw.substr(7));
      line = "Format: ";
      for (size_t k = 0; k < names.size(); ++k) {
        if (k > 0) line.append(", ");
        line.append(EqualsNoCase(names[k], "Marked") ? "Layer" : names[k]);
      }
      keep(line);
      continue;
    }
    while (next < script.events.size() && script.events[next].line < i) ++next;
    if (next == script.events.size() || script.events[next].line != i) {
      keep(raw);
      continue;
    }
    const SubStationEvent& event = script.events[next];
    if (event.fields.empty()) {
      ctx.report->Skipped(i + 1, TooFewFieldsMessage(raw) + ", Zeile unverändert");
      keep(raw);
      continue;
    }
    // SSA's Marked field becomes ASS's layer 0, which is how players read it.
    std::string_view kept = raw;
    if (script.ssa && event.markedIndex < event.fields.size() - 1) {
      line = event.dialogue ? "Dialogue: " : "Comment: ";
      for (size_t k = 0; k < event.fields.size(); ++k) {
        if (k > 0) line.push_back(',');
        line.append(k == event.markedIndex ? std::string_view("0") : event.fields[k]);
      }
      kept = line;
    }
    // Comments are no events for the players: a time there that cannot be read stays as it
    // is, in both readings.
    std::optional<int64_t> start, end;
    if (event.dialogue) {
      const std::string_view consequence =
          retimes ? ", Zeile unverändert und nicht verschoben" : ", Zeile unverändert";
      start = EventTime(event.start, event, ctx.report, consequence);
      if (start) end = EventTime(event.end, event, ctx.report, consequence);
    } else {
      start = ParseSubStationTime(event.start);
      end = ParseSubStationTime(event.end);
    }
    if (!retimes || !start || !end || event.startIndex > kMostFields ||
        event.endIndex > kMostFields) {
      keep(kept);
      continue;
    }
    std::string text{kMark, kTimedLine};
    text.push_back(static_cast<char>('0' + event.startIndex));
    text.push_back(static_cast<char>('0' + event.endIndex));
    text.append(kept);
    out.AppendLine(IntToChars(number, ctx.retimer.Retime(*start)));
    out.AppendLine(IntToChars(number, ctx.retimer.Retime(*end)));
    out.AppendLine(text);
  }
  return {};
}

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

}  // namespace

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
  if (header.starts_with("\xEF\xBB\xBF")) header.remove_prefix(3);
  return StartsWithNoCase(Trim(header), kSubStationSignature);
}

std::string SubStationOutputHeader(const std::string& current) {
  return IsSubStationHeader(current) ? current : std::string(defaultSubStationHeader);
}

bool DetectSubStation(const LineBuffer& lines) {
  size_t first = 0;
  while (first < lines.Count() && Trim(lines[first]).empty()) ++first;
  return first < lines.Count() && DetectSubStationRepaired(lines, first);
}

bool DetectSubStationRepaired(const LineBuffer& lines, size_t first) {
  return StartsWithNoCase(Trim(lines[first]), kSubStationSignature);
}

ReadResult ReadSubStation(ReadContext& ctx) {
  const SubStationScript script = ParseSubStationScript(ctx.lines, ctx.Repairing());
  return ctx.outputFormat == kSubStation ? ReadAsScript(ctx, script) : ReadAsCues(ctx, script);
}

void WriteSubStationHead(const std::string& header, LineBuffer& out) {
  AppendHeaderLines(header, out, {});
  if (out.Count() > 0 && !Trim(out[out.Count() - 1]).empty()) out.AppendLine({});
  out.AppendLine("[Events]");
  out.AppendLine(kEventFormat);
}

void WriteSubStationCue(Converter& c, LineBuffer& out, size_t /*k*/, const Cue& cue) {
  if (c.settings.inputFormat == kSubStation && cue.text.size() >= 2 && cue.text[0] == kMark) {
    const std::string_view text = cue.text.substr(2);
    if (cue.text[1] == kKeptLine) {
      out.AppendLine(text);
      return;
    }
    auto index = [](char ch) { return static_cast<size_t>(static_cast<unsigned char>(ch) - '0'); };
    if (cue.text[1] == kTimedLine && text.size() >= 2 && text[0] >= '0' && text[1] >= '0' &&
        index(text[0]) <= kMostFields && index(text[1]) <= kMostFields) {
      std::string_view line = text.substr(2);
      const auto start = FieldRegion(line, index(text[0]));
      const auto end = FieldRegion(line, index(text[1]));
      const auto [first, second] =
          start.first < end.first ? std::pair{start, end} : std::pair{end, start};
      const std::string firstTime =
          FormatSubStationTime(StrToInt64(start.first < end.first ? cue.start : cue.end));
      const std::string secondTime =
          FormatSubStationTime(StrToInt64(start.first < end.first ? cue.end : cue.start));
      std::string& result = c.scratch;
      result.assign(line.substr(0, first.first));
      result.append(firstTime);
      result.append(line.substr(first.second, second.first - first.second));
      result.append(secondTime);
      result.append(line.substr(second.second));
      out.AppendLine(result);
      return;
    }
  }
  std::string& line = c.scratch;
  line.assign("Dialogue: 0,");
  line.append(FormatSubStationTime(StrToInt64(cue.start)));
  line.push_back(',');
  line.append(FormatSubStationTime(StrToInt64(cue.end)));
  line.append(",Default,,0,0,0,,");
  line.append(SubStationTextOf(cue.text));
  out.AppendLine(line);
}

}  // namespace velmora
