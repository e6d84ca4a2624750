/*
 * Turns text read line by line from a stream into typed tokens, and failures into KaParserStatus
 * values that describe them in words. ParseForToken reads a line into the parser's fixed buffer
 * whenever the previous one is used up, and Tokenize cuts the next word in place by writing a NUL
 * after it, so token texts point straight into that buffer. A KaChLookup table, adjusted by the
 * setters, decides which bytes separate words, start comments, quote strings or open and close
 * blocks. Number words are converted with helpers that ignore the process locale, and the typed
 * GetToken requests then check the token's type, wholeness and range. Every brace token is counted
 * to remember the line of each open block.
 */
#include "textio/KaParser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <locale.h>
#include <string>

namespace {

// Braces and the end of input carry this text.
char g_blank[] = " ";

// Plain ASCII ranges, so the classification never depends on the locale.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A byte with any of these classes ends a word in the word loop of Tokenize.
constexpr int AnyClass = KaChLookup::ChSeparator | KaChLookup::ChComment | KaChLookup::ChQuote |
                         KaChLookup::ChBeginBlock | KaChLookup::ChEndBlock;

// atol in the "C" locale: optional sign, decimal digits up to the first other
// character; the value wraps around in 32 bits instead of overflowing. (long has
// 64 bits here, so atol itself would not give the 32-bit integer of a token.)
// end receives the first character not converted.
std::int32_t ToInt(char const* s, char const*& end) {
    // Only one sign is taken: for "--5" no digit follows the first '-', so the value is 0 and end
    // stays at the second '-'.
    bool negative = false;
    if (*s == '+' || *s == '-')
        negative = *s++ == '-';
    std::uint32_t value = 0;
    for (; IsDigit(*s); ++s)
        value = value * 10u + static_cast<std::uint32_t>(*s - '0');
    end = s;
    // "-2147483648" gives value 2147483648, and 0u - value has the bits of INT32_MIN.
    return static_cast<std::int32_t>(negative ? 0u - value : value);
}

// atof in the "C" locale, whatever the process locale: the longest prefix that
// forms a number ("1.2.3" gives 1.2, "1e" gives 1), 0.0 when there is none. end
// receives the first character not converted.
double ToDouble(char const* s, char const* last, char const*& end) {
    char const* start = s;
    // from_chars refuses a leading '+', so one is skipped; before a second sign it is kept,
    // from_chars then fails and the result is 0.0, as strtod gives for "+-1.5".
    if (*start == '+' && start[1] != '-' && start[1] != '+')
        ++start;
    double value = 0.0;
    auto const [stop, ec] = std::from_chars(start, last, value);
    // from_chars leaves value untouched on overflow or underflow, so strtod_l in a "C" locale
    // created once supplies HUGE_VAL or the tiny result, and it is given the unshifted s.
    if (ec == std::errc::result_out_of_range) {
        // Overflow and underflow as strtod reports them.
        static locale_t const c = newlocale(LC_ALL_MASK, "C", nullptr);
        end = stop;
        return strtod_l(s, nullptr, c);
    }
    if (ec != std::errc()) {
        // No number at all: end stays at the start, so the caller sees a word that is not whole.
        end = s;
        return 0.0;
    }
    end = stop;
    return value;
}

// Copies text into a field of KaParserStatus::WordSize characters; a longer text
// ends in "...".
void CopyCut(char (&field)[KaParserStatus::WordSize], char const* text) {
    std::size_t const n = text ? std::strlen(text) : 0;
    // With 64 characters the room is 63: a 70-character text keeps its first 60 characters
    // followed by "...".
    std::size_t const room = sizeof field - 1;
    std::memcpy(field, text ? text : "", std::min(n, room));
    field[std::min(n, room)] = '\0';
    if (n > room)
        std::memcpy(field + room - 3, "...", 3);
}

// A token as the messages show it.
std::string Shown(eKaTokentype type, char const* word) {
    switch (type) {
    case TokenBeginBlock:
        return "\"{\"";
    case TokenEndBlock:
        return "\"}\"";
    case TokenEOF:
        return "the end of the file";
    default:
        // An empty word gives an empty text, so GetDescription leaves out the ", found" part.
        return *word ? std::string("\"") + word + "\"" : std::string();
    }
}

// What a typed request for a token type asks for, in words.
char const* Wanted(eKaTokentype type) {
    switch (type) {
    case TokenInt:
        return "an integer";
    case TokenFloat:
        return "a number with a decimal point";
    case TokenNumber:
        return "a number";
    case TokenKeyword:
        return "a keyword";
    case TokenString:
        return "a quoted string";
    case TokenBeginBlock:
        return "\"{\"";
    case TokenEndBlock:
        return "\"}\"";
    case TokenEOF:
        return "the end of the file";
    default:
        return "a word";
    }
}

} // namespace

