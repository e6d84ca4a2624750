// Reseau files: comment, photo region, comment box and crosses, then written
// and asked what the measurement asks of them.

#include "FuzzSupport.h"
#include "foundation/Link.h"
#include "model/KaReseauFile.h"
#include "textio/KaReader.h"
#include "textio/KaWriter.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    std::string const input = tarvis::fuzz::AsText(data, size);
    std::istringstream in(input);
    KaReseauFile file;
    {
        // The reader lives only in this block, so it is destroyed before anything is written.
        KaReader reader(in, "fuzz.res");
        // A reader object without a keyword takes every top-level item and passes it to
        // KaReseauFile::Read.
        KaReaderObject anonymous(Link(&file, &KaReseauFile::Read));
        reader.RegisterObject(anonymous);
        reader.DoProcess(true);
    }
    // Resets the writer's shared state so nothing from an earlier input carries into this output.
    KaWriterReset();
    std::ostringstream out;
    KaReseauFile::WriteHeaderComment(out);
    file.Write(out);
    file.WriteDigitalCameraFormat(out);
    (void)file.GetDescName();
    unsigned int upperLeft = 0, lowerRight = 0;
    file.FindCrossId(upperLeft, lowerRight);
    // The two ids that were found are mixed with 1 and 2, so selection also meets ids that may
    // match no cross.
    unsigned int ids[4] = {upperLeft, lowerRight, 1, 2};
    file.SelectCross(ids, 4);
    file.FindUserSelectedCrosses(ids, 4);
    double distance = 0.0;
    // A default point is the query; distance receives whatever the search reports.
    file.FindNearest(KaPoint(), &distance);
    return 0;
}
