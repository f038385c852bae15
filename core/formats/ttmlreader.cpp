// The reader of Timed Text documents: expat's events drive a stack of open elements, each with
// its interval on the document's time line, the times it shows in and its styling; a paragraph
// collects its pieces of text and becomes cues when it closes, one for each stretch of time in
// which what it shows stays the same.
//
// Timing follows TTML's time containers in one pass. In a parallel container (the
// default) a child counts from its parent's begin; in a sequential one from the end of the child
// before it. A child without an end of its own ends with its parent in a parallel container, and
// in a sequential one where its own timed content ends: its end is known only when it closes.
// Text whose end waits on such an element is held back (with every paragraph after it, so that
// the cues keep the document's order) until the element closes.

#include <expat.h>

#include <algorithm>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/encoding.h"
#include "core/failure.h"
#include "core/formats/ttml.h"
#include "core/formats/ttmltime.h"
#include "core/numbers.h"
#include "core/readerkit.h"
#include "core/text.h"

namespace velmora {

namespace {

constexpr long double kUnbounded = std::numeric_limits<long double>::infinity();

// The styling the other formats can carry.
struct TextStyle {
  bool italic = false;
  bool bold = false;
  bool underline = false;
  std::string color;  // as written; empty for the players' default
  bool operator==(const TextStyle&) const = default;
};

// What applying a style sets: its references' effects in their order, its own attributes over
// them.
struct StyleEffect {
  std::optional<bool> italic, bold, underline;
  const std::string* color = nullptr;  // in the definition that sets it
  std::optional<bool> displayNone, hidden;

  void Over(const StyleEffect& e) {
    if (e.italic) italic = e.italic;
    if (e.bold) bold = e.bold;
    if (e.underline) underline = e.underline;
    if (e.color != nullptr) color = e.color;
    if (e.displayNone) displayNone = e.displayNone;
    if (e.hidden) hidden = e.hidden;
  }
};

// A style as the document defines it: what it sets, and the styles it refers to.
struct StyleDefinition {
  std::optional<bool> italic, bold, underline;
  std::optional<std::string> color;
  // tts:display="none", tts:visibility="hidden": not styling of the text, but whether it shows.
  std::optional<bool> displayNone, hidden;
  std::vector<std::string> references;
  // Its effect by the depth it is reached at, worked out once for each: styles that name each
  // other by many paths would otherwise be applied once per path, exponentially many.
  std::vector<std::optional<StyleEffect>> effects;
  size_t generation = 0;  // the definitions the effects were worked out under
};

enum class Kind { Root, Head, Styling, Style, Region, Body, Div, P, Span, Br, Set, Other, Foreign };

struct Element {
  Kind kind = Kind::Other;
  long double begin = 0;
  // Its end as far as it is known: clipped to its ancestors' ends; where `waitsOn` names an
  // element, that element's closing may end it earlier.
  long double end = kUnbounded;
  size_t waitsOn = 0;        // the serial of the element whose closing decides the end; 0: known
  bool seq = false;          // timeContainer="seq"
  bool timedEnd = false;     // end or dur written
  long double next = 0;      // in a sequential container: where the next child begins
  long double content = 0;   // where its timed content ends, so far
  size_t firstPiece = 0;     // the paragraph's pieces and the held back paragraphs when it
  size_t firstHeldBack = 0;  // opened: those its closing may end
  // The index of the piece holding its latest character data, while that is the paragraph's
  // last piece: more character data goes on there.
  size_t lastPiece = std::numeric_limits<size_t>::max();
  // When it shows: where display allows it (its own and its ancestors'), where it is visible,
  // the interval of its region; `shown` is all three at once. No list: always.
  TtmlTimes ownDisplay, parentDisplay, display, visibility, region, shown;
  TextStyle style;
  bool preserve = false;  // xml:space="preserve"
  bool ignored = false;   // its content is no text of a cue (head, metadata, foreign elements)
  size_t serial = 0;      // tells apart elements that take the same place on the stack in turn
};

// A piece of a paragraph's text, or a line break, with the interval it shows in. A paragraph
// of many short lines holds two pieces a line, so the pieces set the reading's peak: the fields
// go in an order without padding.
struct Piece {
  long double begin = 0;
  long double end = 0;
  std::string text;  // UTF-8, not escaped; empty for a line break
  TextStyle style;
  size_t waitsOn = 0;  // as its element's, until that element closes
  // Its element's times, which the paragraph keeps alive (nullptr: always).
  const std::vector<TtmlInterval>* shown = nullptr;
  bool lineBreak = false;
  bool preserve = false;
};
static_assert(sizeof(Piece) <= 128, "a piece grew: see its comment");

// The times the pieces of a paragraph show in: each list once, as long as the pieces live.
using PieceTimes = std::vector<TtmlTimes>;

// A paragraph that closed while the end of some of its text was not known yet.
struct HeldBackParagraph {
  std::vector<Piece> pieces;
  PieceTimes times;
  size_t line = 0;     // of its start tag, for the report
  size_t endLine = 0;  // of its end tag, for a failure
  size_t waiting = 0;  // pieces whose end is not known yet
};

std::vector<std::string> SplitAtSpace(std::string_view s) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && IsXmlSpace(s[i])) ++i;
    const size_t from = i;
    while (i < s.size() && !IsXmlSpace(s[i])) ++i;
    if (i > from) parts.emplace_back(s.substr(from, i - from));
  }
  return parts;
}

// White text is what every player shows without a colour; a transparent one shows nothing
// worth a tag. Either gives no <font color>.
bool IsDefaultColor(std::string_view color) {
  std::string c;
  for (char ch : color) {
    if (!IsXmlSpace(ch)) c.push_back(AsciiLower(ch));
  }
  return c.empty() || c == "white" || c == "#ffffff" || c == "#ffffffff" ||
         c == "rgb(255,255,255)" || c == "rgba(255,255,255,255)" || c == "transparent" ||
         (c.size() == 9 && c[0] == '#' && c.ends_with("00")) ||
         (c.starts_with("rgba(") && c.ends_with(",0)"));
}

class TtmlReader {
 public:
  explicit TtmlReader(ReadContext& ctx) : ctx_(ctx) {}
  ~TtmlReader() {
    if (parser_ != nullptr) XML_ParserFree(parser_);
  }
  TtmlReader(const TtmlReader&) = delete;
  TtmlReader& operator=(const TtmlReader&) = delete;

  void Run();

