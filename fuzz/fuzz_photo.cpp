// Photo blocks as the project file holds them: read, written, read again and
// written again. A file that reads without errors must write the same text both
// times, and its written form must read without errors.

#include "FuzzSupport.h"
#include "foundation/Link.h"
#include "model/KaPhoto.h"
#include "textio/KaReader.h"
#include "textio/KaWriter.h"

#include <sstream>

namespace {

struct PhotoFile : LinkHdl {
    KaPhotoList photos;
    bool clean = true; // no error other than a skipped unknown block

    explicit PhotoFile(std::string const& text) {
        std::istringstream in(text);
        KaReader reader(in, "fuzz.pro");
        KaReaderObject photo("PHOTO", Link(this, &PhotoFile::Add));
        reader.RegisterObject(photo);
        reader.DoProcess(true);
        for (KaReaderError const* e = reader.GetReaderErrorList()->First(); e; e = e->Next())
            if (e->GetStatus() != ParserStatusOK)
                clean = false;
    }
    long Add(void* arg) {
        photos.AddPhoto(static_cast<KaReaderObject*>(arg));
        return 1;
    }
    std::string Write() const {
        KaWriterReset();
        std::ostringstream os;
        for (KaPhoto const* p = photos.First(); p; p = p->Next()) {
            os << "PHOTO" << Kaendl << KaBeginBlockNL;
            p->Write(os);
            os << KaEndBlockNL << Kaendl << Kaendl;
        }
        return os.str();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    std::string const input = tarvis::fuzz::AsText(data, size);
    PhotoFile const first(input);
    std::string const written = first.Write();
    if (!first.clean)
        return 0;
    PhotoFile const second(written);
    if (!second.clean)
        tarvis::fuzz::Fail("a written photo block does not read back without errors", input, written);
    if (second.photos.Count() != first.photos.Count())
        tarvis::fuzz::Fail("photos are lost on writing", input, written);
    std::string const again = second.Write();
    if (again != written)
        tarvis::fuzz::Fail("a photo block does not write back to the same text", written, again);
    return 0;
}
