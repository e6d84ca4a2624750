/*
 * Checks reseau reading and writing against sample files under TARVIS_TEST_DATA_DIR and against
 * small files that each test writes into its own temporary folder. The ReseauFiles fixture creates
 * that folder from the random seed and the test name in SetUp and removes it in TearDown; Put
 * writes a file there and returns its path. Round-trip tests render a file through WriteReseau and
 * compare its bytes with the sample. The broken-file tests check which crosses survive a parse
 * error and that invalid input leaves a list unchanged.
 */
#include "model/KaReseauFile.h"

#include "textio/KaFileName.h"
#include "textio/KaReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Set by the build; the sample .res and .dres files are read from here.
std::string const DataDir = TARVIS_TEST_DATA_DIR;

// Reads the whole file in binary mode, so comparisons see the exact bytes.
std::string Slurp(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class ReseauFiles : public ::testing::Test {
protected:
    // The seed and the test name keep the folders of different tests and runs apart.
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("tarvis_reseau_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string Put(std::string const& name, std::string const& text) const {
        std::string const path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::filesystem::path dir;
};

// Header, then body: together they make up a whole .res file as Write and WriteHeaderComment
// produce it.
std::string WriteReseau(KaReseauFile const& file) {
    std::ostringstream os;
    KaReseauFile::WriteHeaderComment(os);
    file.Write(os);
    return os.str();
}

} // namespace

TEST_F(ReseauFiles, ReseauFileReadsAndWritesBackByteForByte) {
    std::string const sample = DataDir + "/reseau_six.res";
    KaReseauFile file{String(sample.c_str())};
    ASSERT_TRUE(file.IsValid());
    EXPECT_STREQ(file.GetName().chars(), "reseau_six.res");
    EXPECT_STREQ(file.GetComment().chars(), "Handmade reseau, 6 crosses");
    EXPECT_EQ(file.GetPhotoRegion().Left(), -30.0);
    EXPECT_EQ(file.GetPhotoRegion().Right(), 30.0);
    ASSERT_EQ(file.GetCrossList().Count(), 6);
    KaPoint const* fourth = file.GetCrossList().Find(4u);
    ASSERT_NE(fourth, nullptr);
    EXPECT_EQ(fourth->x, -20.125);
    EXPECT_EQ(fourth->y, -19.875);
    // controlFlags holds the code column: cross 6 has code 2 in the sample and cross 1 has code 1.
    EXPECT_EQ(file.GetCrossList().Find(6u)->controlFlags, 2);
    EXPECT_EQ(file.GetCrossList().Find(1u)->controlFlags, 1);

    // Write plus the header reproduce the sample exactly, blank lines included.
    EXPECT_EQ(WriteReseau(file), Slurp(sample));

    // A double quote in the comment cannot end the string early.
    KaReseauFile quoted(file);
    quoted.SetComment("the \"big\" one");
    std::string const path = Put("quoted.res", WriteReseau(quoted));
    KaReseauFile back{String(path.c_str())};
    // The inner double quotes were turned into single ones on the way out, so they read back as
    // single quotes.
    EXPECT_STREQ(back.GetComment().chars(), "the 'big' one");
    EXPECT_EQ(back.GetCrossList().Count(), 6);

    // Reading again into the same object starts afresh.
    file.ReadFile(String(sample.c_str()));
    // Six, not twelve, because ReadFile clears the old crosses first.
    EXPECT_EQ(file.GetCrossList().Count(), 6);
}

TEST_F(ReseauFiles, BrokenReseauFiles) {
    // Ends before the box region: invalid, and the list stays as it was.
    std::string const cut = Put("cut.res", "\"cut\" { -30 -30 30 30 }\n");
    KaReseaufileList list;
    EXPECT_FALSE(list.ReadReseauFile(String(cut.c_str())));
    EXPECT_EQ(list.Count(), 0);

    // A wrong token inside the crosses keeps the crosses before it.
    std::string const bad = Put("bad.res", "\"bad\" { -30 -30 30 30 } { 5 -30 30 -26.5 }\n"
                                           "{ 1 -20 20 1 }\n{ 2 zero 20 0 }\n{ 3 20 20 1 }\n");
    // Cross 2 has a word where x belongs. Cross 1 is kept and cross 3 is not added, and the file
    // counts as valid because both regions came first.
    KaReseauFile file{String(bad.c_str())};
    EXPECT_TRUE(file.IsValid());
    EXPECT_EQ(file.GetCrossList().Count(), 1);

    // Crosses that end inside an open block keep what was read, and the reader says so.
    std::istringstream open("\"open\" { -30 -30 30 30 } { 5 -30 30 -26.5 }\n{ 1 -20 20 1 }\n{ 2 -20 20 1\n");
    KaReader reader(open, "open.res");
    KaReseauFile opened;
    KaReaderObject whole{Link(&opened, &KaReseauFile::Read)};
    reader.RegisterObject(whole);
    reader.DoProcess(true);
    EXPECT_TRUE(opened.IsValid());
    // Two crosses: the cut-off block still had all four columns, and Read adds a cross before
    // checking its closing brace.
    EXPECT_EQ(opened.GetCrossList().Count(), 2);
    // The reader reports the unfinished block once.
    ASSERT_EQ(reader.GetReadErrorCount(), 1);
    EXPECT_STREQ(reader.GetReaderErrorList()->First()->GetDescription().chars(),
                 "file ends inside a block opened at line 3");

    // Missing, empty and foreign files are no reseau files.
    EXPECT_FALSE(list.ReadReseauFile(String((dir / "missing.res").c_str())));
    EXPECT_FALSE(list.ReadReseauFile(String(Put("empty.res", "").c_str())));
    EXPECT_FALSE(list.ReadReseauFile(String(Put("points.coo", "1 2 3\n").c_str())));
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(ReseauFiles, ReadingAgainReplacesTheEntryOfTheSameName) {
    KaReseaufileList list;
    // The second file lies in another folder and differs only in case. Since the entry is named
    // after the file part, a single entry remains, holding the second file's content.
    std::string const first = Put("abc.res", "\"first\" { -30 -30 30 30 } { 5 -30 30 -26.5 } { 1 0 0 0 }\n");
    ASSERT_TRUE(list.ReadReseauFile(String(first.c_str())));
    std::filesystem::create_directories(dir / "other");
    std::string const second =
        Put("other/ABC.RES", "\"second\" { -30 -30 30 30 } { 5 -30 30 -26.5 } { 1 0 0 0 } { 2 1 1 0 }\n");
    ASSERT_TRUE(list.ReadReseauFile(String(second.c_str())));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_STREQ(list.First()->GetComment().chars(), "second");
    EXPECT_EQ(list.First()->GetCrossList().Count(), 2);

    // The list's lookup needs the exact sub-id; the descriptor's == only when one is given.
    EXPECT_EQ(list.FindReseauFile(KaReseauDataDesc("abc.res", 0)), list.First());
    EXPECT_EQ(list.FindReseauFile(KaReseauDataDesc("abc.res", 1)), nullptr);
}

TEST_F(ReseauFiles, DigitalCameraFile) {
    KaReseaufileList list;
    // The sample has three entries; each becomes its own KaReseauFile with four corner crosses
    // built by Set.
    ASSERT_TRUE(list.ReadReseauFile(String((DataDir + "/reseau_cameras.dres").c_str())));
    ASSERT_EQ(list.Count(), 3);
    KaReseauFile const* full = list.FindReseauFile(KaReseauDataDesc("x1", 1));
    ASSERT_NE(full, nullptr);
    EXPECT_STREQ(full->GetComment().chars(), "Full frame");
    EXPECT_EQ(full->GetExifPixelWidth(), 6000);
    EXPECT_EQ(full->GetExifPixelHeight(), 4000);
    // A 36 by 24 sensor gives half-sides of 18 and 12, widened by 5 percent to 18.9 and 12.6.
    EXPECT_DOUBLE_EQ(full->GetPhotoRegion().Left(), -18.9);
    EXPECT_DOUBLE_EQ(full->GetPhotoRegion().Bottom(), -12.6);
    EXPECT_DOUBLE_EQ(full->GetPhotoRegion().Right(), 18.9);
    EXPECT_DOUBLE_EQ(full->GetPhotoRegion().Top(), 12.6);
    ASSERT_EQ(full->GetCrossList().Count(), 4);
    unsigned int const ids[] = {11, 12, 21, 22};
    double const xs[] = {-18, 18, -18, 18};
    double const ys[] = {12, 12, -12, -12};
    int i = 0;
    // The crosses come in the order Set adds them: upper left, upper right, lower left, lower
    // right, all with corner code 2.
    for (KaPoint const* c = full->GetCrossList().First(); c; c = c->Next(), ++i) {
        EXPECT_EQ(c->GetId(), ids[i]);
        EXPECT_EQ(c->x, xs[i]);
        EXPECT_EQ(c->y, ys[i]);
        EXPECT_EQ(c->controlFlags, 2);
    }
    // Every entry gets its own number.
    EXPECT_NE(list.First()->GetId(), list.Last()->GetId());
    // Found by "x1" yet named "X1", because names match without regard to case.
    EXPECT_STREQ(full->GetDescName().chars(), "X1 (1) 6000 * 4000 Pixel");

    // Written back, the file is the same; a nine-cross reseau is left out.
    KaReseauFile dummy;
    // The dummy reseau has nine crosses, so WriteDigitalCameraFormat skips it and the written file
    // still equals the sample.
    dummy.GenerateDummyData();
    list.Add(dummy);
    std::string const out = (dir / "out.dres").string();
    ASSERT_TRUE(list.WriteDigitalCameraFormat(String(out.c_str())));
    EXPECT_EQ(Slurp(out), Slurp(DataDir + "/reseau_cameras.dres"));
    // Writing into a folder that does not exist returns false.
    EXPECT_FALSE(list.WriteDigitalCameraFormat(String((dir / "no/such/folder.dres").c_str())));

    // An entry that breaks off is not added.
    KaReseaufileList cut;
    // The second entry stops after its pixel width and its parse throws before Set, so only the
    // first entry is added, and ReadReseauFile still returns true.
    EXPECT_TRUE(cut.ReadReseauFile(
        String(Put("cut.dres", "{ \"A\" 0 \"ok\" 10 10 1 1 }\n{ \"B\" 0 \"cut\" 10").c_str())));
    EXPECT_EQ(cut.Count(), 1);
}

TEST(KaReseauFile, SetDummyDataAndNames) {
    KaReseauFile entry;
    // A zero CCD side rejects the geometry but keeps the name, the comment and the pixel size.
    EXPECT_FALSE(entry.Set("X1", "no sensor", 3000, 2000, 0.0, 24.0));
    EXPECT_FALSE(entry.IsValid());
    EXPECT_EQ(entry.GetCrossList().Count(), 0);
    EXPECT_EQ(entry.GetExifPixelWidth(), 3000);

    entry.SetSubId(2);
    ASSERT_TRUE(entry.Set("X1", "ok", 0, 0, 36.0, 24.0));
    EXPECT_STREQ(entry.GetDescName().chars(), "X1 (2)");
    // The box's left edge is a sixth of 18.9, which is 3.15; its top is five sixths of -12.6,
    // which is -10.5.
    EXPECT_DOUBLE_EQ(entry.GetBoxRegion().Left(), 18.9 / 6);
    EXPECT_DOUBLE_EQ(entry.GetBoxRegion().Top(), -12.6 * 5 / 6);
    std::ostringstream line;
    entry.WriteDigitalCameraFormat(line);
    // Zero pixel sizes are written as they are, and the spans of the corner crosses give back 36
    // and 24.
    EXPECT_EQ(
        line.str(),
        "{  \"X1\"                   2  \"ok\"                       0         0        36        24  }\n");

    KaReseauFile dummy;
    dummy.GenerateDummyData();
    EXPECT_TRUE(dummy.IsValid());
    EXPECT_STREQ(dummy.GetName().chars(), ">>DUMMY DATA<<");
    EXPECT_EQ(dummy.GetCrossList().Count(), 9);
    EXPECT_EQ(dummy.GetCrossList().Find(57u)->x, 15.0);
    std::ostringstream nothing;
    dummy.WriteDigitalCameraFormat(nothing);
    EXPECT_TRUE(nothing.str().empty());
    entry.GenerateDummyData(); // valid already: unchanged
    EXPECT_EQ(entry.GetCrossList().Count(), 4);

    unsigned int ul = 0, lr = 0;
    // These are the crosses nearest to the photo corners (-20,14) and (20,-14).
    ASSERT_TRUE(dummy.FindCrossId(ul, lr));
    EXPECT_EQ(ul, 11u);
    EXPECT_EQ(lr, 57u);
    KaReseauFile empty;
    ul = lr = 7;
    // With no crosses the result is false, and both outputs keep 7.
    EXPECT_FALSE(empty.FindCrossId(ul, lr));
    EXPECT_EQ(ul, 7u);

    // Selection: the ids found are selected, the rest cleared; no ids change nothing.
    unsigned int const pick[] = {14, 34, 99};
    // 99 is not in the grid, so two of the three ids are found.
    EXPECT_EQ(dummy.SelectCross(pick, 3), 2);
    unsigned int got[9] = {};
    EXPECT_EQ(dummy.FindUserSelectedCrosses(got, 9), 2);
    EXPECT_EQ(got[0], 14u);
    EXPECT_EQ(got[1], 34u);
    // A max of 1 stops after the first selected id.
    EXPECT_EQ(dummy.FindUserSelectedCrosses(got, 1), 1);
    // With n of 0 SelectCross returns at once, so the earlier selection of two remains.
    EXPECT_EQ(dummy.SelectCross(pick, 0), 0);
    EXPECT_EQ(dummy.FindUserSelectedCrosses(got, 9), 2);

    // Copies are deep.
    KaReseauFile copy(dummy);
    // Changing the copy's first cross leaves the original's at -15.
    copy.GetCrossList().First()->x = 1000.0;
    EXPECT_EQ(dummy.GetCrossList().First()->x, -15.0);
}

TEST(KaReseauDataDesc, Matching) {
    KaReseauDataDesc const abc("abc.res", 0);
    KaReseauDataDesc const ABC2("ABC.RES", 2);
    EXPECT_TRUE(abc.Match(ABC2));
    EXPECT_FALSE(abc.ExactMatch(ABC2));
    EXPECT_TRUE(ABC2 == abc);  // no sub-id on the right: names only
    EXPECT_FALSE(abc == ABC2); // a sub-id on the right must match
    EXPECT_FALSE(abc.Match(KaReseauDataDesc("abd.res", 0)));
    // A null file gives an empty name and sub-id 0.
    KaReseauDataDesc none(static_cast<KaReseauFile const*>(nullptr));
    EXPECT_STREQ(none.GetName().chars(), "");
}