 private:
  static void XMLCALL OnStart(void* self, const XML_Char* name, const XML_Char** attributes) {
    static_cast<TtmlReader*>(self)->Guarded([&](TtmlReader& r) { r.Start(name, attributes); });
  }
  static void XMLCALL OnEnd(void* self, const XML_Char* /*name*/) {
    static_cast<TtmlReader*>(self)->Guarded([](TtmlReader& r) { r.End(); });
  }
  static void XMLCALL OnNamespaceStart(void* self, const XML_Char* prefix,
                                       const XML_Char* /*uri*/) {
    static_cast<TtmlReader*>(self)->Guarded(
        [&](TtmlReader& r) { r.prefixes_.emplace_back(prefix != nullptr ? prefix : ""); });
  }
  static void XMLCALL OnNamespaceEnd(void* self, const XML_Char* /*prefix*/) {
    auto* r = static_cast<TtmlReader*>(self);
    if (!r->prefixes_.empty()) r->prefixes_.pop_back();
  }
  static void XMLCALL OnText(void* self, const XML_Char* text, int length) {
    static_cast<TtmlReader*>(self)->Guarded(
        [&](TtmlReader& r) { r.Text(std::string_view(text, static_cast<size_t>(length))); });
  }
  static void XMLCALL OnDoctype(void* self, const XML_Char* /*name*/, const XML_Char* /*sysid*/,
                                const XML_Char* /*pubid*/, int /*internalSubset*/) {
    auto* r = static_cast<TtmlReader*>(self);
    r->Stop(Failure(r->AtLine() +
                    "Dokumenttyp-Deklaration (DOCTYPE) abgelehnt: ein TTML-Dokument braucht "
                    "keine, und Entitäten werden nicht aufgelöst"));
  }
  static void XMLCALL OnEntityDeclaration(void* self, const XML_Char* /*name*/, int /*param*/,
                                          const XML_Char* /*value*/, int /*length*/,
                                          const XML_Char* /*base*/, const XML_Char* /*sysid*/,
                                          const XML_Char* /*pubid*/, const XML_Char* /*notation*/) {
    auto* r = static_cast<TtmlReader*>(self);
    r->Stop(Failure(r->AtLine() + "Entitäts-Deklaration abgelehnt"));
  }

  // Exceptions must not cross expat's C frames: a failure stops the parser and is thrown again
  // once XML_Parse has returned.
  template <typename F>
  void Guarded(F f) {
    if (failure_) return;
    try {
      f(*this);
    } catch (const Failure& failure) {
      Stop(failure);
    } catch (const std::bad_alloc&) {
      Stop(Failure(std::string(kOutOfMemory)));
    }
  }
  void Stop(Failure failure) {
    if (!failure_) failure_ = std::move(failure);
    XML_StopParser(parser_, XML_FALSE);
  }

  size_t Line() const { return static_cast<size_t>(XML_GetCurrentLineNumber(parser_)); }
  std::string AtLine() const { return "Zeile " + std::to_string(Line()) + ": "; }

  // The attributes of a start tag that matter, by their namespace.
  struct Attributes {
    // Written empty is not the same as not written: an empty time is no time.
    std::optional<std::string_view> begin, end, dur;
    std::string_view styleRefs, id, space, timeContainer, region;
    std::string_view frameRate, multiplier, subFrameRate, tickRate;
    StyleDefinition inline_;
  };

  void Feed(std::string_view bytes, bool last);
  void Start(const XML_Char* name, const XML_Char** attributes);
  void End();
  void Text(std::string_view text);

  // The prefix of the start tag expat refused as unbound, for the message; empty when the tag
  // cannot be seen any more.
  std::string UnboundPrefix() const;
  // Applies a referenced style: its styling to style, whether it shows to shows.
  void ApplyStyle(TextStyle& style, StyleEffect& shows, const std::string& id);
  // What the style id does where it is reached at depth; nothing for an unknown id, or beyond
  // the cut that keeps a circle of references finite.
  std::optional<StyleEffect> EffectOf(const std::string& id, size_t depth);

  // The steps of a start tag, in the order Start takes them.
  // What an element is, by its name's namespace and local part.
  Kind KindOf(std::string_view name) const;
  // A new element with what it takes over from the one it opens in.
  Element Inherit(Kind kind, std::string_view local) const;
  void ReadAttribute(Attributes& at, Kind kind, std::string_view name,
                     std::string_view value) const;
  static void ReadStylingAttribute(StyleDefinition& style, std::string_view name,
                                   std::string_view value);
  // A style element defines a style; any other element not ignored takes its styling.
  void ResolveStyle(Element& e, Attributes& at);
  // Whether e shows, from its own display and visibility and its parent's, and its region.
  void ResolveShown(Element& e, const Attributes& at, const StyleEffect& own);
  // e's interval on the document's time line from its times and its parent's interval.
  void ResolveTime(Element& e, const Attributes& at);
  // A set element switches its parent's display or visibility for its interval.
  void ApplySet(const Attributes& at, const StyleEffect& own);
  // A region in the head with its times.
  void DefineRegion(const Attributes& at);
  // begin, end and dur read against base; nothing where a time cannot be read (the repair
  // reading; badTime_ names it then). Where end lies before begin the repair reading ends it
  // where it begins, and badOrder_ says so.
  struct Times {
    long double begin = 0;
    std::optional<long double> end;  // end and dur together: the earlier
  };
  std::optional<Times> ReadTimes(const Attributes& at, long double base);
  // The repair reading's answer to a time it could not read in an element of kind.
  void LeaveOutBadlyTimed(Kind kind);
  // A closing element's end, now known, goes to the text that waited on it, and to its parent.
  void CloseTimed(Element& e);
  void Settle(const Element& e);
  // Whether a paragraph is open and read.
  bool InParagraph() const;
  // times for a piece of the paragraph, kept as long as the paragraph's pieces.
  const std::vector<TtmlInterval>* KeepTimes(const TtmlTimes& times);

  void FinishParagraph();
  // The cues of a paragraph whose ends are all known.
  void ShowParagraph(std::vector<Piece>& pieces, size_t line, size_t endLine);
  // Adds the paragraph's cue with text_, unless its end lies beyond what a cue can hold.
  void AppendCue(long double begin, long double end, size_t line, size_t endLine);
  // A time attribute; one that cannot be read fails the strict reading, and the repair reading
  // leaves the element out: badTime_ names it then.
  std::optional<long double> Time(std::string_view value);

  ReadContext& ctx_;
  XML_Parser parser_ = nullptr;
  std::optional<Failure> failure_;
  // A document in another encoding than UTF-8 is parsed in UTF-8.
  std::optional<TextRecoder> recoder_;
  std::vector<Element> open_;
  // The prefixes bound where the parser is ("" for the default namespace): expat resolves
  // names itself, and this only lets a message name the prefix it found unbound.
  std::vector<std::string> prefixes_;
  std::map<std::string, StyleDefinition, std::less<>> styles_;
  // Counts the definitions read: an effect worked out before the latest one may be out of date.
  size_t styleGeneration_ = 0;
  TtmlRates rates_;
  bool rootSeen_ = false;
  size_t serials_ = 0;
  std::optional<std::string_view> badTime_;
  std::optional<std::string> badOrder_;
  std::map<std::string, TtmlTimes, std::less<>> regions_;
  // Paragraphs held back, in the document's order; heldBackBefore_ counts those already shown.
  std::deque<HeldBackParagraph> heldBack_;
  size_t heldBackBefore_ = 0;
  // The paragraph being read: its pieces, its element's index in open_ and its first line.
  std::vector<Piece> pieces_;
  PieceTimes pieceTimes_;
  size_t paragraph_ = 0;
  size_t paragraphLine_ = 0;
  bool skipParagraph_ = false;
  // The depth below which everything is left out (an element with a time the repair reading
  // could not read); 0 for none.
  size_t skipBelow_ = 0;
  std::string text_;
};

