// Point files in a short column mask (number, X, Y) and a long one (every column
// kind): the input is read as a whole file (ReadFile) and as the contents of a
// "POINTS" block of a keyword file, and written. A list that reads without errors
// in the short mask must read back from its written form without errors and write
// the same text again, in both layouts.
//
// The two layouts are read from separate texts: a list read by a catch-all takes
// every word up to the end of the input, so a keyword after it is a type error,
// and a value right after a braced entry is dropped by the reader.

#include "FuzzSupport.h"
#include "foundation/Link.h"
#include "model/KaPointList.h"
#include "textio/KaReader.h"
#include "textio/KaWriter.h"

#include <sstream>

namespace {

eKaPointRWMask const ShortMask[] = {PRW_NUMBER, PRW_X, PRW_Y, static_cast<eKaPointRWMask>(0)};
eKaPointRWMask const LongMask[] = {PRW_NUMBER, PRW_CODE123, PRW_CODE,  PRW_NAME, PRW_PHOTO, PRW_CAMERA,
                                   PRW_X,      PRW_Y,       PRW_Z,     PRW_DX,   PRW_DY,    PRW_DZ,
                                   PRW_DS,     PRW_REDU,    PRW_REDU2, PRW_REDU3, PRW_SKIP, PRW_SX,
                                   PRW_SY,     PRW_SZ,      PRW_RESX,  PRW_RESY, PRW_RESZ,
                                   static_cast<eKaPointRWMask>(0)};

bool Clean(KaReaderErrorList const& errors) {
    for (KaReaderError const* e = errors.First(); e; e = e->Next())
        if (e->GetStatus() != ParserStatusOK)
            return false;
    return true;
}

// One layout: reads a text into a list and writes a list as text.
struct Layout {
    virtual ~Layout() = default;
    virtual bool Read(std::string const& text, KaPointList& list) const = 0; // true: no error
    virtual std::string Write(KaPointList const& list) const = 0;
};

struct WholeFile : Layout {
    tarvis::fuzz::ScratchFile scratch{".pts"};

    bool Read(std::string const& text, KaPointList& list) const override {
        scratch.Write(text);
        KaReaderErrorList errors;
        KaPointFormat const mask = list.GetMask();
        list.ReadFile(scratch.Path().c_str(), mask, &errors);
        return Clean(errors);
    }
    std::string Write(KaPointList const& list) const override {
        KaWriterReset();
        std::ostringstream out;
        list.Write(out);
        out << Kaendl;
        return out.str();
    }
};

struct Block : Layout {
    bool Read(std::string const& text, KaPointList& list) const override {
        std::istringstream in(text);
        KaReader reader(in, "fuzz");
        KaReaderObject points("POINTS", Link(&list, &KaPointList::Read));
        reader.RegisterObject(points);
        reader.DoProcess(true);
        return Clean(*reader.GetReaderErrorList());
    }
    std::string Write(KaPointList const& list) const override {
        KaWriterReset();
        std::ostringstream out;
        out << "POINTS" << KaBeginBlockNL;
        list.Write(out);
        out << KaEndBlockNL << Kaendl;
        if (KaWriterLevel() != 0)
            tarvis::fuzz::Fail("the point writer leaves its blocks open");
        return out.str();
    }
};

void RoundTrip(Layout const& layout, std::string const& input, KaPointFormat const& mask) {
    KaPointList first(mask);
    bool const clean = layout.Read(input, first);
    std::string const written = layout.Write(first);
    if (!clean)
        return;
    KaPointList second(mask);
    if (!layout.Read(written, second))
        tarvis::fuzz::Fail("a written point list does not read back without errors", input, written);
    if (second.Count() != first.Count())
        tarvis::fuzz::Fail("points are lost on writing", input, written);
    std::string const twice = layout.Write(second);
    if (twice != written)
        tarvis::fuzz::Fail("a point list does not write back to the same text", written, twice);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    static WholeFile const wholeFile;
    static Block const block;
    std::string const input = tarvis::fuzz::AsText(data, size);
    KaPointFormat const shortMask(ShortMask), longMask(LongMask);

    // Every column kind is read and written; only the short mask is compared.
    for (Layout const* layout : {static_cast<Layout const*>(&wholeFile), static_cast<Layout const*>(&block)}) {
        KaPointList list(longMask);
        layout->Read(input, list);
        std::ostringstream titles;
        titles << list.GetMask();
        (void)layout->Write(list);
        RoundTrip(*layout, input, shortMask);
    }
    return 0;
}
