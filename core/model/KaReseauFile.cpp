/*
 * Reads, writes and builds reseau descriptions: a comment, a photo region, a comment box region
 * and a list of numbered crosses, plus a digital camera form in which one line per entry gives the
 * sensor's pixel and CCD size. KaReseauFile parses a .res file through KaReader, which calls Read
 * back, and Write emits the same layout, so that with WriteHeaderComment ahead of it a file read
 * and written back matches byte for byte. Set builds a four-corner reseau from a CCD size, and
 * WriteDigitalCameraFormat recovers that size from the extent of the crosses. KaReseaufileList
 * holds the entries and replaces one of the same name when a file is read again, and
 * KaReseauDataDesc matches entries by name and optional sub-id.
 */
#include "model/KaReseauFile.h"

#include "foundation/Link.h"
#include "model/KaDetectTarvoFiles.h"
#include "textio/KaFileName.h"
#include "textio/KaParser.h"
#include "textio/KaReader.h"
#include "textio/KaWriter.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <ios>
#include <locale>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The columns of a cross: number, x, y, code.
eKaPointRWMask const CrossColumns[] = {PRW_NUMBER, PRW_X, PRW_Y, PRW_CODE, static_cast<eKaPointRWMask>(0)};

// Built once on first call and shared by the cross list, Read and Write, so reading and writing
// use the same four columns in the same order.
KaPointFormat const& CrossMask() {
    static KaPointFormat const mask(CrossColumns);
    return mask;
}

// These are cross codes as listed by WriteHeaderComment. GenerateDummyData passes the small code
// to each grid cross, and Set marks its four crosses as corners.
constexpr short CrossCodeSmall = 0;
constexpr short CrossCodeCorner = 2;

// Takes the current token, which must be of the given type, and moves on.
void Expect(KaReaderObject* object, KaStreamParser& in, eKaTokentype type) {
    // Read has no other way out of its cross loop than a KaParserStatus thrown from this step or
    // from the point read.
    object->GetParser().GetToken(type);
    in.Advance();
}

// KaQuotable is the same filter Write applies to the comment, so a double quote inside the text
// cannot end the quoted string early.
std::string Quoted(String const& text) {
    return std::string("\"") + KaQuotable(text).chars() + "\"";
}

} // namespace

// ---------------------------------------------------------------------------
// KaReseauFile

KaReseauFile::KaReseauFile() : m_CrossList(CrossMask()) {}

// Reads the file at once. Check IsValid afterwards, because ReadFile reports no failure of its
// own.
KaReseauFile::KaReseauFile(String const& path) : m_CrossList(CrossMask()) {
    ReadFile(path);
}

// Copies every field including the cross list; the tests show that the copy's crosses are separate
// objects from the source's.
KaReseauFile::KaReseauFile(KaReseauFile const& other)
    : KaListnode(other), m_SubId(other.m_SubId), m_Comment(other.m_Comment),
      m_PhotoRegion(other.m_PhotoRegion), m_BoxRegion(other.m_BoxRegion), m_CrossList(other.m_CrossList),
      m_valid(other.m_valid), m_ExifPixelWidth(other.m_ExifPixelWidth),
      m_ExifPixelHeight(other.m_ExifPixelHeight) {}

KaReseauFile& KaReseauFile::operator=(KaReseauFile const& other) {
    if (this == &other)
        return *this;
    KaObject::operator=(other);
    m_SubId = other.m_SubId;
    m_Comment = other.m_Comment;
    m_PhotoRegion = other.m_PhotoRegion;
    m_BoxRegion = other.m_BoxRegion;
    m_CrossList = other.m_CrossList;
    m_valid = other.m_valid;
    m_ExifPixelWidth = other.m_ExifPixelWidth;
    m_ExifPixelHeight = other.m_ExifPixelHeight;
    return *this;
}

KaReseauFile::~KaReseauFile() = default;