std::optional<StyleEffect> TtmlReader::EffectOf(const std::string& id, size_t depth) {
  const auto it = styles_.find(id);
  // A style may refer to styles, never in a circle; a cut at 32 keeps a circle finite. The cut
  // makes an effect depend on the depth, so it is kept per depth.
  if (it == styles_.end() || depth > 32) return std::nullopt;
  StyleDefinition& d = it->second;
  if (d.generation != styleGeneration_) {
    d.effects.clear();
    d.generation = styleGeneration_;
  }
  if (depth < d.effects.size() && d.effects[depth]) return d.effects[depth];
  StyleEffect effect;
  for (const std::string& ref : d.references) {
    if (const auto e = EffectOf(ref, depth + 1)) effect.Over(*e);
  }
  effect.Over({.italic = d.italic,
               .bold = d.bold,
               .underline = d.underline,
               .color = d.color ? &*d.color : nullptr,
               .displayNone = d.displayNone,
               .hidden = d.hidden});
  // Indexed again, not held across the references: one of them may be this style.
  if (d.effects.size() <= depth) d.effects.resize(depth + 1);
  d.effects[depth] = effect;
  return effect;
}

void TtmlReader::ApplyStyle(TextStyle& style, StyleEffect& shows, const std::string& id) {
  const auto e = EffectOf(id, 0);
  if (!e) return;
  if (e->displayNone) shows.displayNone = e->displayNone;
  if (e->hidden) shows.hidden = e->hidden;
  if (e->italic) style.italic = *e->italic;
  if (e->bold) style.bold = *e->bold;
  if (e->underline) style.underline = *e->underline;
  if (e->color != nullptr) style.color = *e->color;
}

std::optional<long double> TtmlReader::Time(std::string_view value) {
  if (const auto t = ParseTtmlTime(value, rates_)) return t;
  if (!ctx_.Repairing()) {
    throw Failure(AtLine() + InvalidTimeMessage(value));
  }
  if (!badTime_) badTime_ = value;
  return std::nullopt;
}

// Expat hands names over as "namespace" kSeparator "local part", and a name in no namespace as
// it stands.
constexpr char kSeparator = '\x01';

struct ExpandedName {
  std::optional<std::string_view> ns;
  std::string_view local;
};

ExpandedName Expand(std::string_view name) {
  const size_t at = name.find(kSeparator);
  if (at == std::string_view::npos) return {std::nullopt, name};
  return {name.substr(0, at), name.substr(at + 1)};
}

// Whether a namespace is one of TTML's (with suffix "#styling" or "#parameter" for its
// attribute namespaces).
bool IsTtmlNamespace(std::string_view ns, std::string_view suffix) {
  for (std::string_view tt : kTtmlNamespaces) {
    if (ns.size() == tt.size() + suffix.size() && ns.starts_with(tt) &&
        ns.substr(tt.size()) == suffix) {
      return true;
    }
  }
  return false;
}

constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

Kind TtmlReader::KindOf(std::string_view name) const {
  const auto [ns, local] = Expand(name);
  // An element in no namespace is the document's own: the oldest files declare none.
  if (ns && !IsTtmlNamespace(*ns, "")) return Kind::Foreign;
  // Only the root may be tt, and the root is nothing else.
  if (open_.empty()) return local == "tt" ? Kind::Root : Kind::Other;
  static constexpr std::pair<std::string_view, Kind> kKinds[] = {
      {"head", Kind::Head},     {"styling", Kind::Styling}, {"style", Kind::Style},
      {"body", Kind::Body},     {"div", Kind::Div},         {"p", Kind::P},
      {"span", Kind::Span},     {"br", Kind::Br},           {"set", Kind::Set},
      {"region", Kind::Region},
  };
  for (const auto& [name, kind] : kKinds) {
    if (local == name) return kind;
  }
  return Kind::Other;
}

Element TtmlReader::Inherit(Kind kind, std::string_view local) const {
  Element e;
  e.kind = kind;
  if (!open_.empty()) {
    // Times, styling and white space handling go down to the children.
    const Element& parent = open_.back();
    e.begin = parent.begin;
    e.end = parent.end;
    e.waitsOn = parent.waitsOn;
    e.parentDisplay = e.display = parent.display;
    e.visibility = parent.visibility;
    e.region = parent.region;
    e.shown = parent.shown;
    e.style = parent.style;
    e.preserve = parent.preserve;
    e.ignored = parent.ignored;
  }
  if (kind == Kind::Foreign || kind == Kind::Head || kind == Kind::Set || local == "metadata") {
    e.ignored = true;
  }
  e.content = e.next = e.begin;
  e.firstPiece = pieces_.size();
  e.firstHeldBack = heldBackBefore_ + heldBack_.size();
  return e;
}

void TtmlReader::ReadAttribute(Attributes& at, Kind kind, std::string_view name,
                               std::string_view value) const {
  const auto [ns, n] = Expand(name);
  if (!ns) {
    if (name == "begin") at.begin = value;
    if (name == "end") at.end = value;
    if (name == "dur") at.dur = value;
    if (name == "style") at.styleRefs = value;
    if (name == "timeContainer") at.timeContainer = TrimXmlSpace(value);
    if (name == "region") at.region = TrimXmlSpace(value);
    // The oldest drafts named styles with a plain id.
    if (name == "id" && at.id.empty()) at.id = value;
    return;
  }
  if (*ns == kXmlNamespace) {
    if (n == "id") at.id = value;
    if (n == "space") at.space = value;
  } else if (IsTtmlNamespace(*ns, "#parameter") && kind == Kind::Root) {
    if (n == "frameRate") at.frameRate = value;
    if (n == "frameRateMultiplier") at.multiplier = value;
    if (n == "subFrameRate") at.subFrameRate = value;
    if (n == "tickRate") at.tickRate = value;
  } else if (IsTtmlNamespace(*ns, "#styling")) {
    ReadStylingAttribute(at.inline_, n, TrimXmlSpace(value));
  }
}

void TtmlReader::ReadStylingAttribute(StyleDefinition& style, std::string_view name,
                                      std::string_view value) {
  if (name == "fontStyle") style.italic = value == "italic" || value == "oblique";
  if (name == "fontWeight") style.bold = value == "bold";
  if (name == "textDecoration") {
    for (const std::string& word : SplitAtSpace(value)) {
      if (word == "underline") style.underline = true;
      if (word == "noUnderline") style.underline = false;
    }
  }
  if (name == "color") style.color = IsDefaultColor(value) ? std::string() : std::string(value);
  if (name == "display") style.displayNone = value == "none";
  if (name == "visibility") style.hidden = value == "hidden";
}

