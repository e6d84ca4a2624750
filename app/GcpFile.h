#pragma once

// Ground control point files of the georeferencers of GIS programs (".points"):
// map coordinates and the pixel position of each point in the image.

#include <iosfwd>
#include <string>
#include <vector>

namespace tarvis {

struct GroundControlPoint {
    double mapX = 0.0, mapY = 0.0;
    double column = 0.0, row = 0.0; // pixel position, rows downwards (the file stores -row)
    bool enabled = true;
    int line = 0; // where it stands in the file
};

struct GcpFile {
    std::string crs; // the coordinate system of a "#CRS: " first line; empty without one
    std::vector<GroundControlPoint> points;
};

// Reads a .points file: an optional first line "#CRS: " and the coordinate
// system, then a header line that names the columns mapX, mapY, sourceX and
// sourceY (or pixelX and pixelY) and optionally enable, in any order and letter
// case (other columns are passed over), then a row a point, separated by
// commas (or tabs or semicolons, as the header is). sourceY is the negative
// pixel row. Every problem goes to err as "FILE:LINE: message"; false when
// there was one.
bool ReadGcpFile(std::string const& path, GcpFile& file, std::ostream& err);

// The text of a .points file: the "#CRS: " line when crs is not empty (on one
// line), the header "mapX,mapY,sourceX,sourceY,enable" and a row a point, the
// numbers as short as they read back exactly.
std::string FormatGcpFile(GcpFile const& file);

} // namespace tarvis
