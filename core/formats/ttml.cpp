#include "core/formats/ttml.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/cuelist.h"
#include "core/cuetext.h"
#include "core/formats/ttmltime.h"
#include "core/numbers.h"
#include "core/text.h"

namespace velmora {

namespace {

// What detection learns from a document's opening: whether its root is tt in one of TTML's
// namespaces (or in none), and the encoding its XML declaration names.
struct Opening {
  bool ttRoot = false;
  std::optional<std::string> declaredEncoding;
};

// Runs expat over the lines from first on until the root's start tag and stops there. The
// bytes are taken as ISO-8859-1, which every byte is, whatever the document declares: only the
// markup of the opening counts, and that is ASCII. A document type declaration is passed over
// here (no entity of it is ever read from outside, and its parameter entities are not parsed),
// so that the reader refuses it with its own words.
class OpeningProbe {
 public:
  OpeningProbe() : parser_(XML_ParserCreateNS("ISO-8859-1", '\x01')) {
    if (parser_ == nullptr) return;
    XML_SetUserData(parser_, this);
    XML_SetXmlDeclHandler(parser_, OnDeclaration);
    XML_SetStartElementHandler(parser_, OnRoot);
    XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
  }
  ~OpeningProbe() {
    if (parser_ != nullptr) XML_ParserFree(parser_);
  }
  OpeningProbe(const OpeningProbe&) = delete;
  OpeningProbe& operator=(const OpeningProbe&) = delete;

  Opening Read(const LineBuffer& lines, size_t first) {
    if (parser_ == nullptr) return {};
    // Line by line: the prolog may be long, but the parse stops at the root or at the first
    // thing no XML document has, which for most files is their first byte.
    for (size_t i = first; i < lines.Count() && !done_; ++i) {
      const std::string_view line = lines[i];
      if (!Feed(line) || !Feed("\n")) break;
    }
    return opening_;
  }

 private:
  static void XMLCALL OnDeclaration(void* self, const XML_Char* /*version*/,
                                    const XML_Char* encoding, int /*standalone*/) {
    if (encoding != nullptr) static_cast<OpeningProbe*>(self)->opening_.declaredEncoding = encoding;
  }
  static void XMLCALL OnRoot(void* self, const XML_Char* name, const XML_Char** /*attributes*/) {
    auto* probe = static_cast<OpeningProbe*>(self);
    const std::string_view n = name;
    const size_t at = n.find('\x01');
    const std::string_view local = at == std::string_view::npos ? n : n.substr(at + 1);
    probe->opening_.ttRoot =
        local == "tt" && (at == std::string_view::npos ||
                          std::find(std::begin(kTtmlNamespaces), std::end(kTtmlNamespaces),
                                    n.substr(0, at)) != std::end(kTtmlNamespaces));
    probe->done_ = true;
    XML_StopParser(probe->parser_, XML_FALSE);
  }

  bool Feed(std::string_view bytes) {
    // Expat counts in int: a line of gigabytes goes in pieces.
    constexpr size_t kPiece = size_t{1} << 30;
    do {
      const std::string_view piece = bytes.substr(0, kPiece);
      bytes.remove_prefix(piece.size());
      if (XML_Parse(parser_, piece.data(), static_cast<int>(piece.size()), XML_FALSE) !=
          XML_STATUS_OK) {
        return false;
      }
    } while (!bytes.empty());
    return true;
  }

  XML_Parser parser_;
  Opening opening_;
  bool done_ = false;
};

Opening ReadOpening(const LineBuffer& lines, size_t first) {
  OpeningProbe probe;
  return probe.Read(lines, first);
}

bool IsReference(std::string_view s) {
  // s starts with "&": a predefined entity or a character reference.
  for (std::string_view entity : {"&lt;", "&gt;", "&amp;", "&quot;", "&apos;"}) {
    if (s.starts_with(entity)) return true;
  }
  if (!s.starts_with("&#")) return false;
  size_t i = 2;
  const bool hex = i < s.size() && s[i] == 'x';
  if (hex) ++i;
  const size_t from = i;
  uint32_t cp = 0;
  while (i < s.size() && i - from < 8) {
    const char ch = AsciiLower(s[i]);
    int digit = -1;
    if (ch >= '0' && ch <= '9') digit = ch - '0';
    if (hex && ch >= 'a' && ch <= 'f') digit = ch - 'a' + 10;
    if (digit < 0) break;
    cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
    ++i;
  }
  // Only characters XML can hold: no control codes, surrogates or the two non-characters.
  const bool allowed = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
                       (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
  return i > from && i < s.size() && s[i] == ';' && allowed;
}

// The length of a valid UTF-8 character XML can hold at s's start, or 0.
size_t XmlCharacterLength(std::string_view s) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = b(0);
  if (c < 0x80) return c >= 0x20 || c == '\t' ? 1 : 0;
  size_t n;
  uint32_t cp;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (s.size() < n) return 0;
  for (size_t i = 1; i < n; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i) & 0x3F);
  }
  const bool shortest = (n == 2) || (n == 3 && cp >= 0x800) || (n == 4 && cp >= 0x10000);
  const bool allowed =
      cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF) && cp != 0xFFFE && cp != 0xFFFF;
  return shortest && allowed ? n : 0;
}

