/*
 * Builds the project tree as plain TarvoTreeNode values from a KaProject. TarvoBuildProjectTree
 * makes four groups in a fixed order (photos, cameras, reseau files, orthophotos). Each group's
 * heading shows its list's Count, and its children come from walking that list's chain with
 * First…/Next. Every node under a photo, down to its details and rectification transforms, carries
 * the photo's id, so a selection anywhere beneath a photo leads back to it; orthophoto nodes carry
 * their own id instead. All texts are resource strings formatted with the project's values, and
 * framework strings are read in the local 8-bit encoding.
 */
#include "ProjectTree.h"

#include "TarvoResources.h"

#include "project/KaProject.h"

namespace {

// Framework strings hold local 8-bit text, so they are decoded with that encoding rather than as
// Latin-1 or UTF-8.
QString Text(String const& s) { return QString::fromLocal8Bit(s.chars()); }
// Uses 'g' format with 10 significant digits and no trailing zeros, so 150.0 shows as "150" and
// 153.12345678901 as "153.1234568".
QString Number(double v) { return QString::number(v, 'g', 10); }

// A leaf tied to a photo; problem is set only for the missing-reseau case in this file.
TarvoTreeNode Detail(unsigned int photoId, QString text, bool problem = false) {
    TarvoTreeNode node;
    node.kind = TarvoTreeNode::Detail;
    node.text = std::move(text);
    node.photoId = photoId;
    node.problem = problem;
    return node;
}

// Active takes precedence over extern: an active photo is never reported as extern, and an
// inactive one is reported as either extern or inactive.
QString StateText(KaPhoto const& photo) {
    if (photo.IsActive())
        return CTarvoResources::LoadString(IDS_TREE_ACTIVE);
    return CTarvoResources::LoadString(photo.IsExtern() ? IDS_TREE_EXTERN : IDS_TREE_INACTIVE);
}

// A transform of type KaTrafo2DNone shows as "-" rather than its name.
QString TrafoName(KaTrafo2d const& trafo) {
    return trafo.GetType() == KaTrafo2DNone ? QStringLiteral("-") : QString::fromLatin1(trafo.GetTrafoName());
}

// The photo node gets five details in a fixed order (kind and state, camera, reseau, interior
// orientation, measurement counts), followed by one Rekt child per rectification transform.
TarvoTreeNode PhotoNode(KaProject const& project, KaPhoto const& photo) {
    unsigned int const id = photo.GetId();
    TarvoTreeNode node;
    node.kind = TarvoTreeNode::Photo;
    node.photoId = id;
    // The id is formatted as a number next to the name and comment, so photos with equal names
    // stay distinguishable.
    node.text = CTarvoResources::Format(IDS_TREE_PHOTO, id, Text(photo.GetName()), Text(photo.GetComment()));
    node.children.push_back(Detail(
        id, CTarvoResources::Format(IDS_TREE_KIND,
                                    CTarvoResources::LoadString(photo.IsDigital() ? IDS_TREE_DIGITAL : IDS_TREE_ANALOG),
                                    StateText(photo))));
    // The camera detail repeats the text of the camera's own node in the cameras group.
    KaCamera const& camera = photo.GetCamera();
    node.children.push_back(
        Detail(id, CTarvoResources::Format(IDS_TREE_CAMERA, camera.GetId(), Text(camera.GetInfo()), Number(camera.GetC()))));

    // There are three cases. An empty name gives "no reseau". A name that FindReseauFile resolves
    // shows the name and sub id. A name that cannot be resolved is shown as missing and flagged as
    // a problem.
    KaReseauDataDesc const& reseau = photo.ReseauData();
    if (reseau.GetName().empty())
        node.children.push_back(Detail(id, CTarvoResources::LoadString(IDS_TREE_NO_RESEAU)));
    else if (project.FindReseauFile(&photo))
        node.children.push_back(
            Detail(id, CTarvoResources::Format(IDS_TREE_RESEAU, Text(reseau.GetName()), reseau.GetSubId())));
    else
        node.children.push_back(
            Detail(id, CTarvoResources::Format(IDS_TREE_RESEAU_MISSING, Text(reseau.GetName())), true));

    // The main transform decides first, so the pre-transform is only looked at when a main
    // transform exists. With a main but no pre-transform, only the main's name is shown; with
    // both, the pre-transform's name comes first and the main's second.
    if (photo.GetReseauMainTrafo().GetType() == KaTrafo2DNone)
        node.children.push_back(Detail(id, CTarvoResources::LoadString(IDS_TREE_NO_INTERIOR)));
    else if (photo.GetReseauPreTrafo().GetType() == KaTrafo2DNone)
        node.children.push_back(
            Detail(id, CTarvoResources::Format(IDS_TREE_INTERIOR_MAIN, TrafoName(photo.GetReseauMainTrafo()))));
    else
        node.children.push_back(Detail(id, CTarvoResources::Format(IDS_TREE_INTERIOR, TrafoName(photo.GetReseauPreTrafo()),
                                                                   TrafoName(photo.GetReseauMainTrafo()))));
    // Both counts are read from the photo at build time; the tree does not update when they change
    // later.
    node.children.push_back(
        Detail(id, CTarvoResources::Format(IDS_TREE_MEASUREMENTS, photo.CountImo(), photo.CountMeasure())));

    // Rekt nodes follow the chain order of the photo's transforms. Each shows its id, name and
    // definition point count, and its details say whether it is active.
    for (KaRektTrafo const* rekt = photo.FirstRektTrafo(); rekt; rekt = rekt->Next()) {
        TarvoTreeNode r;
        r.kind = TarvoTreeNode::Rekt;
        r.photoId = id;
        r.text = CTarvoResources::Format(IDS_TREE_REKT, rekt->GetId(), Text(rekt->GetName()),
                                         rekt->GetDefPoints().Count());
        r.children.push_back(Detail(
            id, CTarvoResources::LoadString(rekt->IsActive() ? IDS_TREE_REKT_ACTIVE : IDS_TREE_REKT_INACTIVE)));
        // The region line appears only when HasRegion is true, giving the region's point count.
        if (rekt->HasRegion())
            r.children.push_back(Detail(id, CTarvoResources::Format(IDS_TREE_REKT_REGION, rekt->GetRegion().Count())));
        node.children.push_back(std::move(r));
    }
    return node;
}

// A group node keeps photoId and orthoId at 0, so it never leads to a photo or orthophoto.
TarvoTreeNode Group(unsigned int textId, int count) {
    TarvoTreeNode node;
    node.kind = TarvoTreeNode::Group;
    node.text = CTarvoResources::Format(textId, count);
    return node;
}

} // namespace

