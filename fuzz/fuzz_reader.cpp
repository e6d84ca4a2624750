// The reader framework with plain-value keywords, braced entries that register
// keywords of their own and nest, lists of numbers, and catch-alls at the top
// and inside the entries. Afterwards the error list and the last matched object
// must still be sound.

#include "FuzzSupport.h"
#include "foundation/Link.h"
#include "foundation/String.h"
#include "textio/KaReader.h"

#include <sstream>

namespace {

constexpr int MaxDepth = 32; // deeper entries are skipped as unknown blocks

class Handlers : public LinkHdl {
public:
    int value = 0;
    bool flag = false;
    double number = 0.0;
    String text;
    int depth = 0;
    int numbers = 0;

    // "BLOCK { ... }" and "NESTED { ... }": keywords of their own, a nested
    // entry and a catch-all for the loose values.
    long OnBlock(void* arg) {
        auto* object = static_cast<KaReaderObject*>(arg);
        ++depth;
        int inner = 0;
        String name;
        KaReaderObject entries[] = {
            {"INNER", &inner},
            {"NAME", &name},
            {"VALUE", &value},
            {"LIST", Link(this, &Handlers::OnList)},
            KaReaderObject(Link(this, &Handlers::OnLoose)),
        };
        for (KaReaderObject& entry : entries)
            object->RegisterObject(entry);
        if (depth < MaxDepth) {
            KaReaderObject nested("NESTED", Link(this, &Handlers::OnBlock));
            object->RegisterObject(nested);
        }
        try {
            object->DoProcess();
        } catch (...) {
            --depth;
            throw;
        }
        --depth;
        return 1;
    }

    // "LIST { numbers }"
    long OnList(void* arg) {
        auto* object = static_cast<KaReaderObject*>(arg);
        KaStreamParser in = object->GetStreamParser();
        try {
            for (;;) {
                (void)in.GetNumber();
                ++numbers;
            }
        } catch (KaParserStatus const&) {
            if (object->GetParser().GetToken().GetType() != TokenEndBlock)
                throw;
        }
        return 1;
    }

    // "RECORD { id "text" }", the record layout of named objects.
    long OnRecord(void* arg) {
        auto* object = static_cast<KaReaderObject*>(arg);
        KaStreamParser in = object->GetStreamParser();
        (void)in.GetInt();
        text = in.GetText();
        return 1;
    }

    // A value that is no keyword: a number or a string is taken, anything else
    // is a type error.
    long OnLoose(void* arg) {
        auto* object = static_cast<KaReaderObject*>(arg);
        KaParser& parser = object->GetParser();
        if (parser.GetToken().GetType() == TokenString)
            text = parser.GetTokenString();
        else
            (void)parser.GetTokenNumber();
        return 1;
    }
};

void Read(std::string const& input, bool skipUnknown) {
    std::istringstream in(input);
    Handlers handlers;
    KaReader reader(in, "fuzz");
    reader.SkipUnknownToken(skipUnknown);
    KaReaderObject entries[] = {
        {"VALUE", &handlers.value},
        {"FLAG", &handlers.flag},
        {"NUMBER", &handlers.number},
        {"TEXT", &handlers.text},
        {"BLOCK", Link(&handlers, &Handlers::OnBlock)},
        {"LIST", Link(&handlers, &Handlers::OnList)},
        {"RECORD", Link(&handlers, &Handlers::OnRecord)},
        KaReaderObject(Link(&handlers, &Handlers::OnLoose)),
    };
    for (KaReaderObject& entry : entries)
        reader.RegisterObject(entry);
    reader.DoProcess(true);

    if (handlers.depth != 0)
        tarvis::fuzz::Fail("the nesting of the handlers is unbalanced", input);
    int count = 0;
    for (KaReaderError const* e = reader.GetReaderErrorList()->First(); e; e = e->Next()) {
        if (e->GetLine() < 0 || e->GetStatus() < ParserStatusOK || e->GetStatus() > ParserErrorNotSpecifiedToken)
            tarvis::fuzz::Fail("an error entry without a sound line or status", input);
        (void)e->GetText();
        ++count;
    }
    if (count != reader.GetReadErrorCount())
        tarvis::fuzz::Fail("the error list does not hold its count", input);
    // The last matched object is one the reader still holds (or none).
    if (KaReaderObject* last = reader.GetLastObject()) {
        if (last->GetReader() != &reader)
            tarvis::fuzz::Fail("the last object belongs to no reader", input);
        (void)String(last->GetKeyword());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    std::string const input = tarvis::fuzz::AsText(data, size);
    Read(input, true);
    Read(input, false);
    return 0;
}