void TtmlReader::ResolveStyle(Element& e, Attributes& at) {
  if (e.kind == Kind::Style && !open_.empty() && open_.back().kind == Kind::Styling) {
    // A definition: later definitions of the same name replace earlier ones.
    at.inline_.references = SplitAtSpace(at.styleRefs);
    styles_[std::string(at.id)] = std::move(at.inline_);
    ++styleGeneration_;
    return;
  }
  if (e.ignored && e.kind != Kind::Set) return;
  // The styles referred to first, then the element's own attributes over them.
  StyleEffect shows;
  for (const std::string& ref : SplitAtSpace(at.styleRefs)) ApplyStyle(e.style, shows, ref);
  const StyleDefinition& own = at.inline_;
  if (own.italic) e.style.italic = *own.italic;
  if (own.bold) e.style.bold = *own.bold;
  if (own.underline) e.style.underline = *own.underline;
  if (own.color) e.style.color = *own.color;
  if (own.displayNone) shows.displayNone = own.displayNone;
  if (own.hidden) shows.hidden = own.hidden;
  if (e.kind == Kind::Set) {
    if (skipBelow_ == 0 && !open_.empty() && !open_.back().ignored) ApplySet(at, shows);
    return;
  }
  ResolveShown(e, at, shows);
}

// What the repair reading's report calls an element it leaves out.
std::string_view NameOf(Kind kind) {
  switch (kind) {
    case Kind::Body:
      return "Dokumentkörper";
    case Kind::Div:
      return "Abschnitt";
    case Kind::P:
      return "Absatz";
    default:
      return "span-Element";
  }
}

const TtmlTimes& Never() {
  static const TtmlTimes never = TtmlOnly(0, 0);
  return never;
}

void TtmlReader::ResolveShown(Element& e, const Attributes& at, const StyleEffect& own) {
  // display is not inherited, but none hides everything inside; visibility is inherited.
  if (own.displayNone) e.ownDisplay = *own.displayNone ? Never() : nullptr;
  e.display = TtmlBoth(e.parentDisplay, e.ownDisplay);
  if (own.hidden) e.visibility = *own.hidden ? Never() : nullptr;
  if (!at.region.empty()) {
    // A region without times, or one the head does not define, limits nothing.
    const auto it = regions_.find(at.region);
    e.region = it != regions_.end() ? it->second : nullptr;
  }
  e.shown = TtmlBoth(TtmlBoth(e.display, e.visibility), e.region);
}

std::optional<TtmlReader::Times> TtmlReader::ReadTimes(const Attributes& at, long double base) {
  badTime_.reset();
  badOrder_.reset();
  // Read in this order, so that the strict reading names the first bad one.
  long double begin = 0, end = 0, dur = 0;
  auto read = [&](const std::optional<std::string_view>& text, long double& value) {
    if (!text) return;
    if (const auto t = Time(*text)) value = *t;
  };
  read(at.begin, begin);
  read(at.end, end);
  read(at.dur, dur);
  if (badTime_) return std::nullopt;
  Times t;
  t.begin = base + begin;
  if (at.end) t.end = base + end;
  if (at.dur) t.end = std::min(t.end.value_or(kUnbounded), t.begin + dur);
  if (t.end && *t.end < t.begin) {
    // Only an end written before the begin can do this: times carry no sign.
    std::string message = "Ende '" + QuoteForMessage(at.end.value_or("")) +
                          "' liegt vor dem Beginn '" + QuoteForMessage(at.begin.value_or("")) + "'";
    if (!ctx_.Repairing()) throw Failure(AtLine() + message);
    badOrder_ = std::move(message);
    t.end = t.begin;
  }
  return t;
}

void TtmlReader::ResolveTime(Element& e, const Attributes& at) {
  // Only body, div, p and span have times (set and region read theirs apart).
  const bool timed =
      e.kind == Kind::Body || e.kind == Kind::Div || e.kind == Kind::P || e.kind == Kind::Span;
  if (!timed || e.ignored || skipBelow_ != 0) return;
  e.seq = at.timeContainer == "seq";
  // e holds its parent's interval still. In a sequential container a child begins where the
  // one before it ended, and its times count from there.
  const Element* parent = open_.empty() ? nullptr : &open_.back();
  const bool inSeq = parent != nullptr && parent->seq;
  const long double base = inSeq ? parent->next : e.begin;
  const long double parentEnd = e.end;
  e.begin = base;
  if (at.begin || at.end || at.dur) {
    const auto t = ReadTimes(at, base);
    if (badOrder_) {
      // It never shows, and the next child of a sequence begins where it began.
      ctx_.report->Skipped(Line(),
                           *badOrder_ + ", " + std::string(NameOf(e.kind)) + " ausgelassen");
      e.begin = t->begin;
      e.end = std::min(t->begin, parentEnd);
      e.timedEnd = true;
      e.waitsOn = 0;
      e.content = e.next = e.begin;
      return;
    }
    if (!t) {
      // Left out (with its paragraph or everything in it); within it, and for a sequence, it
      // counts as untimed.
      LeaveOutBadlyTimed(e.kind);
      if (inSeq) e.waitsOn = e.serial;
      e.content = e.next = e.begin;
      return;
    }
    e.begin = t->begin;
    if (t->end) {
      e.end = std::min(*t->end, parentEnd);
      e.timedEnd = true;
      // Its parent's end, still open, can only come later: it is at least this one.
      e.waitsOn = 0;
    }
  }
  // Without an end of its own a child of a sequence lasts as long as its timed content; in a
  // parallel container it lasts as long as its parent.
  if (!e.timedEnd && inSeq) e.waitsOn = e.serial;
  e.content = e.next = e.begin;
}

void TtmlReader::ApplySet(const Attributes& at, const StyleEffect& own) {
  if (!own.displayNone && !own.hidden) return;
  Element& target = open_.back();
  const auto t = ReadTimes(at, target.begin);
  if (!t || badOrder_) {
    const std::string why = badTime_ ? InvalidTimeMessage(*badTime_) : *badOrder_;
    ctx_.report->Skipped(Line(), why + ", set-Element ausgelassen");
    return;
  }
  // Without an end it switches until its parent ends, which clips everything anyway.
  const TtmlTimes during = TtmlOnly(t->begin, t->end.value_or(kUnbounded));
  if (own.displayNone) {
    target.ownDisplay = *own.displayNone ? TtmlWithout(target.ownDisplay, during)
                                         : TtmlEither(target.ownDisplay, during);
    target.display = TtmlBoth(target.parentDisplay, target.ownDisplay);
  }
  if (own.hidden) {
    target.visibility = *own.hidden ? TtmlWithout(target.visibility, during)
                                    : TtmlEither(target.visibility, during);
  }
  target.shown = TtmlBoth(TtmlBoth(target.display, target.visibility), target.region);
}