// The group order is fixed because the header promises it and callers can rely on it.
std::vector<TarvoTreeNode> TarvoBuildProjectTree(KaProject const& project) {
    std::vector<TarvoTreeNode> groups;

    // The heading count comes from the list's Count, while the children come from walking the
    // chain from FirstPhoto.
    TarvoTreeNode photos = Group(IDS_TREE_PHOTOS, project.GetPhotoList().Count());
    for (KaPhoto const* photo = project.FirstPhoto(); photo; photo = photo->Next())
        photos.children.push_back(PhotoNode(project, *photo));
    groups.push_back(std::move(photos));

    // Camera nodes carry no ids, so selecting one does not lead to a photo.
    TarvoTreeNode cameras = Group(IDS_TREE_CAMERAS, project.GetCameraList().Count());
    for (KaCamera const* camera = project.FirstCamera(); camera; camera = camera->Next()) {
        TarvoTreeNode node;
        node.kind = TarvoTreeNode::Camera;
        // This uses the same format as the photo's camera detail: id, info and the constant shown
        // through Number.
        node.text = CTarvoResources::Format(IDS_TREE_CAMERA, camera->GetId(), Text(camera->GetInfo()),
                                            Number(camera->GetC()));
        cameras.children.push_back(std::move(node));
    }
    groups.push_back(std::move(cameras));

    // Each reseau file node shows its name, sub id, number of crosses and comment.
    TarvoTreeNode reseaus = Group(IDS_TREE_RESEAUFILES, project.GetReseaufileList().Count());
    for (KaReseauFile const* file = project.FirstReseaufile(); file; file = file->Next()) {
        TarvoTreeNode node;
        node.kind = TarvoTreeNode::ReseauFile;
        node.text = CTarvoResources::Format(IDS_TREE_RESEAUFILE, Text(file->GetName()), file->GetSubId(),
                                            file->GetCrossList().Count(), Text(file->GetComment()));
        reseaus.children.push_back(std::move(node));
    }
    groups.push_back(std::move(reseaus));

    TarvoTreeNode orthos = Group(IDS_TREE_ORTHOPHOTOS, project.GetOrthoPhotoList().Count());
    // Orthophoto nodes set orthoId, so a selection can lead back to the orthophoto.
    for (KaOrthoPhoto const* ortho = project.FirstOrthoPhoto(); ortho; ortho = ortho->Next()) {
        TarvoTreeNode node;
        node.kind = TarvoTreeNode::OrthoPhoto;
        node.orthoId = ortho->GetId();
        // The raster size comes from the digital region's width and height. It is formatted
        // through Number like the pixel size, so non-integer extents keep their fraction.
        KaRegion const& pixels = ortho->GetDigiRegion();
        node.text = CTarvoResources::Format(IDS_TREE_ORTHOPHOTO, ortho->GetId(), Text(ortho->GetName()),
                                            Number(pixels.Width()), Number(pixels.Height()),
                                            Number(ortho->GetPixelSize()));
        orthos.children.push_back(std::move(node));
    }
    groups.push_back(std::move(orthos));
    return groups;
}
