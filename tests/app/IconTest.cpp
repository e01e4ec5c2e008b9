#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "RunningProgram.h"
#include "ScopedGdi.h"

namespace keyloom::testing {
namespace {

// The sizes of MAINICON; the larger ones are stored as PNG.
constexpr int kIconSizes[] = {128, 96, 72, 64, 48, 32, 24, 16};

struct ModuleDeleter {
    void operator()(HMODULE module) const { FreeLibrary(module); }
};
using ScopedModule = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleDeleter>;
using ui::ScopedIcon;
using ScopedBitmap = ui::ScopedGdiObject<HBITMAP>;

// Keyloom.exe's resources, without running it: the shipped build's copy when the
// test drives that one (see PathUnderTest).
ScopedModule LoadProgramResources()
{
    wchar_t path[MAX_PATH];
    if (!GetFullPathNameW(KeyloomFile().c_str(), MAX_PATH, path, nullptr))
        return nullptr;
    return ScopedModule(LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
}

// The one image of the group stored for `size`, decoded by the system as the shell
// decodes it: no scaling from another size, so a PNG the system cannot read fails.
ScopedIcon DecodeIconImage(HMODULE module, int size)
{
    const HRSRC groupInfo = FindResourceW(module, L"MAINICON", RT_GROUP_ICON);
    const HGLOBAL group = groupInfo ? LoadResource(module, groupInfo) : nullptr;
    if (!group)
        return nullptr;
    const int id =
        LookupIconIdFromDirectoryEx(static_cast<BYTE*>(LockResource(group)), TRUE, size, size, LR_DEFAULTCOLOR);
    const HRSRC imageInfo = id ? FindResourceW(module, MAKEINTRESOURCEW(id), RT_ICON) : nullptr;
    const HGLOBAL image = imageInfo ? LoadResource(module, imageInfo) : nullptr;
    if (!image)
        return nullptr;
    return ScopedIcon(CreateIconFromResourceEx(static_cast<BYTE*>(LockResource(image)),
                                               SizeofResource(module, imageInfo), TRUE, 0x00030000, 0, 0,
                                               LR_DEFAULTCOLOR));
}

struct Picture {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    std::vector<RGBQUAD> pixels;  // top-down

    BYTE AlphaAt(int x, int y) const { return pixels[Index(y) * Index(width) + Index(x)].rgbReserved; }
    static size_t Index(int i) { return static_cast<size_t>(i); }
};

Picture ColourBitmapOf(HICON icon)
{
    ICONINFO info{};
    if (!GetIconInfo(icon, &info))
        return {};
    const ScopedBitmap colour(info.hbmColor), mask(info.hbmMask);
    BITMAP bitmap{};
    if (!colour || !GetObjectW(colour.get(), sizeof bitmap, &bitmap))
        return {};
    Picture picture{bitmap.bmWidth, bitmap.bmHeight, bitmap.bmBitsPixel, {}};
    picture.pixels.resize(Picture::Index(picture.width) * Picture::Index(picture.height));
    BITMAPINFO format{};
    format.bmiHeader = {sizeof(BITMAPINFOHEADER), picture.width, -picture.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    const ui::ScopedScreenDc screen;
    const int rows = GetDIBits(screen.get(), colour.get(), 0, static_cast<UINT>(picture.height), picture.pixels.data(),
                               &format, DIB_RGB_COLORS);
    if (rows != picture.height)
        picture.pixels.clear();
    return picture;
}

class ProgramIcon : public ::testing::TestWithParam<int> {};

TEST_P(ProgramIcon, EveryStoredSizeDecodesToItselfWithItsAlpha)
{
    const int size = GetParam();
    const ScopedModule program = LoadProgramResources();
    ASSERT_TRUE(program) << "cannot load the resources of Keyloom.exe";
    const ScopedIcon icon = DecodeIconImage(program.get(), size);
    ASSERT_TRUE(icon) << "the system decodes no icon image of " << size << " px";

    const Picture picture = ColourBitmapOf(icon.get());
    ASSERT_FALSE(picture.pixels.empty()) << "no colour bitmap could be read";
    EXPECT_EQ(picture.width, size);
    EXPECT_EQ(picture.height, size);
    EXPECT_EQ(picture.bitsPerPixel, 32);
    // Above the key cap the screen shows through; its face is opaque. An image
    // whose alpha was lost would be an opaque square, or blank.
    EXPECT_EQ(picture.AlphaAt(0, 0), 0);
    EXPECT_EQ(picture.AlphaAt(size / 2, size / 2), 255);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ProgramIcon, ::testing::ValuesIn(kIconSizes),
                         [](const auto& info) { return std::to_string(info.param) + "px"; });

}  // namespace
}  // namespace keyloom::testing