void TtmlReader::DefineRegion(const Attributes& at) {
  if (at.id.empty()) return;
  TtmlTimes& region = regions_[std::string(at.id)];
  region = nullptr;
  if (!at.begin && !at.end && !at.dur) return;
  // A region's times count from the document's begin.
  const auto t = ReadTimes(at, 0);
  if (!t || badOrder_) {
    const std::string why = badTime_ ? InvalidTimeMessage(*badTime_) : *badOrder_;
    ctx_.report->Skipped(Line(), why + ", Zeiten des Bereichs nicht beachtet");
    return;
  }
  region = TtmlOnly(t->begin, t->end.value_or(kUnbounded));
}

void TtmlReader::LeaveOutBadlyTimed(Kind kind) {
  const std::string message = InvalidTimeMessage(*badTime_) + ", ";
  if (kind == Kind::P || kind == Kind::Span) {
    // A span's text belongs to its paragraph: the paragraph goes as a whole.
    skipParagraph_ = true;
    ctx_.report->Skipped(Line(), message + "Absatz ausgelassen");
    return;
  }
  // The element about to be opened, with everything in it.
  skipBelow_ = open_.size() + 1;
  ctx_.report->Skipped(Line(), message + std::string(NameOf(kind)) + " ausgelassen");
}

void TtmlReader::CloseTimed(Element& e) {
  if (e.waitsOn == e.serial) {
    e.end = std::min(e.content, e.end);
    Settle(e);
  }
  // What it adds to its parent's timed content: its end where it has one of its own, else the
  // end of its own timed content.
  const long double end = e.timedEnd || e.waitsOn == e.serial ? e.end : std::min(e.content, e.end);
  if (open_.size() < 2) return;
  Element& parent = open_[open_.size() - 2];
  parent.content = std::max(parent.content, end);
  if (parent.seq) parent.next = end;
}

void TtmlReader::Settle(const Element& e) {
  auto settle = [&](Piece& piece) {
    if (piece.waitsOn != e.serial) return false;
    piece.end = std::min(piece.end, e.end);
    piece.waitsOn = 0;
    return true;
  };
  if (e.kind == Kind::P || e.kind == Kind::Span) {
    for (size_t i = e.firstPiece; i < pieces_.size(); ++i) settle(pieces_[i]);
  }
  // Only paragraphs held back since e opened can wait on it.
  for (size_t k = std::max(e.firstHeldBack, heldBackBefore_) - heldBackBefore_;
       k < heldBack_.size(); ++k) {
    HeldBackParagraph& held = heldBack_[k];
    for (Piece& piece : held.pieces) {
      if (settle(piece)) --held.waiting;
    }
  }
  while (!heldBack_.empty() && heldBack_.front().waiting == 0) {
    HeldBackParagraph& held = heldBack_.front();
    ShowParagraph(held.pieces, held.line, held.endLine);
    heldBack_.pop_front();
    ++heldBackBefore_;
  }
}

const std::vector<TtmlInterval>* TtmlReader::KeepTimes(const TtmlTimes& times) {
  if (!times) return nullptr;
  // Pieces in a row mostly share their element's, or their paragraph's, times.
  if (pieceTimes_.empty() || pieceTimes_.back() != times) pieceTimes_.push_back(times);
  return times.get();
}

bool TtmlReader::InParagraph() const {
  return skipBelow_ == 0 && paragraph_ < open_.size() && open_[paragraph_].kind == Kind::P;
}

void TtmlReader::Start(const XML_Char* name, const XML_Char** attributes) {
  const Kind kind = KindOf(name);
  Element e = Inherit(kind, Expand(name).local);
  e.serial = ++serials_;

  Attributes at;
  for (const XML_Char** a = attributes; *a != nullptr; a += 2) ReadAttribute(at, kind, a[0], a[1]);
  if (at.space == "preserve") e.preserve = true;
  if (at.space == "default") e.preserve = false;

  if (kind == Kind::Root) {
    rootSeen_ = true;
    rates_ = TtmlRatesOf(at.frameRate, at.multiplier, at.subFrameRate, at.tickRate);
  }
  if (kind == Kind::Region && skipBelow_ == 0) DefineRegion(at);
  ResolveStyle(e, at);
  if (kind == Kind::P && skipBelow_ == 0) {
    pieces_.clear();
    pieceTimes_.clear();
    e.firstPiece = 0;
    paragraph_ = open_.size();
    paragraphLine_ = Line();
    skipParagraph_ = false;
  }
  ResolveTime(e, at);
  if (kind == Kind::Br && !e.ignored && InParagraph()) {
    Piece piece;
    piece.lineBreak = true;
    piece.begin = e.begin;
    piece.end = e.end;
    piece.waitsOn = e.waitsOn;
    piece.shown = KeepTimes(e.shown);
    pieces_.push_back(std::move(piece));
  }
  open_.push_back(std::move(e));
}

void TtmlReader::Text(std::string_view text) {
  if (open_.empty() || skipBelow_ != 0) return;
  const Element& e = open_.back();
  if (e.ignored || paragraph_ >= open_.size() || open_[paragraph_].kind != Kind::P) return;
  if (e.kind != Kind::P && e.kind != Kind::Span && e.kind != Kind::Other) return;
  // Text right inside a sequence takes no time of its own, so it never shows.
  if (e.seq) return;
  if (!pieces_.empty() && e.lastPiece == pieces_.size() - 1) {
    pieces_.back().text.append(text);
    return;
  }
  open_.back().lastPiece = pieces_.size();
  Piece piece;
  piece.text = text;
  piece.preserve = e.preserve;
  piece.style = e.style;
  piece.begin = e.begin;
  piece.end = e.end;
  piece.waitsOn = e.waitsOn;
  piece.shown = KeepTimes(e.shown);
  pieces_.push_back(std::move(piece));
}

void TtmlReader::End() {
  if (open_.empty()) return;
  Element& e = open_.back();
  const bool timed =
      e.kind == Kind::Body || e.kind == Kind::Div || e.kind == Kind::P || e.kind == Kind::Span;
  if (timed && !e.ignored && (skipBelow_ == 0 || open_.size() <= skipBelow_)) CloseTimed(e);
  if (open_.back().kind == Kind::P && open_.size() - 1 == paragraph_ && skipBelow_ == 0) {
    if (!skipParagraph_) FinishParagraph();
    pieces_.clear();
    paragraph_ = std::numeric_limits<size_t>::max();
  }
  if (skipBelow_ == open_.size()) skipBelow_ = 0;
  open_.pop_back();
  // Each closing element moves the progress on: a paragraph is seldom more than a few lines.
  if (open_.size() <= 3) ctx_.ShowProgress(static_cast<int64_t>(Line()));
}

// A time of any size as hh:mm:ss.mmm, for messages.
std::string ClockText(long double ms) {
  const int64_t whole = RoundHalfAwayFromZero(std::min<long double>(ms, 1e15L));
  std::string text;
  AppendPadded(text, whole / 3600000, 2);
  text += ':';
  AppendPadded(text, whole / 60000 % 60, 2);
  text += ':';
  AppendPadded(text, whole / 1000 % 60, 2);
  text += '.';
  AppendPadded(text, whole % 1000, 3);
  return text;
}

