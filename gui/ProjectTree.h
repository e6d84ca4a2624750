#pragma once

// The contents of the project tree: photos (kind and state, camera, reseau,
// interior orientation, measurements, rectification transforms), cameras,
// reseau files and orthophotos, as plain nodes with the texts of the user's
// language. The tree widget only shows them.

#include <QString>

#include <vector>

class KaProject;

struct TarvoTreeNode {
    enum Kind { Group, Photo, Detail, Rekt, Camera, ReseauFile, OrthoPhoto };
    Kind kind = Detail;
    QString text;
    unsigned int photoId = 0; // the photo a Photo node or one of its details belongs to (0: none)
    unsigned int orthoId = 0; // the orthophoto of an OrthoPhoto node
    bool problem = false;     // something is missing (a reseau file not found)
    std::vector<TarvoTreeNode> children;
};

// The four groups: photos, cameras, reseau files, orthophotos.
std::vector<TarvoTreeNode> TarvoBuildProjectTree(KaProject const& project);
