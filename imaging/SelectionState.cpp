/*
 * Records, for every photo of a project, its check-active flag and the active flag of each of its
 * transforms, and later writes them back through the stored pointers, so those photos and
 * transforms must still exist at Restore.
 */
#include "SelectionState.h"

#include "model/KaPhoto.h"
#include "project/KaProject.h"
#include "rekt/KaRektTrafo.h"

namespace tarvis {

void SelectionState::Save(KaProject& project) {
    m_entries.clear();
    for (KaPhoto* photo = project.FirstPhoto(); photo; photo = photo->Next()) {
        Entry e{photo, photo->IsFlagSet(PointFlagGuiCheckActive) != 0, {}};
        for (KaRektTrafo* t = photo->FirstRektTrafo(); t; t = t->Next())
            e.trafos.emplace_back(t, t->IsActive());
        m_entries.push_back(std::move(e));
    }
}

void SelectionState::Restore() {
    for (Entry const& e : m_entries) {
        if (e.checkActive)
            e.photo->SetFlag(PointFlagGuiCheckActive);
        else
            e.photo->ClearFlag(PointFlagGuiCheckActive);
        for (auto const& [t, active] : e.trafos)
            t->SetActive(active);
    }
    // Emptied so that IsSaved turns false and a second Restore changes nothing.
    m_entries.clear();
}

} // namespace tarvis