// Escapes text for the cue list, whose texts are markup: "&", "<" and ">" as references.
void AppendEscaped(std::string& out, std::string_view text) {
  for (char ch : text) {
    switch (ch) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out.push_back(ch);
    }
  }
}

// The tags of a styling in the order they open: <i>, <b>, <u>, <font color>.
std::vector<std::pair<std::string, std::string_view>> TagsOf(const TextStyle& s) {
  std::vector<std::pair<std::string, std::string_view>> tags;
  if (s.italic) tags.emplace_back("<i>", "</i>");
  if (s.bold) tags.emplace_back("<b>", "</b>");
  if (s.underline) tags.emplace_back("<u>", "</u>");
  if (!s.color.empty()) {
    std::string open = "<font color=\"";
    AppendEscaped(open, s.color);
    open += "\">";
    tags.emplace_back(std::move(open), "</font>");
  }
  return tags;
}

// From one styling to the next with tags that nest: the open tags the next styling begins
// with stay open, the others close, the missing ones open.
void ChangeStyle(std::string& out, const TextStyle& from, const TextStyle& to) {
  const auto open = TagsOf(from);
  const auto next = TagsOf(to);
  size_t kept = 0;
  while (kept < open.size() && kept < next.size() && open[kept].first == next[kept].first) ++kept;
  for (size_t i = open.size(); i > kept; --i) out += open[i - 1].second;
  for (size_t i = kept; i < next.size(); ++i) out += next[i].first;
}

// A stretch of a line in one styling, its blanks already as the white space handling leaves them.
struct Run {
  std::string text;
  TextStyle style;
  bool preserve = false;
};
using RunLine = std::vector<Run>;

bool HasNonBlank(const std::string& text) {
  return text.find_first_not_of(' ') != std::string::npos;
}

// The lines of a paragraph as it shows, and the interval its visible text shows in.
struct ShownParagraph {
  std::vector<RunLine> lines = std::vector<RunLine>(1);
  long double begin = kUnbounded;
  long double end = -kUnbounded;
  bool visible = false;
};

// Whether a blank in default white space handling collapses into one before it, in the run
// being built or in the line's last run with text.
bool BlankCollapses(const Run& run, const RunLine& line) {
  const std::string* before = !run.text.empty() ? &run.text : nullptr;
  for (auto it = line.rbegin(); before == nullptr && it != line.rend(); ++it) {
    if (!it->text.empty()) before = &it->text;
  }
  return before == nullptr || before->back() == ' ';
}

// Adds a piece of text to the paragraph's lines. Default white space handling: every blank, tab
// and line end is a blank, runs of them one; under xml:space="preserve" a line end breaks the
// line and the rest stays.
void AddTextPiece(std::vector<RunLine>& lines, const Piece& piece) {
  RunLine* line = &lines.back();
  const Run fresh{.text = {}, .style = piece.style, .preserve = piece.preserve};
  Run run = fresh;
  for (char ch : piece.text) {
    if (piece.preserve && ch == '\n') {
      line->push_back(std::move(run));
      lines.emplace_back();
      line = &lines.back();
      run = fresh;
    } else if (piece.preserve || !IsXmlSpace(ch)) {
      run.text.push_back(ch);
    } else if (!BlankCollapses(run, *line)) {
      run.text.push_back(' ');
    }
  }
  line->push_back(std::move(run));
}

// Pieces in an empty interval show nothing; only pieces with more than white space count for
// the paragraph's interval.
ShownParagraph ShowPieces(const std::vector<Piece>& pieces) {
  ShownParagraph shown;
  for (const Piece& piece : pieces) {
    if (!(piece.begin < piece.end)) continue;
    if (piece.lineBreak) {
      shown.lines.emplace_back();
      continue;
    }
    AddTextPiece(shown.lines, piece);
    if (piece.text.find_first_not_of(" \t\r\n") != std::string::npos) {
      shown.visible = true;
      shown.begin = std::min(shown.begin, piece.begin);
      shown.end = std::max(shown.end, piece.end);
    }
  }
  return shown;
}

// Writes the cue text of a paragraph's lines: the tags of the other formats, opened and closed
// only where the styling changes, so that "<i>a b</i>" stays one tag.
class CueTextWriter {
 public:
  explicit CueTextWriter(std::string& out) : out_(out) {}

  void AppendLine(RunLine& line, bool first) {
    if (!first) BreakLine(line);
    // Blanks of the default handling at a line's ends show nothing.
    size_t from = 0, to = line.size();
    while (from < to && line[from].text.empty()) ++from;
    while (to > from && line[to - 1].text.empty()) --to;
    for (size_t i = from; i < to; ++i) {
      Run& r = line[i];
      // The default handling drops a blank at a line's end (one at its start never got in);
      // preserved ones stay.
      if (i + 1 == to && !r.preserve) {
        while (!r.text.empty() && r.text.back() == ' ') r.text.pop_back();
      }
      if (r.text.empty()) continue;
      if (!HasNonBlank(r.text)) {
        StyleBlanks(r, NextStyle(line, i + 1, to));
      } else if (!(r.style == open_)) {
        StyleText(r);
      }
      AppendEscaped(out_, r.text);
    }
  }

  void Finish() { ChangeTo(TextStyle()); }

 private:
  // The styling of the first run with text in line[from, to), or nullptr.
  static const TextStyle* NextStyle(const RunLine& line, size_t from, size_t to) {
    for (size_t j = from; j < to; ++j) {
      if (HasNonBlank(line[j].text)) return &line[j].style;
    }
    return nullptr;
  }

  void ChangeTo(const TextStyle& style) {
    ChangeStyle(out_, open_, style);
    open_ = style;
  }

  // Tags close before a line break when the next line does not go on in their styling.
  void BreakLine(const RunLine& next) {
    const TextStyle* style = NextStyle(next, 0, next.size());
    if (style != nullptr && !(*style == open_)) ChangeTo(TextStyle());
    out_ += "<br>";
  }

  // Blanks between two runs of one styling stay inside it: "<i>a b</i>", not
  // "<i>a</i> <i>b</i>"; elsewhere they keep their own.
  void StyleBlanks(const Run& r, const TextStyle* next) {
    if (!(next != nullptr && *next == open_) && !(r.style == open_)) ChangeTo(r.style);
  }

  // Blanks before a tag that only opens go ahead of it: "a <i>b</i>".
  void StyleText(Run& r) {
    const auto before = TagsOf(open_);
    const auto after = TagsOf(r.style);
    const bool opensOnly =
        before.size() < after.size() && std::equal(before.begin(), before.end(), after.begin());
    const size_t lead = r.text.find_first_not_of(' ');
    if (opensOnly && lead > 0) {
      out_.append(lead, ' ');
      r.text.erase(0, lead);
    }
    ChangeTo(r.style);
  }