// Resets every field, names the object after the file part of path, and lets KaReader drive Read.
// It always returns 1: success shows only through IsValid, which Read sets once both regions are
// parsed, so a file that ends or breaks before the box region stays invalid.
int KaReseauFile::ReadFile(String const& path) {
    // Reading again into a used object must not add the new crosses to the old.
    m_SubId = 0;
    m_Comment = "";
    m_PhotoRegion = KaRegion();
    m_BoxRegion = KaRegion();
    m_CrossList.Destroy();
    m_valid = false;
    m_ExifPixelWidth = m_ExifPixelHeight = 0;

    SetName(KaGetFilename(path));
    KaReader reader(path);
    // KaReader calls Read back through this link while DoProcess runs the parse.
    KaReaderObject anonymous{Link(this, &KaReseauFile::Read)};
    reader.RegisterObject(anonymous);
    reader.DoProcess(true);
    return 1;
}

// Parses the body in file order: the comment text, the photo region block, the box region block,
// then one block per cross until the input ends. m_valid turns true after the box region, so a
// file broken inside the crosses is valid and keeps the crosses read before the break.
int KaReseauFile::Read(KaReaderObject* object) {
    KaStreamParser in = object->GetStreamParser();
    m_Comment = in.GetText();
    Expect(object, in, TokenBeginBlock);
    m_PhotoRegion.Read(object);
    Expect(object, in, TokenEndBlock);
    Expect(object, in, TokenBeginBlock);
    m_BoxRegion.Read(object);
    Expect(object, in, TokenEndBlock);
    m_valid = true;

    KaPoint cross; // reused: a field the mask does not read keeps its value
    try {
        for (;;) {
            Expect(object, in, TokenBeginBlock);
            cross.Read(object, CrossMask());
            // The cross is added before its closing brace is checked. A last block that the input
            // cuts off after its four columns is therefore still kept, as the open-block test
            // expects.
            m_CrossList.Add(cross);
            Expect(object, in, TokenEndBlock);
        }
    } catch (KaParserStatus const& status) {
        // The crosses run to the end of the input.
        if (status.GetStatus() == ParserStatusEOF || object->GetParser().GetToken().GetType() == TokenEOF)
            return 1;
        // Any other parser status, such as a wrong token inside a cross, goes on to the reader,
        // and the crosses already added stay in the list.
        throw;
    }
}

// Writes what Read parses, in the same order. The extra blank line after the box region and one
// line per cross match the sample file, so read-then-write is byte-exact when WriteHeaderComment
// comes first.
void KaReseauFile::Write(std::ostream& os) const {
    os << '"' << KaQuotable(m_Comment).chars() << '"' << Kaendl;
    os << KaBeginBlock;
    m_PhotoRegion.Write(os);
    os << KaEndBlock << Kaendl;
    os << KaBeginBlock;
    m_BoxRegion.Write(os);
    os << KaEndBlock << std::endl << Kaendl;
    for (KaPoint const* cross = m_CrossList.First(); cross; cross = cross->Next()) {
        os << KaBeginBlock;
        cross->Write(os, CrossMask());
        os << KaEndBlock << std::endl;
    }
}

// Static: writes the explanatory comment block that goes ahead of Write's output, describing the
// columns and cross codes. The version text is fixed here.
void KaReseauFile::WriteHeaderComment(std::ostream& os) {
    std::string const indent(13, ' ');
    os << KaComment << std::endl;
    os << KaComment << "TARVOSYS 10 Version "
       << "6.715"
       << " Reseau File" << std::endl;
    os << KaComment << std::endl;
    os << KaComment << "File Format:" << std::endl;
    os << KaComment << "\"Infotext\"         ... Commenttext displayed in a graphical view" << std::endl;
    os << KaComment << "{ x1, y1, x2, y2 } ... Size of Photo in Bikos [mm]" << std::endl;
    os << KaComment << "{ x1, y1, x2, y2 } ... Pos. and size of Commenttext" << std::endl;
    os << KaComment << "{ Id, x, y, Code } ... List of Reseaucrosses" << std::endl;
    os << KaComment << "            Code  Description" << std::endl;
    os << KaComment << indent << "0"
       << " .. Small Reseaucross" << std::endl;
    os << KaComment << indent << "1"
       << " .. Big Reseaucross" << std::endl;
    os << KaComment << indent << "2"
       << " .. Not really a cross, a Corner of the Picture" << std::endl;
    os << KaComment << std::endl;
    os << std::endl;
}

