// Reads a camera file through libTarvis and a project file through libTarvisRekt,
// using nothing but the installed umbrella headers.
//
//   tarvis_consumer CAMERAFILE PROJECTFILE
//
// Prints what it read; exits with 1 when a file gave nothing or errors.
#include "Tarvis.h"
#include "TarvisRekt.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tarvis_consumer CAMERAFILE PROJECTFILE\n");
        return 2;
    }
    KaCameraList cameras;
    cameras.ReadFile(argv[1]);
    if (cameras.Count() == 0) {
        std::fprintf(stderr, "%s: no camera read\n", argv[1]);
        return 1;
    }
    for (int i = 0; i < cameras.Count(); ++i) {
        KaCamera const* const c = cameras.Get(i);
        std::printf("camera %u c=%g \"%s\"\n", c->GetId(), c->GetC(), static_cast<char const*>(c->GetInfo()));
    }

    KaProject project;
    int const clean = project.Read(argv[2]);
    for (KaReaderError const* e = project.GetReadErrorList().First(); e; e = e->Next())
        std::fprintf(stderr, "%s:%d: %s\n", argv[2], e->GetLine(), e->GetText());
    std::printf("project %s: %d photos, %d read errors\n", argv[2], project.GetPhotoList().Count(),
                project.GetReadErrorCount());
    if (!clean || project.GetReadErrorCount() != 0 || project.GetPhotoList().Count() == 0)
        return 1;
    return 0;
}
