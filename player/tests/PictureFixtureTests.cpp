// Pictures written by ImageMagick and cjpeg when the tests run (make-image-fixtures.sh): the
// probe must read each one's width, height and depth as exiftool does.

#include "platform/kernel/HostFiles.h"
#include "player/MediaInformation.h"
#include "player/tests/PlayerTest.h"

#include <array>
#include <fstream>
#include <map>
#include <sstream>

using namespace player_test;
using namespace media_information;

namespace {

// One row of expected.txt; the sizes stay zero unless the row supplies them.
struct Reference {
    std::string format;
    int32_t width = 0, height = 0, depth = 0;
};

// Each line must parse as name, format, width, height and depth, or it is skipped. A repeated name
// keeps its last row. A missing list gives an empty map.
std::map<std::string, Reference> read_references()
{
    std::map<std::string, Reference> references;
    std::ifstream list(std::string(PICTURE_FIXTURES) + "/expected.txt");
    std::string line;
    while (std::getline(list, line)) {
        std::istringstream fields(line);
        std::string name;
        Reference reference;
        if (fields >> name >> reference.format >> reference.width >> reference.height >> reference.depth)
            references[name] = reference;
    }
    return references;
}

std::string host_bytes(const std::string& name)
{
    // An unreadable fixture becomes an empty string, which the ASSERT_FALSE in the loop turns into
    // a failure for that picture.
    return kivo::read_host_file(std::string(PICTURE_FIXTURES) + "/" + name).value_or(std::string());
}

} // namespace

using PictureFixtures = PlayerTest;

TEST_F(PictureFixtures, AgreeWithExiftool)
{
    const auto references = read_references();
    const char* expected_names[] = {
        "baseline.jpg",
        "progressive.jpg",
        "grey.jpg",
        "grey-source.jpg",
        "exif-jfif.jpg",
        "cmyk.jpg",
        "gif87a.gif",
        "gif89a.gif",
        "bmp1.bmp",
        "bmp4.bmp",
        "bmp8.bmp",
        "bmp16.bmp",
        "bmp24.bmp",
        "bmp32.bmp",
        "png1.png",
        "png8.png",
        "png16.png",
    };
    // Without this check, an empty or short list would let the loop below pass while checking
    // nothing.
    for (const char* name : expected_names)
        EXPECT_TRUE(references.contains(name)) << name << " was not made";

    for (const auto& [name, reference] : references) {
        SCOPED_TRACE(name);
        std::string bytes = host_bytes(name);
        ASSERT_FALSE(bytes.empty());
        // Every picture is written over the same device path, so each probe sees only the current
        // bytes.
        write(u"\\SDMMC\\picture", bytes);

        _tag_PHOTO_INFO photo {};
        EXPECT_EQ(GetPhotoInfo(&photo, u"\\SDMMC\\picture"), 0);
        // The format text is widened one char per unit, so this comparison holds only for ASCII
        // names.
        EXPECT_EQ(std::u16string(photo.type), std::u16string(reference.format.begin(), reference.format.end()));
        EXPECT_EQ(photo.width, reference.width);
        EXPECT_EQ(photo.height, reference.height);
        EXPECT_EQ(photo.bit_depth, reference.depth);

        // The whole chain stops at the picture probe with the same reading.
        _tag_MEDIA_INFO info = probe(u"\\SDMMC\\picture");
        EXPECT_EQ(info.status, S_OK);
        EXPECT_EQ(info.file_size, int64_t(bytes.size()));
        // The three values are compared as arrays so that a failure prints all of them together.
        EXPECT_EQ((std::array { info.image_width, info.image_height, info.image_bit_depth }),
            (std::array { reference.width, reference.height, reference.depth }));
    }
}