// Parses the whole entry into locals before touching any member, so an entry that breaks off
// throws out before m_SubId or Set changes anything. Set then builds the regions and crosses from
// the CCD size.
int KaReseauFile::ReadDigitalCameraFormat(KaReaderObject* object) {
    KaStreamParser in = object->GetStreamParser();
    Expect(object, in, TokenBeginBlock);
    String const cameraType = in.GetText();
    unsigned int const subId = in.GetUnsigned();
    String const comment = in.GetText();
    int const pixelWidth = in.GetInt();
    int const pixelHeight = in.GetInt();
    double const ccdX = in.GetNumber();
    double const ccdY = in.GetNumber();
    m_SubId = subId;
    Set(cameraType, comment, pixelWidth, pixelHeight, ccdX, ccdY);
    return 1;
}

// Emits a camera line only for a reseau of exactly four crosses; others, such as the nine-cross
// dummy grid, write nothing. The CCD size is recovered as the extent of the crosses: Set puts them
// at plus or minus half of 36 by 24, so maxX minus minX gives 36 and maxY minus minY gives 24,
// which is what was read.
void KaReseauFile::WriteDigitalCameraFormat(std::ostream& os) const {
    if (m_CrossList.Count() != 4)
        return;
    KaPoint const* first = m_CrossList.First();
    double minX = first->x, maxX = first->x, minY = first->y, maxY = first->y;
    for (KaPoint const* cross = first->Next(); cross; cross = cross->Next()) {
        minX = std::min(minX, cross->x);
        maxX = std::max(maxX, cross->x);
        minY = std::min(minY, cross->y);
        maxY = std::max(maxY, cross->y);
    }
    // std::left, not the writer's left: that one would drop the width just set.
    os << "{ " << w14 << std::left << Quoted(GetName()) << " " << w4 << m_SubId << " " << w14 << std::left
       << Quoted(m_Comment) << " " << w6 << m_ExifPixelWidth << " " << w6 << m_ExifPixelHeight << " " << w6
       << p6 << maxX - minX << " " << w6 << p6 << maxY - minY << " "
       << " }" << std::endl;
}

// Name, comment and pixel size are stored even when a CCD side is zero; in that case it returns
// false and leaves regions, crosses and validity as they were. For 36 by 24, the crosses sit at
// plus or minus 18 and 12, the photo region is 5 percent larger at plus or minus 18.9 and 12.6,
// and the box runs from 3.15 to 18.9 across and from -12.6 to -10.5 down.
bool KaReseauFile::Set(String const& cameraType, String const& comment, int pixelWidth, int pixelHeight,
                       double ccdX, double ccdY) {
    SetName(cameraType);
    m_Comment = comment;
    m_ExifPixelWidth = pixelWidth;
    m_ExifPixelHeight = pixelHeight;
    if (ccdX == 0.0 || ccdY == 0.0)
        return false;

    double const hx = ccdX * 0.5;
    double const hy = ccdY * 0.5;
    double const ex = hx * 1.05;
    double const ey = hy * 1.05;
    m_PhotoRegion.Set(-ex, -ey, ex, ey);
    m_BoxRegion.Set(ex * 0.16666666666666666, -ey, ex, ey * -0.8333333333333334);
    // The ids go by row, then by column: 11 and 12 along the top (positive y), 21 and 22 along the
    // bottom. The loop then marks all four as corners.
    m_CrossList.Add(new KaPoint(11, -hx, hy, 0.0));
    m_CrossList.Add(new KaPoint(12, hx, hy, 0.0));
    m_CrossList.Add(new KaPoint(21, -hx, -hy, 0.0));
    m_CrossList.Add(new KaPoint(22, hx, -hy, 0.0));
    for (KaPoint* cross = m_CrossList.First(); cross; cross = cross->Next())
        cross->controlFlags = CrossCodeCorner;
    m_valid = true;
    return true;
}

