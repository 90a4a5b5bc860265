#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "platform/picture_file.h"
#include "platform/output_file.h"
#include "tests/temp_folder.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

class PictureFileTest : public ::testing::Test {
protected:
    EnvironmentLookup env() const {
        return [this](const std::string& name) -> std::optional<std::string> {
            auto it = vars.find(name);
            if (it == vars.end()) return std::nullopt;
            return it->second;
        };
    }
    void userDirs(const std::string& text) {
        fs::create_directories(dir / "home/.config");
        std::ofstream(dir / "home/.config/user-dirs.dirs") << text;
    }
    testing::TempFolder folder{"vt-picture-test"};
    const fs::path& dir = folder.path;
    std::map<std::string, std::string> vars;
};

TEST_F(PictureFileTest, TheFolderIsTheXdgPicturesFolderOrTheCurrentOne) {
    fs::create_directories(dir / "home/Bilder");
    fs::create_directories(dir / "elsewhere");
    vars["HOME"] = (dir / "home").string();
    EXPECT_EQ(picturesFolder(env()), fs::path(".")) << "no pictures folder configured";

    userDirs("# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    EXPECT_EQ(picturesFolder(env()), dir / "home/Bilder");

    userDirs("XDG_PICTURES_DIR=\"$HOME/Missing\"\n");
    EXPECT_EQ(picturesFolder(env()), fs::path(".")) << "a configured folder that does not exist";

    userDirs("XDG_PICTURES_DIR=\"$HOME/\"\n");
    EXPECT_EQ(picturesFolder(env()), fs::path(".")) << "set to the home folder means turned off";

    userDirs("XDG_PICTURES_DIR=\"" + (dir / "elsewhere").string() + "\"\n");
    EXPECT_EQ(picturesFolder(env()), dir / "elsewhere");

    vars["XDG_PICTURES_DIR"] = (dir / "home/Bilder").string();
    EXPECT_EQ(picturesFolder(env()), dir / "home/Bilder") << "the environment comes first";

    vars.erase("XDG_PICTURES_DIR");
    vars["XDG_CONFIG_HOME"] = (dir / "config").string();
    fs::create_directories(dir / "config");
    std::ofstream(dir / "config/user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    EXPECT_EQ(picturesFolder(env()), dir / "home/Bilder") << "user-dirs.dirs under XDG_CONFIG_HOME";
}

TEST_F(PictureFileTest, NamesAreTimeStampedAndNeverOverwriteAFile) {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 23;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 7;
    EXPECT_EQ(pictureFileName(t, 1), "vantorelisas-20261223-090507.png");
    EXPECT_EQ(pictureFileName(t, 3), "vantorelisas-20261223-090507-3.png");

    std::ofstream(dir / "vantorelisas-20261223-090507.png") << "an older picture";
    const std::vector<std::uint8_t> a = {1, 2, 3}, b = {4, 5};
    EXPECT_EQ(savePictureFile(dir, t, a), dir / "vantorelisas-20261223-090507-2.png");
    EXPECT_EQ(savePictureFile(dir, t, b), dir / "vantorelisas-20261223-090507-3.png");
    std::ifstream first(dir / "vantorelisas-20261223-090507.png");
    std::string kept;
    std::getline(first, kept);
    EXPECT_EQ(kept, "an older picture");
    EXPECT_EQ(fs::file_size(dir / "vantorelisas-20261223-090507-3.png"), 2u);
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 3) << "no temporary file is left behind";
    EXPECT_THROW(savePictureFile(dir / "no-such-folder", t, a), OutputError);
}

}  // namespace
}  // namespace vt
