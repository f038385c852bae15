#include "core/formats/sami.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>

#include "core/cuelist.h"
#include "core/failure.h"
#include "core/numbers.h"
#include "core/readerkit.h"
#include "core/repair.h"
#include "core/text.h"

namespace velmora {

const std::string_view defaultSamiHeader =
    "<SAMI><HEAD>\r\n"
    "<STYLE TYPE=\"Text/css\"><!--\r\n"
    "P {margin-left: 15pt; margin-right: 15pt; font-size: 12pt;\r\n"
    "text-align: center; font-family: arial, tahoma, sans-serif;\r\n"
    "color: white; background-color: black;}\r\n"
    ".SUBTTL {Name: 'Subtitles'; SAMIType: CC;}\r\n"
    "-->\r\n"
    "</STYLE>\r\n"
    "</HEAD>\r\n"
    "\r\n"
    "<BODY>\r\n"
    "<SYNC start=  0><P Class=SUBTTL><br>";

namespace {

bool StartsWithSync(std::string_view line) {
  return StartsWithNoCase(line, "<SYNC");
}

// Positions the body text of a SAMI input: after the ">" that ends the BODY start tag.
// Returns false when the input has no "<BODY" at all.
bool KeepBodyText(LineBuffer& in, std::string& preamble) {
  const size_t count = in.Count();
  size_t line = 0;
  size_t at = std::string_view::npos;
  for (; line < count; ++line) {
    at = FindNoCase(in[line], "<BODY");
    if (at != std::string_view::npos) break;
  }
  if (line == count) return false;

  // The tag may end on a later line; without any ">" the body is empty.
  size_t close = in[line].find('>', at);
  size_t closeLine = line;
  while (close == std::string_view::npos && ++closeLine < count) close = in[closeLine].find('>');

  AppendLines(preamble, in, 0, line);
  preamble.append(in[line].substr(0, at));

  if (close == std::string_view::npos) {
    in.Clear();
    return true;
  }
  // Dropping the lines first and then cutting the new first line keeps the input's compact
  // index (see LineBuffer::ReplaceLine).
  const std::string_view body = in[closeLine].substr(close + 1);
  in.DeleteFirst(closeLine);
  in.ReplaceLine(0, body);
  return true;
}

// The body of a SAMI file as one text, with the line number of each place. Where the lines lie
// one after the other in memory with "\n" or "\r\n" between them, as a loaded file's do, the
// text is a view of them and reading it costs no copy of the file; otherwise the lines are
// joined by "\n". Line numbers are counted on as the reading moves forward.
class SamiText {
 public:
  SamiText(const LineBuffer& in, size_t firstLineNumber) : line_(firstLineNumber) {
    const size_t count = in.Count();
    if (count > 0 && LieInARow(in)) {
      const std::string_view first = in[0];
      const std::string_view last = in[count - 1];
      text_ = std::string_view(first.data(),
                               static_cast<size_t>(last.data() + last.size() - first.data()));
      return;
    }
    for (size_t i = 0; i < count; ++i) {
      joined_.append(in[i]);
      joined_.push_back('\n');
    }
    text_ = joined_;
  }
  std::string_view Text() const { return text_; }
  // The line of an offset; the offsets asked for never go back.
  size_t LineAt(size_t offset) {
    line_ +=
        static_cast<size_t>(std::count(text_.begin() + static_cast<std::ptrdiff_t>(counted_),
                                       text_.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
    counted_ = offset;
    return line_;
  }

 private:
  static bool LieInARow(const LineBuffer& in) {
    for (size_t i = 0; i + 1 < in.Count(); ++i) {
      const std::string_view line = in[i];
      const std::string_view next = in[i + 1];
      const auto end = reinterpret_cast<uintptr_t>(line.data()) + line.size();
      const auto start = reinterpret_cast<uintptr_t>(next.data());
      if (line.data() == nullptr || next.data() == nullptr || start <= end || start - end > 2) {
        return false;
      }
      const std::string_view between(line.data() + line.size(), start - end);
      if (between != "\n" && between != "\r\n") return false;
    }
    return true;
  }

  std::string joined_;
  std::string_view text_;
  size_t line_;
  size_t counted_ = 0;
};

bool IsNameChar(char ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
         ch == '_' || ch == '-';
}

// The value of an attribute of a tag ("<P Class=ENCC ID=Source>"): after the name and "=",
// without quotes; empty when the tag has none.
std::string_view AttributeValue(std::string_view tag, std::string_view name) {
  size_t at = 0;
  while ((at = FindNoCase(tag, name, at)) != std::string_view::npos) {
    const bool alone = at > 0 && !IsNameChar(tag[at - 1]) &&
                       (at + name.size() >= tag.size() || !IsNameChar(tag[at + name.size()]));
    size_t i = at + name.size();
    at = i;
    if (!alone) continue;
    while (i < tag.size() && tag[i] == ' ') ++i;
    if (i >= tag.size() || tag[i] != '=') continue;
    ++i;
    while (i < tag.size() && tag[i] == ' ') ++i;
    char quote = i < tag.size() && (tag[i] == '"' || tag[i] == '\'') ? tag[i] : '\0';
    if (quote) ++i;
    size_t end = i;
    while (end < tag.size() && (quote ? tag[end] != quote : IsNameChar(tag[end]))) ++end;
    return tag.substr(i, end - i);
  }
  return {};
}

// The name of the tag at s[at] == '<': "SYNC", "/P", "!--"; upper-cased.
std::string TagName(std::string_view s, size_t at) {
  std::string name;
  size_t i = at + 1;
  if (i < s.size() && (s[i] == '/' || s[i] == '!')) name.push_back(s[i++]);
  while (i < s.size() && (IsNameChar(s[i]) || s[i] == '-') && name.size() < 8) {
    name.push_back(AsciiUpper(s[i++]));
  }
  return name;
}

std::string FoldedName(std::string_view name) {
  std::string folded(name);
  for (char& ch : folded) ch = AsciiLower(ch);
  return folded;
}

// Names in the order first seen, each once whatever its case. A hash of the folded names finds
// one again, so that a file declaring a hundred thousand classes is still read in one pass.
class ClassList {
 public:
  void Add(std::string_view name) {
    if (index_.try_emplace(FoldedName(name), names_.size()).second) names_.emplace_back(name);
  }
  // The place of a name in the list, or SIZE_MAX.
  size_t Find(std::string_view name) const {
    const auto it = index_.find(FoldedName(name));
    return it == index_.end() ? SIZE_MAX : it->second;
  }
  const std::vector<std::string>& Names() const { return names_; }

 private:
  std::unordered_map<std::string, size_t> index_;
  std::vector<std::string> names_;
};

// A paragraph's text as a person sees it: each source line trimmed, lines joined by a blank
// (none after a "<br>"), closing tags of the paragraph and the SYNC left out, and so are the
// "<br>" before and after the text that only lay out the source: a player shows no empty line
// for them, and SubRip and WebVTT would end the cue there.
std::string ParagraphText(std::string_view raw) {
  std::string text;
  size_t from = 0;
  while (from <= raw.size()) {
    size_t nl = raw.find('\n', from);
    if (nl == std::string_view::npos) nl = raw.size();
    std::string_view piece = Trim(raw.substr(from, nl - from));
    from = nl + 1;
    if (piece.empty()) continue;
    if (!text.empty() && !(text.size() >= 4 &&
                           EqualsNoCase(std::string_view(text).substr(text.size() - 4), "<br>"))) {
      text.push_back(' ');
    }
    text.append(piece);
  }
  for (bool again = true; again;) {
    again = false;
    for (std::string_view closing : {"</P>", "</SYNC>", "<br>"}) {
      if (text.size() >= closing.size() &&
          EqualsNoCase(std::string_view(text).substr(text.size() - closing.size()), closing)) {
        text.resize(text.size() - closing.size());
        while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.pop_back();
        again = true;
      }
    }
  }
  size_t lead = 0;
  while (StartsWithNoCase(std::string_view(text).substr(lead), "<br>")) {
    lead += 4;
    while (lead < text.size() && static_cast<unsigned char>(text[lead]) <= ' ') ++lead;
  }
  text.erase(0, lead);
  return text;
}

bool ClearsCue(std::string_view text) {
  return text.empty() || EqualsNoCase(text, "&nbsp;") || EqualsNoCase(text, "<br>");
}

ReadResult MissingBody(ReadContext& ctx, ReadResult result) {
  result.missingBody = true;
  if (ctx.observer != nullptr) ctx.observer->ReportMissingSamiBody();
  return result;
}

}  // namespace

namespace {

// A "." in the style block that starts a class selector: not inside a name, followed by a name
// that does not start with a digit (".5em" is a length).
bool StartsClassSelector(std::string_view line, size_t at) {
  return line[at] == '.' && (at == 0 || !IsNameChar(line[at - 1])) && at + 1 < line.size() &&
         IsNameChar(line[at + 1]) && !(line[at + 1] >= '0' && line[at + 1] <= '9');
}

// Takes the class selector at the "." at (one followed by its rule's "{" or nothing more on the
// line) into style; returns where its name ends, less one, for the scan to go on from.
size_t TakeClassSelector(std::string_view line, size_t at, std::vector<std::string_view>& style) {
  size_t end = at + 1;
  while (end < line.size() && IsNameChar(line[end])) ++end;
  size_t next = end;
  while (next < line.size() && line[next] == ' ') ++next;
  if (next >= line.size() || line[next] == '{') style.push_back(line.substr(at + 1, end - at - 1));
  return end - 1;
}

// One line of the file: the classes its style block names and those its <P> tags use.
void ScanClassesOfLine(std::string_view line, bool& inStyle, std::vector<std::string_view>& style,
                       ClassList& body) {
  // The next ">" from where the scan stands, found again only once the scan has passed it:
  // a line of a million "<P" without any ">" is searched once, not once per tag.
  size_t close = 0;
  bool closeKnown = false;
  for (size_t at = 0; at < line.size(); ++at) {
    if (line[at] != '<') {
      if (inStyle && StartsClassSelector(line, at)) at = TakeClassSelector(line, at, style);
      continue;
    }
    const std::string name = TagName(line, at);
    if (name == "STYLE") inStyle = true;
    if (name == "/STYLE") inStyle = false;
    if (name != "P") continue;
    if (!closeKnown || close < at) {
      close = line.find('>', at);
      if (close == std::string_view::npos) close = line.size();
      closeKnown = true;
    }
    std::string_view cls = AttributeValue(line.substr(at, close - at), "class");
    if (!cls.empty()) body.Add(cls);
    // What stands inside the tag is its attributes, as the repair reading takes them,
    // so a "<P" in there starts no tag of its own.
    at = close;
  }
}

// The style block's classes that the body uses, in the body's spelling, then the body's others.
std::vector<std::string> StyleClassesFirst(const std::vector<std::string_view>& style,
                                           const ClassList& body) {
  const std::vector<std::string>& names = body.Names();
  std::vector<bool> taken(names.size(), false);
  std::vector<std::string> classes;
  classes.reserve(names.size());
  for (std::string_view c : style) {
    const size_t k = body.Find(c);
    if (k == SIZE_MAX || taken[k]) continue;
    taken[k] = true;
    classes.push_back(names[k]);
  }
  for (size_t k = 0; k < names.size(); ++k) {
    if (!taken[k]) classes.push_back(names[k]);
  }
  return classes;
}

}  // namespace

std::vector<std::string> SamiClasses(const LineBuffer& lines) {
  std::vector<std::string_view> style;
  ClassList body;
  bool inStyle = false;
  for (size_t i = 0; i < lines.Count(); ++i) ScanClassesOfLine(lines[i], inStyle, style, body);
  return StyleClassesFirst(style, body);
}

bool DetectSami(const LineBuffer& lines) {
  const std::string_view l0 = lines[0];
  return l0.size() > 5 && StartsWithNoCase(Trim(l0), "<SAMI");
}

bool DetectSamiRepaired(const LineBuffer& lines, size_t first) {
  return StartsWithNoCase(Trim(lines[first]), "<SAMI");
}

bool IsSamiCueLine(std::string_view line) {
  std::string_view t = Trim(line);
  return t.size() > 5 && StartsWithSync(t) &&
         FindNoCase(line, "<p class") == std::string_view::npos;
}

std::string SamiSyncTime(const Retimer& r, std::string_view t) {
  const int64_t e = FindTextFrom(t, "=", 1);
  const int64_t g = FindTextFrom(t, ">", e);
  const int64_t length = g - e - 1;
  std::string_view digits = length > 0
                                ? t.substr(static_cast<size_t>(e), static_cast<size_t>(length))
                                : std::string_view{};
  return IntToStr(r.Retime(StrToInt(digits)));
}

std::string_view SamiTextAfterP(std::string_view t) {
  const int64_t a = FindTextFrom(t, "<p>", 1);
  size_t from = static_cast<size_t>(a) + 2;  // 1-based a + 3 as a 0-based index
  return from < t.size() ? t.substr(from) : std::string_view{};
}

ReadResult ReadSami(ReadContext& ctx) {
  ReadResult result;
  LineBuffer& in = ctx.lines;
  if (!KeepBodyText(in, result.preamble)) return MissingBody(ctx, std::move(result));
  LineBuffer& out = ctx.cues;
  const Retimer& r = ctx.retimer;
  size_t leading = 0;
  while (leading < in.Count() && in[leading].empty()) ++leading;
  in.DeleteFirst(leading);

  const int64_t count = static_cast<int64_t>(in.Count());
  out.Reserve(in.Count() * 3 / 2);
  int64_t k = 0;
  do {
    ctx.ShowProgress(k);
    std::string_view line = in[static_cast<size_t>(k)];
    if (IsSamiCueLine(line)) {
      std::string_view t = Trim(line);
      out.AppendLine(SamiSyncTime(r, t));
      std::string_view text = SamiTextAfterP(t);
      if (k < count - 1) {
        std::string_view next = in[static_cast<size_t>(k + 1)];
        std::string_view nextTrimmed = Trim(next);
        std::string_view nextText = SamiTextAfterP(nextTrimmed);
        // An end time only comes from a line that is a SYNC tag itself.
        if (StartsWithSync(next)) out.AppendLine(SamiSyncTime(r, nextTrimmed));
        // An empty paragraph (or a lone <br>) only ends the cue; anything else is the next cue.
        if (nextText.empty() || EqualsNoCase(nextText, "<br>")) ++k;
      }
      out.AppendLine(text);
    }
    ++k;
    // The last line is never read as a cue: it is where "</BODY>" stands.
  } while (k < count - 1);
  return result;
}

namespace {

// The class this reading takes: the one the user named, in the file's spelling, else the
// first the file names.
std::string ChosenClass(const std::vector<std::string>& classes, const ReadContext& ctx) {
  const std::string& wanted = ctx.options.languageClass;
  std::string chosen;
  if (!wanted.empty()) {
    for (const auto& name : classes) {
      if (EqualsNoCase(name, wanted)) chosen = name;
    }
    if (chosen.empty()) {
      throw Failure("Die Klasse " + QuoteForMessage(wanted) + " kommt in der Datei " +
                    QuoteForMessage(ctx.inputPath) + " nicht vor");
    }
  } else if (!classes.empty()) {
    chosen = classes.front();
  }
  return chosen;
}

// The classes not read, for the report.
std::string OtherClasses(const std::vector<std::string>& classes, const std::string& chosen) {
  std::string others;
  for (const auto& name : classes) {
    if (EqualsNoCase(name, chosen)) continue;
    if (!others.empty()) others.append(", ");
    others.append(name);
    // The message shows only the start; a file may name a hundred thousand classes.
    if (others.size() > 8 * kMaxQuoted) break;
  }
  return others;
}

// The body of the repair reading, tag by tag: each SYNC with a readable start opens a cue of
// the paragraphs of the chosen class (or of none) in it.
class RepairedSamiBody {
 public:
  RepairedSamiBody(ReadContext& ctx, SamiText& body, std::string chosen)
      : ctx_(ctx), body_(body), s_(body.Text()), chosen_(std::move(chosen)) {}