  std::string& out_;
  TextStyle open_;
};

// The text lines as CueTextWriter writes them, in text.
void WriteCueText(std::vector<RunLine>& lines, std::string& text) {
  text.clear();
  CueTextWriter writer(text);
  bool first = true;
  for (RunLine& line : lines) {
    writer.AppendLine(line, first);
    first = false;
  }
  writer.Finish();
}

// Whether every piece that shows at all shows in one interval, always: what most documents
// write, one cue as it always was.
bool ShowsAsOne(const std::vector<Piece>& pieces) {
  const Piece* one = nullptr;
  for (const Piece& piece : pieces) {
    if (!(piece.begin < piece.end)) continue;
    if (piece.shown) return false;
    if (one == nullptr) one = &piece;
    if (piece.begin != one->begin || piece.end != one->end) return false;
  }
  return true;
}

// What a paragraph shows from moment to moment: one entry for each stretch of time in which
// its text stays the same.
struct Showing {
  long double begin;
  long double end;
  std::string text;
};

bool HasNonBlankRun(const RunLine& line) {
  return std::any_of(line.begin(), line.end(), [](const Run& r) { return HasNonBlank(r.text); });
}

// Where a piece begins or ends showing.
struct Edge {
  long double at;
  bool begins;  // ends go first where both meet
  size_t piece;
};

// The edges of every stretch of time each piece shows in, in time order.
std::vector<Edge> EdgesOf(const std::vector<Piece>& pieces) {
  std::vector<Edge> edges;
  auto add = [&](long double from, long double to, size_t i) {
    if (!(from < to)) return;
    edges.push_back({from, true, i});
    edges.push_back({to, false, i});
  };
  for (size_t i = 0; i < pieces.size(); ++i) {
    const Piece& piece = pieces[i];
    if (!piece.shown) {
      add(piece.begin, piece.end, i);
      continue;
    }
    for (const TtmlInterval& when : *piece.shown) {
      add(std::max(when.begin, piece.begin), std::min(when.end, piece.end), i);
    }
  }
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) {
    return a.at != b.at ? a.at < b.at : a.begins < b.begins;
  });
  return edges;
}

// What a piece is to the sweep: text that shows, a line break, blanks kept as written, or
// blanks that the default handling collapses.
enum class Role { Text, Break, Kept, Blank };

Role RoleOf(const Piece& piece) {
  if (piece.lineBreak) return Role::Break;
  if (piece.text.find_first_not_of(" \t\r\n") != std::string::npos) return Role::Text;
  return piece.preserve ? Role::Kept : Role::Blank;
}

// The pieces showing at one time, in the document's order: the text among them, the rest that
// may change the lines (breaks, kept blanks), and the collapsing blanks apart.
struct ShowingNow {
  std::set<size_t> text, lines, blanks;

  std::set<size_t>& Of(Role role) {
    if (role == Role::Text) return text;
    return role == Role::Blank ? blanks : lines;
  }
};

// The cue text of the pieces showing, in the document's order; nothing when none of them has
// more than white space. A line that shows nothing at this time (its text not there yet, or no
// longer) is left out at the ends, so that no cue begins or ends with an empty line.
//
// Only the pieces from the line of the first text to the line of the last count, and of the
// collapsing blanks between two of them only the first (the rest collapse into it): the work
// stays in proportion to the text, however many pieces show nothing.
std::string TextOfShowing(const std::vector<Piece>& pieces, const ShowingNow& now) {
  std::vector<size_t> order;
  const size_t first = *now.text.begin(), last = *now.text.rbegin();
  // Kept blanks on the first text's line, before it.
  auto back = now.lines.lower_bound(first);
  while (back != now.lines.begin() && !pieces[*std::prev(back)].lineBreak) --back;
  for (auto it = back; it != now.lines.end() && *it < first; ++it) order.push_back(*it);
  // From the first text to the last, the lines between merged in.
  auto text = now.text.begin();
  auto line = now.lines.lower_bound(first);
  while (text != now.text.end() || (line != now.lines.end() && *line < last)) {
    if (text != now.text.end() && (line == now.lines.end() || *text < *line)) {
      order.push_back(*text++);
    } else {
      order.push_back(*line++);
    }
  }
  // Kept blanks on the last text's line, after it.
  for (; line != now.lines.end() && !pieces[*line].lineBreak; ++line) order.push_back(*line);

  std::vector<RunLine> lines(1);
  size_t before = first;
  for (size_t i : order) {
    if (i > before) {
      const auto blank = now.blanks.upper_bound(before);
      if (blank != now.blanks.end() && *blank < i) AddTextPiece(lines, pieces[*blank]);
    }
    before = i;
    if (pieces[i].lineBreak) {
      lines.emplace_back();
    } else {
      AddTextPiece(lines, pieces[i]);
    }
  }
  while (lines.size() > 1 && !HasNonBlankRun(lines.back())) lines.pop_back();
  auto firstShown = lines.begin();
  while (!HasNonBlankRun(*firstShown)) ++firstShown;
  lines.erase(lines.begin(), firstShown);
  std::string out;
  WriteCueText(lines, out);
  return out;
}

// A sweep over the times where pieces begin and end, with the pieces showing in between.
std::vector<Showing> ShowOverTime(const std::vector<Piece>& pieces) {
  const std::vector<Edge> edges = EdgesOf(pieces);
  std::vector<Showing> showings;
  ShowingNow now;
  for (size_t k = 0; k < edges.size();) {
    const long double at = edges[k].at;
    for (; k < edges.size() && edges[k].at == at; ++k) {
      std::set<size_t>& set = now.Of(RoleOf(pieces[edges[k].piece]));
      if (edges[k].begins) {
        set.insert(edges[k].piece);
      } else {
        set.erase(edges[k].piece);
      }
    }
    if (k == edges.size() || now.text.empty()) continue;
    std::string text = TextOfShowing(pieces, now);
    const long double until = edges[k].at;
    if (!showings.empty() && showings.back().end == at && showings.back().text == text) {
      showings.back().end = until;
    } else {
      showings.push_back({at, until, std::move(text)});
    }
  }
  return showings;
}

void TtmlReader::FinishParagraph() {
  size_t waiting = 0;
  for (const Piece& piece : pieces_) waiting += piece.waitsOn != 0 ? 1 : 0;
  if (waiting == 0 && heldBack_.empty()) {
    ShowParagraph(pieces_, paragraphLine_, Line());
    return;
  }
  heldBack_.push_back(
      {std::move(pieces_), std::move(pieceTimes_), paragraphLine_, Line(), waiting});
  pieces_ = {};
  pieces_.reserve(16);
  pieceTimes_ = {};
}

