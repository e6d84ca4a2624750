#pragma once

// Reading the image a photo names, for the photo view.

#include "ImagePyramid.h"

#include <QString>

#include <memory>
#include <string>

class KaPhoto;

struct TarvoPhotoImage {
    std::shared_ptr<TarvoImagePyramid const> image; // null when it could not be read
    std::string path;  // the file read
    std::string error; // why there is no image: "FILE: message"
};

// Finds the photo's image file (an absolute name as it stands, a relative one
// beside the project file, or in the current folder for a project without
// file) and reads it through the imaging layer, reporting progress through
// KaProgressBarRouter. projectFile names the project in messages.
TarvoPhotoImage TarvoLoadPhotoImage(std::string const& projectFile, KaPhoto const& photo);
// Reads an image file (a photo's, or an orthophoto) in the same way.
TarvoPhotoImage TarvoLoadImageFile(std::string const& path);