  void Read() {
    size_t at = 0;
    while (at < s_.size()) {
      const size_t lt = s_.find('<', at);
      if (lt == std::string_view::npos) break;
      if (s_.compare(lt, 4, "<!--") == 0) {
        at = SkipComment(lt);
        continue;
      }
      const std::string name = TagName(s_, lt);
      size_t gt = s_.find('>', lt);
      if (gt == std::string_view::npos) gt = s_.size() - 1;
      const std::string_view tag = s_.substr(lt, gt - lt + 1);
      at = gt + 1;
      if (name == "/BODY") {
        EndSync(lt);
        break;
      }
      if (name == "SYNC") {
        StartSync(lt, tag);
      } else if (name == "P") {
        StartParagraph(lt, at, tag);
      } else if (name == "/P" || name == "/SYNC") {
        EndParagraph(lt);
      }
    }
    EndSync(s_.size());
  }

  // Reports the paragraphs of other classes and gives the last cue its end.
  void Finish(const std::vector<std::string>& classes) {
    RepairReport& report = *ctx_.report;
    if (otherParagraphs_ > 0) {
      report.Changed(firstOther_, std::to_string(otherParagraphs_) + " Absätze der Klasse " +
                                      QuoteForMessage(OtherClasses(classes, chosen_)) +
                                      " nicht gelesen, gelesen ist die Klasse " +
                                      QuoteForMessage(chosen_));
    }
    if (pending_ && !pending_->text.empty()) {
      report.Changed(pending_->line,
                     "letzter Untertitel ohne Ende: " + std::to_string(kLastSamiCueMs / 1000) +
                         " Sekunden lang gezeigt");
      Write(*pending_, pending_->ms + kLastSamiCueMs);
    }
  }