void TtmlReader::ShowParagraph(std::vector<Piece>& pieces, size_t line, size_t endLine) {
  if (ShowsAsOne(pieces)) {
    ShownParagraph shown = ShowPieces(pieces);
    if (!shown.visible) return;
    if (shown.end == kUnbounded) {
      if (ctx_.Repairing()) ctx_.report->Skipped(line, "Absatz ohne Ende ausgelassen");
      return;
    }
    WriteCueText(shown.lines, text_);
    AppendCue(shown.begin, shown.end, line, endLine);
    return;
  }
  std::vector<Showing> showings = ShowOverTime(pieces);
  // Text that shows until no end, as in one cue: the paragraph goes as a whole.
  if (!showings.empty() && showings.back().end == kUnbounded) {
    if (ctx_.Repairing()) ctx_.report->Skipped(line, "Absatz ohne Ende ausgelassen");
    return;
  }
  for (Showing& s : showings) {
    text_ = std::move(s.text);
    AppendCue(s.begin, s.end, line, endLine);
  }
}

void TtmlReader::AppendCue(long double begin, long double end, size_t line, size_t endLine) {
  if (end > kLargestTimeMs) {
    const std::string message = TimeTooLargeMessage(ClockText(end));
    if (!ctx_.Repairing()) throw Failure("Zeile " + std::to_string(endLine) + ": " + message);
    ctx_.report->Skipped(line, message + ", Absatz ausgelassen");
    return;
  }
  char number[24];
  ctx_.cues.AppendLine(IntToChars(number, ctx_.retimer.RetimeFraction(begin)));
  ctx_.cues.AppendLine(IntToChars(number, ctx_.retimer.RetimeFraction(end)));
  ctx_.cues.AppendLine(text_);
}

std::string TtmlReader::UnboundPrefix() const {
  int offset = 0;
  int size = 0;
  const char* context = XML_GetInputContext(parser_, &offset, &size);
  if (context == nullptr || offset < 0 || offset >= size) return {};
  // The refused start tag begins where expat stopped: its name, then its attributes' names.
  const std::string_view tag(context + offset, static_cast<size_t>(size - offset));
  size_t i = tag.starts_with('<') ? 1 : 0;
  while (i < tag.size() && tag[i] != '>' && tag[i] != '/') {
    const size_t from = i;
    while (i < tag.size() && !IsXmlSpace(tag[i]) && tag[i] != '=' && tag[i] != '>' &&
           tag[i] != '/') {
      ++i;
    }
    const std::string_view name = tag.substr(from, i - from);
    const size_t colon = name.find(':');
    if (colon != std::string_view::npos) {
      const std::string_view prefix = name.substr(0, colon);
      if (prefix != "xml" && prefix != "xmlns" &&
          std::find(prefixes_.begin(), prefixes_.end(), prefix) == prefixes_.end()) {
        return std::string(prefix);
      }
    }
    while (i < tag.size() && IsXmlSpace(tag[i])) ++i;
    if (i < tag.size() && tag[i] == '=') {
      ++i;
      while (i < tag.size() && IsXmlSpace(tag[i])) ++i;
      if (i >= tag.size()) break;
      const size_t close = tag.find(tag[i], i + 1);
      if (close == std::string_view::npos) break;
      i = close + 1;
      while (i < tag.size() && IsXmlSpace(tag[i])) ++i;
    }
  }
  return {};
}

void TtmlReader::Feed(std::string_view bytes, bool last) {
  std::string converted;
  if (recoder_) {
    converted = recoder_->Convert(bytes);
    bytes = converted;
  }
  // Expat counts in int: a line of gigabytes goes in pieces.
  constexpr size_t kPiece = size_t{1} << 30;
  bool ok = true;
  do {
    const std::string_view piece = bytes.substr(0, kPiece);
    bytes.remove_prefix(piece.size());
    const bool final = last && bytes.empty();
    ok = XML_Parse(parser_, piece.data(), static_cast<int>(piece.size()),
                   final ? XML_TRUE : XML_FALSE) == XML_STATUS_OK;
  } while (ok && !bytes.empty());
  if (ok) return;
  if (failure_) throw *failure_;
  const XML_Error code = XML_GetErrorCode(parser_);
  std::string reason;
  switch (code) {
    case XML_ERROR_UNDEFINED_ENTITY:
      reason =
          "unbekannte Entität: nur &lt; &gt; &amp; &quot; &apos; und Zeichenreferenzen "
          "werden gelesen";
      break;
    case XML_ERROR_NO_ELEMENTS:
      reason = "kein Element";
      break;
    case XML_ERROR_UNBOUND_PREFIX:
      if (const std::string prefix = UnboundPrefix(); !prefix.empty()) {
        reason =
            "kein gültiges XML: das Präfix '" + QuoteForMessage(prefix) + "' ist nicht deklariert";
      } else {
        reason = "kein gültiges XML: ein Präfix ist nicht deklariert";
      }
      break;
    default:
      reason = std::string("kein wohlgeformtes XML (") + XML_ErrorString(code) + ")";
  }
  throw Failure(AtLine() + reason);
}

void TtmlReader::Run() {
  // Expat parses UTF-8: the input goes in decoded by the run's one decision (a mark, the
  // user's choice, the declaration), and the cues come out in UTF-8 (the row says so), so that
  // a character the declared code page cannot hold is never lost here.
  const LineBuffer& lines = ctx_.lines;
  const std::string encoding = ctx_.encoding ? ctx_.encoding().name : std::string("UTF-8");
  if (encoding != "UTF-8") recoder_.emplace(encoding, "UTF-8");
  parser_ = XML_ParserCreateNS("UTF-8", kSeparator);
  if (parser_ == nullptr) throw Failure(std::string(kOutOfMemory));
  XML_SetUserData(parser_, this);
  XML_SetElementHandler(parser_, OnStart, OnEnd);
  XML_SetCharacterDataHandler(parser_, OnText);
  XML_SetNamespaceDeclHandler(parser_, OnNamespaceStart, OnNamespaceEnd);
  XML_SetStartDoctypeDeclHandler(parser_, OnDoctype);
  XML_SetEntityDeclHandler(parser_, OnEntityDeclaration);
  // No external entity is ever read: there is no handler that would, and parameter entities
  // are not even parsed.
  XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
  pieces_.reserve(16);
  paragraph_ = std::numeric_limits<size_t>::max();
  const size_t count = lines.Count();
  // Line by line with the line ends put back, so that expat's line numbers are the file's.
  for (size_t i = 0; i < count; ++i) {
    Feed(lines[i], false);
    if (i + 1 < count) Feed("\n", false);
  }
  Feed({}, true);
  if (failure_) throw *failure_;
  // Every element has closed, so nothing waits any more.
  for (HeldBackParagraph& held : heldBack_) ShowParagraph(held.pieces, held.line, held.endLine);
  if (!rootSeen_) throw Failure("Zeile 1: das Dokument hat kein tt-Element");
}

}  // namespace

ReadResult ReadTtml(ReadContext& ctx) {
  ctx.cues.Reserve(ctx.lines.Count());
  TtmlReader reader(ctx);
  reader.Run();
  return {};
}

}  // namespace velmora