char const* GetKaParserStatusText(eKaParserStatus status) {
    switch (status) {
    case ParserStatusOK:
        return "ParserStatusOK";
    case ParserStatusEOF:
        return "ParserStatusEOF";
    case ParserErrorStream:
        return "ParserErrorStream";
    case ParserErrorUnterminatedString:
        return "ParserErrorUnterminatedString";
    case ParserErrorInvalidNumber:
        return "ParserErrorInvalidNumber";
    case ParserErrorNotSpecifiedToken:
        return "ParserErrorNotSpecifiedToken";
    }
    // Reached for a value outside the enumeration, such as a code cast from a stored number.
    return "ParserStatus??";
}

char const* GetKaParserStatusDescription(eKaParserStatus status) {
    switch (status) {
    case ParserStatusOK:
        return "no error";
    case ParserStatusEOF:
        return "file ends inside a block";
    case ParserErrorStream:
        return "the file cannot be read";
    case ParserErrorUnterminatedString:
        return "unterminated string";
    case ParserErrorInvalidNumber:
        return "not a number";
    case ParserErrorNotSpecifiedToken:
        return "a value of the wrong kind";
    }
    return "unknown status";
}

KaParserStatus::~KaParserStatus() = default;

// Leaves m_blockLine alone; callers that need a clean status call ClearDetail first.
void KaParserStatus::SetDetail(char const* word, eKaTokentype found, char const* expected) {
    CopyCut(m_word, word);
    CopyCut(m_expected, expected);
    m_found = found;
}

void KaParserStatus::ClearDetail() {
    m_word[0] = '\0';
    m_expected[0] = '\0';
    m_found = TokenOther;
    m_blockLine = 0;
}

// Composes the message from the status and the detail fields, for example ParserErrorInvalidNumber
// with word "1758,69" and expected "a number" gives "\"1758,69\" is not a number".
String KaParserStatus::GetDescription() const {
    std::string text;
    std::string const found = Shown(m_found, m_word);
    switch (m_status) {
    case ParserStatusOK:
        // With status OK the detail describes a skipped entry: its word when one is set, else a
        // whole block.
        text = *m_word ? std::string("unknown entry \"") + m_word + "\" skipped" : "unknown block skipped";
        break;
    case ParserStatusEOF:
        text = GetKaParserStatusDescription(m_status);
        if (m_blockLine > 0)
            text += " opened at line " + std::to_string(m_blockLine);
        break;
    case ParserErrorStream:
        // A line count above zero means reading began, so the failure came later: getline sets
        // failbit when a line fills the buffer.
        text = m_line > 0 ? "a line longer than 8511 characters, or the file cannot be read on"
                          : "the file cannot be opened or read";
        break;
    case ParserErrorInvalidNumber:
        text = *m_word ? found + " is not " + (*m_expected ? m_expected : "a number")
                       : GetKaParserStatusDescription(m_status);
        break;
    case ParserErrorNotSpecifiedToken:
        if (*m_expected)
            text = std::string("expected ") + m_expected + (found.empty() ? "" : ", found " + found);
        else
            text = GetKaParserStatusDescription(m_status);
        break;
    default:
        text = GetKaParserStatusDescription(m_status);
        break;
    }
    return String(text.c_str());
}