// Leaves a valid reseau alone. Otherwise it fills in a fixed 40 by 28 photo region with a 3 by 3
// grid of small crosses, spaced 15 apart across and 10 apart down; in each id the tens digit grows
// by row and the units digit by column.
void KaReseauFile::GenerateDummyData() {
    if (m_valid)
        return;
    SetName(">>DUMMY DATA<<");
    m_Comment = ">>DUMMY DATA<<";
    m_PhotoRegion.Set(-20.0, -14.0, 20.0, 14.0);
    m_BoxRegion.Set(2.0, -14.0, 20.0, -12.0);
    m_CrossList.Destroy();
    struct Cross {
        unsigned int id;
        double x, y;
    };
    static constexpr Cross Grid[] = {{11, -15, 10}, {14, 0, 10},    {17, 15, 10}, {31, -15, 0}, {34, 0, 0},
                                     {37, 15, 0},   {51, -15, -10}, {54, 0, -10}, {57, 15, -10}};
    for (Cross const& c : Grid)
        m_CrossList.Add(new KaPoint(c.id, c.x, c.y, 0.0, CrossCodeSmall));
    m_valid = true;
}

// Appends " (subId)" only for a nonzero sub-id, and the pixel size only when both sides are
// nonzero, e.g. "X1 (1) 6000 * 4000 Pixel" or just "X1 (2)".
String KaReseauFile::GetDescName() const {
    String name = GetName();
    char text[64];
    if (m_SubId != 0) {
        std::snprintf(text, sizeof text, " (%d)", static_cast<int>(m_SubId));
        name += text;
    }
    if (m_ExifPixelWidth != 0 && m_ExifPixelHeight != 0) {
        std::snprintf(text, sizeof text, " %d * %d Pixel", m_ExifPixelWidth, m_ExifPixelHeight);
        name += text;
    }
    return name;
}

KaPoint* KaReseauFile::FindNearest(KaPoint const& p, double* distance) const {
    return m_CrossList.FindNearest(p, distance);
}

// Picks the crosses nearest to the photo region's upper-left and lower-right corners; for the
// dummy grid these are 11 at (-15,10) and 57 at (15,-10). With no crosses both lookups fail, and
// the outputs are left untouched.
bool KaReseauFile::FindCrossId(unsigned int& upperLeft, unsigned int& lowerRight) const {
    KaPoint const* ul = m_CrossList.FindNearest(KaPoint(0, m_PhotoRegion.Left(), m_PhotoRegion.Top()));
    KaPoint const* lr = m_CrossList.FindNearest(KaPoint(0, m_PhotoRegion.Right(), m_PhotoRegion.Bottom()));
    if (!ul || !lr)
        return false;
    upperLeft = ul->GetId();
    lowerRight = lr->GetId();
    return true;
}

// Writes the ids of GUI-selected crosses in list order and stops at max. Null ids gives 0.
int KaReseauFile::FindUserSelectedCrosses(unsigned int* ids, int max) const {
    if (!ids)
        return 0;
    int count = 0;
    for (KaPoint const* cross = m_CrossList.First(); cross && count < max; cross = cross->Next())
        if (cross->IsFlagSet(PointFlagGuiSelect))
            ids[count++] = cross->GetId();
    return count;
}

// Sets the selection flag on every cross whose id is in ids and clears it on all others. The
// result counts the ids that exist in the list, so {14, 34, 99} on the dummy grid gives 2, and an
// id given twice counts twice. With null ids or n <= 0 it returns before any flag changes.
int KaReseauFile::SelectCross(unsigned int const* ids, int n) {
    if (!ids || n <= 0)
        return 0;
    unsigned int const* const end = ids + n;
    for (KaPoint* cross = m_CrossList.First(); cross; cross = cross->Next()) {
        if (std::find(ids, end, cross->GetId()) != end)
            cross->SetFlag(PointFlagGuiSelect);
        else
            cross->ClearFlag(PointFlagGuiSelect);
    }
    int found = 0;
    for (unsigned int const* id = ids; id != end; ++id)
        if (m_CrossList.Find(*id))
            ++found;
    return found;
}

// ---------------------------------------------------------------------------
// KaReseauDataDesc

KaReseauDataDesc::~KaReseauDataDesc() = default;

void KaReseauDataDesc::Set(String const& name, unsigned int subId) {
    m_name = name;
    m_subId = subId;
}

void KaReseauDataDesc::Set(KaReseauFile const* file) {
    if (file)
        Set(file->GetName(), file->GetSubId());
    else
        Set(String(), 0);
}