// Appends text as XML character data: "&" stays where it begins a reference (the cue list's
// texts of SAMI, WebVTT and TTML hold them), "<" and ">" can no longer be tags here.
void AppendXmlText(std::string& out, std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const char ch = text[i];
    if (ch == '&' && text.substr(i).starts_with("&nbsp;")) {
      // SAMI's blank that does not break: XML knows it by its number only.
      out += "\xC2\xA0";
      i += 6;
    } else if (ch == '&') {
      out += IsReference(text.substr(i)) ? "&" : "&amp;";
      ++i;
    } else if (ch == '<') {
      out += "&lt;";
      ++i;
    } else if (ch == '>') {
      out += "&gt;";
      ++i;
    } else if (const size_t n = XmlCharacterLength(text.substr(i)); n > 0) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      // A byte that is no character, or one XML forbids (a control code).
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
}

// The styling of a run of text as the cue text's tags set it.
struct Styling {
  int italic = 0;
  int bold = 0;
  int underline = 0;
  // The colours of the open <font> tags, the innermost last; one without a colour repeats the
  // one around it, so that each </font> takes back exactly its own.
  std::vector<std::string> colors;
  std::string_view Color() const { return colors.empty() ? std::string_view() : colors.back(); }
  bool Plain() const { return italic == 0 && bold == 0 && underline == 0 && Color().empty(); }
};

// Writes a colour as TTML reads it: "#rrggbb" and the names stay as they are written; anything
// with a character XML attributes or TTML colours cannot have is left out.
bool IsWritableColor(std::string_view color) {
  return std::all_of(color.begin(), color.end(), [](char ch) {
    return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
           ch == '#' || ch == '(' || ch == ')' || ch == ',' || ch == ' ';
  });
}

void OpenSpan(std::string& out, const Styling& s) {
  out += "<span";
  if (s.italic > 0) out += " tts:fontStyle=\"italic\"";
  if (s.bold > 0) out += " tts:fontWeight=\"bold\"";
  if (s.underline > 0) out += " tts:textDecoration=\"underline\"";
  if (!s.Color().empty()) {
    out += " tts:color=\"";
    out += s.Color();
    out += '"';
  }
  out += '>';
}