double KaParserToken::GetNumber() const {
    if (m_type == TokenInt)
        return m_wrapped ? m_float : static_cast<double>(m_int);
    if (m_type == TokenFloat)
        return m_float;
    return 0.0;
}

KaChLookup::KaChLookup() {
    // Every byte starts without a class; the parser's constructor assigns the defaults.
    std::memset(m_flags, 0, sizeof m_flags);
}

void KaChLookup::SetFlags(char const* chars, int flags) {
    for (; chars && *chars; ++chars)
        SetFlags(static_cast<unsigned char>(*chars), flags);
}

void KaChLookup::ClearFlags(char const* chars, int flags) {
    for (; chars && *chars; ++chars)
        ClearFlags(static_cast<unsigned char>(*chars), flags);
}

KaCLocale::KaCLocale(int category, char const* locale) {
    // The whole LC_ALL setting is saved even when only one category changes, and it is copied
    // because the next setlocale call may overwrite the returned text.
    char const* current = std::setlocale(LC_ALL, nullptr);
    m_saved = current ? current : "";
    std::setlocale(category, locale);
}

KaCLocale::~KaCLocale() {
    // An empty text means the query failed, so nothing is restored.
    if (!m_saved.empty())
        std::setlocale(LC_ALL, m_saved.chars());
}

KaParser::KaParser() {
    m_line[0] = '\0';
    // Defaults: blank, tab and line feed separate words, ';' and '!' drop the rest of the line;
    // the m_locale member holds the process in the "C" locale for the parser's lifetime.
    m_chars.SetFlags(" \t\n", KaChLookup::ChSeparator);
    m_chars.SetFlags(";!", KaChLookup::ChComment);
    m_chars.SetFlags('"', KaChLookup::ChQuote);
    m_chars.SetFlags('{', KaChLookup::ChBeginBlock);
    m_chars.SetFlags('}', KaChLookup::ChEndBlock);
}

// Copying m_locale avoids a default construction that would call setlocale again; the assignment
// then copies the rest.
KaParser::KaParser(KaParser const& other) : m_locale(other.m_locale) {
    *this = other;
}

KaParser& KaParser::operator=(KaParser const& other) {
    if (this == &other)
        return *this;
    // Pointers into the other's line buffer move to the same places in ours.
    auto rebase = [&](char* p) -> char* {
        // Null and pointers to the shared blank text stay as they are; other.m_line + 4 becomes
        // m_line + 4.
        if (p >= other.m_line && p < other.m_line + LineSize)
            return m_line + (p - other.m_line);
        return p;
    };
    // The whole buffer is copied with the NULs already written, so the rebased pointers see the
    // same cut words.
    std::memcpy(m_line, other.m_line, LineSize);
    m_tokenStart = rebase(other.m_tokenStart);
    m_tokenEnd = rebase(other.m_tokenEnd);
    m_readPos = rebase(other.m_readPos);
    m_pending = other.m_pending;
    m_decPoint = other.m_decPoint;
    m_chars = other.m_chars;
    m_status = other.m_status;
    m_token = other.m_token;
    m_token.m_text = rebase(other.m_token.m_text);
    m_skipNext = other.m_skipNext;
    m_locale = other.m_locale;
    m_blockLines = other.m_blockLines;
    m_blockDepth = other.m_blockDepth;
    return *this;
}

KaParser::~KaParser() = default;

void KaParser::Throw(eKaParserStatus status) {
    m_status.m_status = status;
    // The line and token counts stay in the thrown copy.
    m_status.ClearDetail();
    throw m_status;
}

void KaParser::ThrowAbout(eKaParserStatus status, char const* expected) {
    m_status.m_status = status;
    m_status.ClearDetail();
    // m_text is null before the first token.
    m_status.SetDetail(m_token.m_text ? m_token.m_text : "", m_token.m_type, expected);
    throw m_status;
}