 private:
  struct Event {
    int64_t ms;
    std::string text;  // empty: the SYNC ends the cue before it
    size_t line;
  };

  // Each cue is written once the next SYNC gives its end, so that no list of every cue is held.
  void Write(const Event& e, int64_t end) {
    ctx_.cues.AppendLine(IntToStr(ctx_.retimer.Retime(e.ms)));
    ctx_.cues.AppendLine(IntToStr(ctx_.retimer.Retime(end)));
    ctx_.cues.AppendLine(e.text);
  }
  void AddEvent(Event e) {
    if (pending_ && !pending_->text.empty()) Write(*pending_, e.ms);
    pending_ = std::move(e);
  }

  size_t SkipComment(size_t lt) {
    EndParagraph(lt);
    const size_t close = s_.find("-->", lt + 4);
    const size_t at = close == std::string_view::npos ? s_.size() : close + 3;
    if (inParagraph_) paragraphFrom_ = at;
    return at;
  }

  void StartSync(size_t lt, std::string_view tag) {
    EndSync(lt);
    inSync_ = true;
    syncLine_ = body_.LineAt(lt);
    syncText_.clear();
    syncHasParagraph_ = syncHasChosen_ = false;
    syncTime_.reset();
    int64_t ms = 0;
    std::string_view start = Trim(AttributeValue(tag, "start"));
    if (!start.empty() && TryStrToInt64(start, ms) && ms > -1000000000000 && ms < 1000000000000) {
      syncTime_ = ClampedTime(ms, syncLine_, *ctx_.report);
    } else {
      ctx_.report->Skipped(
          syncLine_, "SYNC '" + QuoteForMessage(tag) + "' ohne lesbare Startzeit ausgelassen");
    }
  }

