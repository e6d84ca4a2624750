// Digital camera reseau files: one entry per camera type, each making a reseau of
// four corner crosses; read through the detection of the file kind as a project
// reads them, then written back and read again.

#include "FuzzSupport.h"
#include "model/KaReseauFile.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    static tarvis::fuzz::ScratchFile const in(".dres");
    static tarvis::fuzz::ScratchFile const out("-out.dres");
    in.Write(tarvis::fuzz::AsText(data, size));
    KaReseaufileList files;
    files.ReadReseauFile(in.Path().c_str());
    for (KaReseauFile const* file = files.First(); file; file = file->Next()) {
        (void)file->GetDescName();
        (void)files.FindReseauFile(KaReseauDataDesc(file));
    }
    if (!files.WriteDigitalCameraFormat(out.Path().c_str()))
        tarvis::fuzz::Fail("a digital camera reseau file cannot be written");
    KaReseaufileList again;
    again.ReadReseauFile(out.Path().c_str());
    return 0;
}