KaParserToken& KaParser::GetToken(eKaTokentype type) {
    eKaTokentype const have = m_token.m_type;
    bool const number = have == TokenInt || have == TokenFloat;
    // TokenNumber accepts an integer or a floating token; every other type must match exactly.
    if (type == TokenNumber) {
        if (!number)
            ThrowAbout(ParserErrorNotSpecifiedToken, Wanted(type));
    } else {
        if (have == TokenEOF) {
            // The status code stays as it is, which is ParserStatusEOF once the end was reached.
            m_status.ClearDetail();
            m_status.SetDetail("", TokenEOF, Wanted(type));
            throw m_status;
        }
        if (have != type)
            ThrowAbout(ParserErrorNotSpecifiedToken, Wanted(type));
    }
    // "1758,69" or "12.5.3" would otherwise be stored shortened, "1e400" as infinity.
    if (number && !m_token.m_whole)
        ThrowAbout(ParserErrorInvalidNumber, "a number");
    return m_token;
}

int KaParser::GetTokenInt() {
    KaParserToken const& token = GetToken(TokenInt);
    // Beyond 32 bits the integer would come back wrapped around, as another number.
    if (token.m_wrapped && !(token.m_float >= static_cast<double>(INT32_MIN) &&
                             token.m_float <= static_cast<double>(UINT32_MAX)))
        ThrowAbout(ParserErrorInvalidNumber, "a 32-bit integer");
    return token.m_int;
}

unsigned int KaParser::GetTokenUnsigned(unsigned int max) {
    // The true value is compared, so "-5" gives -5.0 and is refused, as is 4294967295 when max is
    // 4294967294.
    double const value = GetToken(TokenInt).GetNumber();
    if (!(value >= 0.0 && value <= static_cast<double>(max))) {
        char expected[KaParserStatus::WordSize];
        // The longest text, with max 4294967295, has 29 characters and fits the field.
        std::snprintf(expected, sizeof expected, "a number from 0 to %u", max);
        ThrowAbout(ParserErrorInvalidNumber, expected);
    }
    return static_cast<unsigned int>(value);
}

int KaParser::GetOpenBlockLine() const {
    return m_blockLines.empty() ? 0 : m_blockLines.back();
}

void KaParser::CountBlock(eKaTokentype type) {
    if (type == TokenBeginBlock) {
        // Beyond MaxBlockLines open blocks the depth still counts but no line is stored.
        if (m_blockLines.size() < MaxBlockLines)
            m_blockLines.push_back(m_status.m_line);
        ++m_blockDepth;
    } else if (m_blockDepth > 0) {
        --m_blockDepth;
        // A line is popped only when the closed block had one: at depth 4097 with 4096 lines, the
        // first "}" pops nothing and the next pops one.
        if (m_blockLines.size() > static_cast<std::size_t>(m_blockDepth))
            m_blockLines.pop_back();
    }
}

double KaParser::GetTokenFloat() {
    return GetToken(TokenFloat).m_float;
}

double KaParser::GetTokenNumber() {
    return GetToken(TokenNumber).GetNumber();
}

char* KaParser::GetTokenString() {
    return GetToken(TokenString).m_text;
}

void KaParser::SetDecPoint(char c) {
    // Removing both classes lets the character reach the word loop, where it is rewritten to '.';
    // with ',' set, "1.5" becomes an integer 1 that is not whole.
    m_chars.ClearFlags(static_cast<unsigned char>(c), KaChLookup::ChSeparator | KaChLookup::ChComment);
    m_decPoint = c;
}

void KaParser::SetCommentChar(unsigned char c, bool on) {
    if (on) {
        // A byte is either a separator or a comment character, so switching one on clears the
        // other.
        m_chars.ClearFlags(c, KaChLookup::ChSeparator);
        m_chars.SetFlags(c, KaChLookup::ChComment);
    } else {
        m_chars.ClearFlags(c, KaChLookup::ChComment);
    }
}

void KaParser::SetTokenseperator(unsigned char c, bool on) {
    if (on) {
        m_chars.ClearFlags(c, KaChLookup::ChComment);
        m_chars.SetFlags(c, KaChLookup::ChSeparator);
    } else {
        m_chars.ClearFlags(c, KaChLookup::ChSeparator);
    }
}