  // textFrom: where the paragraph's text starts, after its tag.
  void StartParagraph(size_t lt, size_t textFrom, std::string_view tag) {
    EndParagraph(lt);
    if (!inSync_) return;
    const std::string_view cls = AttributeValue(tag, "class");
    syncHasParagraph_ = true;
    paragraphCounts_ = cls.empty() || EqualsNoCase(cls, chosen_);
    if (paragraphCounts_) {
      syncHasChosen_ = true;
    } else if (otherParagraphs_++ == 0) {
      firstOther_ = body_.LineAt(lt);
    }
    inParagraph_ = true;
    paragraphFrom_ = textFrom;
  }

  void EndParagraph(size_t at) {
    if (!inParagraph_) return;
    inParagraph_ = false;
    if (!paragraphCounts_) return;
    const std::string text = ParagraphText(s_.substr(paragraphFrom_, at - paragraphFrom_));
    if (ClearsCue(text)) return;
    if (!syncText_.empty()) syncText_.append("<br>");
    syncText_.append(text);
  }

  void EndSync(size_t at) {
    EndParagraph(at);
    if (!inSync_) return;
    inSync_ = false;
    if (syncHasParagraph_ && !syncHasChosen_) return;  // only other classes: not this reading's
    if (!syncTime_) return;
    AddEvent({*syncTime_, syncText_, syncLine_});
  }