// Compares names only, through fcompare; the tests show that case is ignored.
bool KaReseauDataDesc::Match(KaReseauDataDesc const& other) const {
    return fcompare(m_name, other.m_name) == 0;
}

bool KaReseauDataDesc::ExactMatch(KaReseauDataDesc const& other) const {
    return Match(other) && m_subId == other.m_subId;
}

// Not symmetric: a sub-id on the right side must match, while a zero there leaves only the names
// to compare, so swapping the sides can change the result.
bool KaReseauDataDesc::operator==(KaReseauDataDesc const& other) const {
    return other.m_subId != 0 ? ExactMatch(other) : Match(other);
}

// ---------------------------------------------------------------------------
// KaReseaufileList

KaReseaufileList& KaReseaufileList::operator=(KaReseaufileList const& other) {
    TKaListHeader<KaReseauFile>::operator=(other);
    return *this;
}

KaReseaufileList::~KaReseaufileList() = default;

// Detects the file kind first; an input whose first token cannot be parsed counts as no reseau
// file. A .res file must read as valid and then replaces the entry of the same name. A camera file
// adds each complete entry and returns true even when a later entry breaks off. Every other kind
// returns false.
bool KaReseaufileList::ReadReseauFile(String const& path) {
    eTarvoFiletype kind = FT_NONE;
    try {
        kind = KaDetectTarvoFiles(path).IsValidTarvoFile();
    } catch (KaParserStatus const&) {
        return false; // the first token is no token at all
    }

    if (kind == FT_RES) {
        KaReseauFile file(path);
        if (!file.IsValid())
            return false;
        // Removing the entry of the same name first keeps one entry per name, so reading a file
        // again replaces its entry.
        delete Subtract(Find(file.GetName(), false));
        Add(file);
        return true;
    }
    if (kind == FT_DRES) {
        KaReader reader(path);
        KaReaderObject anonymous{Link(this, &KaReseaufileList::ReadDigitalCameraFormat)};
        reader.RegisterObject(anonymous);
        reader.DoProcess(true);
        return true;
    }
    return false;
}

// Adds the entry only when Set accepted a nonzero CCD size, and numbers it with GetFreeId so that
// each entry has its own id. Returns 1 either way.
int KaReseaufileList::ReadDigitalCameraFormat(KaReaderObject* object) {
    KaReseauFile entry;
    entry.ReadDigitalCameraFormat(object);
    if (entry.IsValid()) {
        entry.SetId(GetFreeId(0));
        Add(entry);
    }
    return 1;
}

// Needs an exact match on name and sub-id. A file read from a .res has sub-id 0, so only a
// descriptor with 0 finds it.
KaReseauFile* KaReseaufileList::FindReseauFile(KaReseauDataDesc const& d) const {
    for (KaReseauFile* file = First(); file; file = file->Next())
        if (KaReseauDataDesc(file).ExactMatch(d))
            return file;
    return nullptr;
}

// Returns whatever KaWriteFileReplacing returns; the test shows false when the folder does not
// exist.
bool KaReseaufileList::WriteDigitalCameraFormat(String const& path) const {
    return KaWriteFileReplacing(path, [this](std::ostream& os) {
        WriteDigitalCameraFormatHeaderComment(os);
        WriteDigitalCameraFormat(os);
    });
}

// Entries that are not four-cross reseaus write nothing here, and the trailing EOF comment line
// closes the file.
void KaReseaufileList::WriteDigitalCameraFormat(std::ostream& os) const {
    for (KaReseauFile const* file = First(); file; file = file->Next())
        file->WriteDigitalCameraFormat(os);
    os << std::endl;
    os << KaComment << "EOF" << std::endl;
}

void KaReseaufileList::WriteDigitalCameraFormatHeaderComment(std::ostream& os) {
    os << KaComment << std::endl;
    os << KaComment << "TARVOSYS 10 Version "
       << "6.715"
       << " Digital Camera Reseau File" << std::endl;
    os << KaComment << std::endl;
    os << KaComment << "File Format:" << std::endl;
    os << KaComment
       << " { \"ExifKameraType\"  SubId \"Comment\"              Pixel_X  Pixel_Y   CCD_X    CCD_Y    }"
       << std::endl;
    os << KaComment << std::endl;
    os << std::endl;
}