void KaParser::SkipLine() {
    m_readPos = nullptr;
    // Clearing m_pending keeps a delimiter saved from the dropped line, such as the "{" after "A"
    // in "A{ B", out of the next line.
    m_pending = 0;
}

void KaParser::SetToken(eKaTokentype type, char* text) {
    m_token.m_type = type;
    m_token.m_text = text;
}

void KaParser::SetIntToken() {
    SetToken(TokenInt, m_tokenStart);
    char const* end = nullptr;
    m_token.m_int = ToInt(m_tokenStart, end);
    bool whole = end == m_tokenEnd;
    // A coordinate such as 5000000000 is written without a decimal point; as a
    // number it must not come back wrapped around.
    m_token.m_wrapped = false;
    // Nine characters or fewer always fit in 32 bits; a longer word is wrapped only when the
    // double differs, so "-2147483648" is not.
    if (m_tokenEnd - m_tokenStart > 9) {
        double const value = ToDouble(m_tokenStart, m_tokenEnd, end);
        if (value != static_cast<double>(m_token.m_int)) {
            m_token.m_float = value;
            m_token.m_wrapped = true;
            // "1" followed by 400 zeros converts to HUGE_VAL and is not whole.
            whole = whole && std::isfinite(value);
        }
    }
    m_token.m_whole = whole;
}

void KaParser::SetFloatToken() {
    SetToken(TokenFloat, m_tokenStart);
    char const* end = nullptr;
    m_token.m_float = ToDouble(m_tokenStart, m_tokenEnd, end);
    // "1.2.3" keeps 1.2 with end at the second '.', and "1e400" gives infinity: neither is whole.
    m_token.m_whole = end == m_tokenEnd && std::isfinite(m_token.m_float);
}

void KaParser::SetStringToken() {
    SetToken(TokenString, m_tokenStart);
}

// Lines written on Windows end with a carriage return before the line feed; it
// belongs to the line end, not to the last word, and does not count towards the
// length of the line.
void KaParser::DropCarriageReturn(std::istream& in) {
    std::ios_base::iostate const state = in.rdstate();
    if (!(state & (std::ios_base::failbit | std::ios_base::eofbit))) {
        // The line feed was found and counts in gcount.
        std::streamsize const n = in.gcount() - 1;
        if (n > 0 && m_line[n - 1] == '\r')
            m_line[n - 1] = '\0';
    } else if (state == std::ios_base::failbit && in.gcount() == LineSize - 1) {
        // The buffer filled up just before a carriage return and line feed: the line fits.
        std::streambuf* const buf = in.rdbuf();
        if (buf && buf->sgetc() == '\r' && buf->snextc() == '\n') {
            buf->sbumpc();
            in.clear();
        }
    }
}

std::istream& KaParser::ParseForToken(std::istream& in) {
    // The details of an earlier error belong to that error only.
    m_status.ClearDetail();
    // Words left on the current line, and the end state, are served before another line is read.
    if (Tokenize())
        return in;
    for (;;) {
        if (!m_readPos) {
            // A failed stream at its end is the end of input; without eofbit it is an overlong
            // line or a read error.
            if (in.fail()) {
                if (in.eof()) {
                    SetToken(TokenEOF, g_blank);
                    // With this status Tokenize returns true at once, so every later call keeps
                    // the end token.
                    m_status.m_status = ParserStatusEOF;
                } else {
                    Throw(ParserErrorStream);
                }
            } else {
                in.getline(m_line, LineSize);
                ++m_status.m_line;
                DropCarriageReturn(in);
                m_pending = 0;
                m_tokenStart = m_readPos = m_line;
            }
        }
        if (Tokenize())
            return in;
    }
}