// Text the default white space handling would change: a tab, a blank at a line's start or end,
// two blanks in a row.
bool NeedsPreserve(std::string_view text) {
  size_t lineStart = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    const bool lineEnd = i == text.size() || text.substr(i).starts_with("<br>") ||
                         text.substr(i).starts_with("<BR>");
    if (lineEnd) {
      const std::string_view line = text.substr(lineStart, i - lineStart);
      if (!line.empty() && (line.front() == ' ' || line.back() == ' ')) return true;
      lineStart = i + 4;
      i += 3;
      continue;
    }
    if (text[i] == '\t' || (text[i] == ' ' && i + 1 < text.size() && text[i + 1] == ' ')) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool DetectTtml(const LineBuffer& lines) {
  return ReadOpening(lines, 0).ttRoot;
}

bool DetectTtmlRepaired(const LineBuffer& lines, size_t first) {
  return ReadOpening(lines, first).ttRoot;
}

std::optional<Encoding> TtmlDeclaredEncoding(const LineBuffer& lines) {
  const Opening opening = ReadOpening(lines, 0);
  if (!opening.ttRoot) return std::nullopt;
  Encoding encoding{.name = "UTF-8", .source = Encoding::Source::Declared};
  if (!opening.declaredEncoding) return encoding;
  std::string name;
  for (char ch : *opening.declaredEncoding) name.push_back(AsciiUpper(ch));
  // A declaration of UTF-16 or UTF-32 in a file without its mark is read in ASCII here, so the
  // file is not what it declares: its bytes are taken for UTF-8, of which ASCII is a subset.
  if (name.starts_with("UTF-16") || name.starts_with("UTF-32") || name == "UTF8" ||
      name == "US-ASCII" || name == "ASCII") {
    return encoding;
  }
  encoding.name = name;
  return encoding;
}

void WriteTtmlHead(const std::string& /*header*/, LineBuffer& out) {
  // One style for all text and one region at the bottom centre, as players place subtitles.
  for (std::string_view line : {
           std::string_view("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"),
           std::string_view("<tt xmlns=\"http://www.w3.org/ns/ttml\" "
                            "xmlns:tts=\"http://www.w3.org/ns/ttml#styling\" xml:lang=\"und\">"),
           std::string_view("  <head>"),
           std::string_view("    <styling>"),
           std::string_view("      <style xml:id=\"s1\" tts:color=\"white\" "
                            "tts:fontFamily=\"proportionalSansSerif\" tts:fontSize=\"100%\" "
                            "tts:textAlign=\"center\"/>"),
           std::string_view("    </styling>"),
           std::string_view("    <layout>"),
           std::string_view("      <region xml:id=\"bottom\" tts:origin=\"10% 10%\" "
                            "tts:extent=\"80% 80%\" tts:displayAlign=\"after\"/>"),
           std::string_view("    </layout>"),
           std::string_view("  </head>"),
           std::string_view("  <body style=\"s1\" region=\"bottom\">"),
           std::string_view("    <div>"),
       }) {
    out.AppendLine(line);
  }
}

namespace {

// Builds a paragraph's content from a cue text. Its styling goes into spans that never nest:
// every tag closes the open span, and the next text opens one with the styling of all the tags
// open then, so a player needs no inheritance to show it.
class ParagraphContent {
 public:
  explicit ParagraphContent(size_t sizeHint) { out_.reserve(sizeHint + 16); }

  void AppendText(std::string_view text) {
    if (!inSpan_ && !styling_.Plain()) {
      OpenSpan(out_, styling_);
      inSpan_ = true;
    }
    AppendXmlText(out_, text);
  }

  void ApplyTag(const CueToken& tag) {
    if (tag.kind == CueToken::Kind::Break) {
      // "</br>" has never broken a TTML line, though SubStation's writer breaks at it.
      if (tag.closing) return;
      CloseSpan();
      out_ += "<br/>";
    } else if (tag.Is("i")) {
      Count(styling_.italic, tag.closing);
    } else if (tag.Is("b")) {
      Count(styling_.bold, tag.closing);
    } else if (tag.Is("u")) {
      Count(styling_.underline, tag.closing);
    } else if (tag.Is("font")) {
      CloseSpan();
      ApplyFont(tag);
    }
    // Every other tag is markup the other formats' players know and TTML has no word for.
  }

  std::string Finish() {
    CloseSpan();
    return std::move(out_);
  }

 private:
  void CloseSpan() {
    if (inSpan_) out_ += "</span>";
    inSpan_ = false;
  }

  // Tags of one kind nest; a closing one without an opening one changes nothing.
  void Count(int& n, bool closing) {
    CloseSpan();
    n = closing ? std::max(0, n - 1) : n + 1;
  }

  void ApplyFont(const CueToken& tag) {
    if (tag.closing) {
      if (!styling_.colors.empty()) styling_.colors.pop_back();
    } else if (tag.colour && IsWritableColor(*tag.colour)) {
      styling_.colors.emplace_back(*tag.colour);
    } else {
      styling_.colors.emplace_back(styling_.Color());
    }
  }

  std::string out_;
  Styling styling_;
  bool inSpan_ = false;
};

}  // namespace

std::string TtmlParagraphContent(std::string_view text) {
  ParagraphContent content(text.size());
  CueTextTokenizer tokens(text);
  for (CueToken token; tokens.Next(token);) {
    if (token.kind == CueToken::Kind::Text) {
      content.AppendText(token.source);
    } else {
      content.ApplyTag(token);
    }
  }
  return content.Finish();
}

void WriteTtmlCue(WriteContext& c, LineBuffer& out, size_t /*k*/, const Cue& cue) {
  char begin[32], end[32];
  char* b = PutClockTime(begin, StrToInt(cue.start), '.');
  char* e = PutClockTime(end, StrToInt(cue.end), '.');
  std::string& line = c.scratch;
  line.assign("      <p begin=\"");
  line.append(begin, static_cast<size_t>(b - begin));
  line.append("\" end=\"");
  line.append(end, static_cast<size_t>(e - end));
  line.append(NeedsPreserve(cue.text) ? "\" xml:space=\"preserve\">" : "\">");
  line.append(TtmlParagraphContent(cue.text));
  line.append("</p>");
  out.AppendLine(line);
}

void WriteTtmlTail(LineBuffer& out) {
  out.AppendLine("    </div>");
  out.AppendLine("  </body>");
  out.AppendLine("</tt>");
}

std::string TtmlTextForOtherFormats(std::string_view text, const TextMarkup& target) {
  if (target.references) return std::string(text);
  return DecodeAngleAndAmpReferences(text);
}

}  // namespace velmora
