#pragma once

#include "TarvisImagingExport.h"

#include <utility>
#include <vector>

class KaPhoto;
class KaProject;
class KaRektTrafo;

namespace tarvis {

// The check-active flags of a project's photos and the active flags of their
// transforms. The mosaic builders select planes through these flags; a run
// saves them first and puts them back afterwards, so that the project (and the
// file it is saved to) keeps the user's selection.
class TARVISIMAGING_API SelectionState {
public:
    SelectionState() = default;
    explicit SelectionState(KaProject& project) { Save(project); }

    // Replaces what was saved with the flags as they are now.
    void Save(KaProject& project);
    bool IsSaved() const { return !m_entries.empty(); }
    // Puts the saved flags back and forgets them; nothing when none are saved.
    void Restore();

private:
    struct Entry {
        KaPhoto* photo;
        bool checkActive;
        std::vector<std::pair<KaRektTrafo*, bool>> trafos;
    };
    std::vector<Entry> m_entries;
};

} // namespace tarvis