bool KaParser::Tokenize() {
    if (m_status.m_status == ParserStatusEOF)
        return true;
    if (!m_readPos)
        return false;
    // Puts back the delimiter the NUL of the previous word replaced, so "A{" yields "{" on the
    // next call.
    if (m_pending) {
        *m_readPos = m_pending;
        m_pending = 0;
    }

    auto flags = [this](char c) { return m_chars.GetFlags(static_cast<unsigned char>(c)); };
    while (*m_readPos && (flags(*m_readPos) & KaChLookup::ChSeparator))
        ++m_readPos;

    int const f = flags(*m_readPos);
    // A comment character drops the rest of the line, also right after a word: "VALUE;x" yields
    // VALUE, then ';' comes back from m_pending.
    if (f & KaChLookup::ChComment) {
        m_readPos = nullptr;
        return false;
    }
    if (*m_readPos == '\0') {
        m_tokenStart = m_readPos = nullptr;
        return false;
    }
    m_tokenStart = m_readPos;

    // A string runs to the next quote byte on the same line, separators, comments and braces
    // included, without escapes; the closing quote becomes its NUL.
    if (f & KaChLookup::ChQuote) {
        char* const text = m_readPos + 1;
        char* end = text;
        while (*end && !(flags(*end) & KaChLookup::ChQuote))
            ++end;
        m_tokenStart = text;
        if (*end) {
            *end = '\0';
            m_readPos = end + 1;
            SetStringToken();
            ++m_status.m_token;
            return true;
        }
        // The rest of the line is dropped and the open text becomes the token before the throw.
        m_readPos = nullptr;
        SetStringToken();
        Throw(ParserErrorUnterminatedString);
    }

    if (f & (KaChLookup::ChBeginBlock | KaChLookup::ChEndBlock)) {
        // Braces carry the shared blank text, so their text is never null and messages name them
        // by type.
        SetToken((f & KaChLookup::ChBeginBlock) ? TokenBeginBlock : TokenEndBlock, g_blank);
        CountBlock(m_token.m_type);
        ++m_readPos;
        ++m_status.m_token;
        return true;
    }

    int digits = 0;
    int letters = 0;
    bool floating = false;
    char const decPoint = m_decPoint;
    char* p = m_readPos;
    for (; *p && !(flags(*p) & AnyClass); ++p) {
        char c = *p;
        // The decimal point is rewritten to '.' in the buffer, because the conversion reads only
        // '.': with ',' set, "1,5" becomes "1.5".
        if (c == decPoint) {
            *p = c = '.';
            floating = true;
        }
        // Signs, '/', '_' and other bytes count as neither digit nor letter: "-" becomes
        // TokenOther and "1/2.5" a floating token.
        if (IsDigit(c)) {
            ++digits;
        } else if (IsLetter(c)) {
            // An exponent mark after a digit is not counted as a letter.
            if (digits > 0 && (c == 'e' || c == 'E'))
                floating = true;
            else
                ++letters;
        }
    }
    m_tokenEnd = p;
    if (*p) {
        // A separator is overwritten and skipped; a comment, quote or brace byte is saved in
        // m_pending so the next call sees it.
        if (flags(*p) & KaChLookup::ChSeparator) {
            *p = '\0';
            m_readPos = p + 1;
        } else {
            m_pending = *p;
            *p = '\0';
            m_readPos = p;
        }
    } else {
        // At the line end m_readPos rests on the NUL, and the next call returns false.
        m_readPos = p;
    }

    if (letters > 0) {
        // A word with a letter must begin with one: "1x", "-abc" and "_NAME" are thrown with their
        // word, and the token count is not raised.
        if (!IsLetter(*m_tokenStart)) {
            m_status.m_status = ParserErrorInvalidNumber;
            m_status.ClearDetail();
            m_status.SetDetail(m_tokenStart, TokenOther, nullptr);
            throw m_status;
        }
        SetToken(TokenKeyword, m_tokenStart);
    } else if (digits > 0) {
        if (floating)
            SetFloatToken();
        else
            SetIntToken();
    } else {
        SetToken(TokenOther, m_tokenStart);
    }
    // Counts tokens over the whole input, not per line.
    ++m_status.m_token;
    return true;
}