  ReadContext& ctx_;
  SamiText& body_;
  const std::string_view s_;
  const std::string chosen_;
  std::optional<Event> pending_;
  size_t otherParagraphs_ = 0;
  size_t firstOther_ = 0;
  // The SYNC being read, its paragraphs of the chosen class, and whether it had any at all.
  bool inSync_ = false;
  std::optional<int64_t> syncTime_;
  size_t syncLine_ = 0;
  std::string syncText_;
  bool syncHasParagraph_ = false;
  bool syncHasChosen_ = false;
  // The paragraph being read: from where its text starts, and whether it counts.
  bool inParagraph_ = false;
  bool paragraphCounts_ = false;
  size_t paragraphFrom_ = 0;
};

}  // namespace

ReadResult ReadSamiRepaired(ReadContext& ctx) {
  LineBuffer& in = ctx.lines;
  const std::vector<std::string> classes = SamiClasses(in);
  std::string chosen = ChosenClass(classes, ctx);
  ReadResult result;
  ReportControlLines(in, *ctx.report);
  const size_t before = in.Count();
  if (!KeepBodyText(in, result.preamble)) return MissingBody(ctx, std::move(result));
  // KeepBodyText dropped the lines before the body's first one.
  SamiText body(in, before - in.Count() + 1);
  RepairedSamiBody reading(ctx, body, std::move(chosen));
  reading.Read();
  reading.Finish(classes);
  return result;
}

void WriteSamiCue(WriteContext& /*c*/, LineBuffer& out, size_t /*k*/, const Cue& cue) {
  out.AppendJoined({"<SYNC start=", cue.start, "><P>", cue.text});
  out.AppendJoined({"<SYNC start=", cue.end, "><P><br>"});
}

void WriteSamiTail(LineBuffer& out) {
  out.AppendLine("</BODY>");
  out.AppendLine("</SAMI>");
}

std::string SamiOutputHeader(const std::string& current) {
  return current.empty() || current[0] != '<' ? std::string(defaultSamiHeader) : current;
}

}  // namespace velmora
