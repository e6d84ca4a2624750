// Camera files: every camera read, written in both layouts, and its distortion
// applied to a point and taken back.

#include "FuzzSupport.h"
#include "foundation/Link.h"
#include "model/KaCamera.h"
#include "textio/KaReader.h"
#include "textio/KaWriter.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    std::string const input = tarvis::fuzz::AsText(data, size);
    std::istringstream in(input);
    KaCameraList cameras;
    {
        KaReader reader(in, "fuzz.cam");
        KaReaderObject records(Link(&cameras, &KaCameraList::Read));
        reader.RegisterObject(records);
        reader.DoProcess(true);
    }
    KaWriterReset();
    std::ostringstream out;
    KaCameraList::WriteHeaderComment(out);
    cameras.Write(out);
    for (KaCamera const* c = cameras.First(); c; c = c->Next()) {
        c->WriteGentriFormat(out);
        double x = 12.5, y = -7.25;
        c->Adjust(&x, &y);
        c->InvAdjust(&x, &y);
    }
    return 0;
}
