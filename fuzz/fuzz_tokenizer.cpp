// The tokenizer cut through the whole input: with the default classes, and with a
// comma as decimal point and "#" as comment, as readers of other layouts set it.

#include "FuzzSupport.h"
#include "textio/KaParser.h"

#include <sstream>

struct KaParserAccess {
    static void Next(KaParser& parser, std::istream& in) { parser.ParseForToken(in); }
};

namespace {

void Tokenize(std::string const& text, bool commaDecimal) {
    std::istringstream in(text);
    KaParser parser;
    if (commaDecimal) {
        parser.SetDecPoint(',');
        parser.SetCommentChar('#', true);
    }
    // Each token takes at least one character or one line: more calls than that
    // would mean the tokenizer stands still.
    std::size_t const limit = 2 * text.size() + 16;
    for (std::size_t calls = 0;; ++calls) {
        if (calls > limit)
            tarvis::fuzz::Fail("the tokenizer does not reach the end of the input", text);
        try {
            KaParserAccess::Next(parser, in);
        } catch (KaParserStatus const& status) {
            if (status.GetStatus() == ParserErrorStream || status.GetStatus() == ParserStatusEOF)
                return;
            continue;
        }
        KaParserToken const& token = parser.GetToken();
        switch (token.GetType()) {
        case TokenEOF:
            return;
        case TokenInt:
        case TokenFloat:
            (void)token.GetNumber();
            [[fallthrough]];
        case TokenKeyword:
        case TokenString:
        case TokenOther:
            if (!token.GetText())
                tarvis::fuzz::Fail("a word token without text", text);
            (void)std::string(token.GetText());
            break;
        case TokenBeginBlock:
        case TokenEndBlock:
            break;
        default:
            tarvis::fuzz::Fail("a token of no known type", text);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    std::string const text = tarvis::fuzz::AsText(data, size);
    Tokenize(text, false);
    Tokenize(text, true);
    return 0;
}
