// The frame's own icon, built into the program, and its silence about
// icon data that does not read.
#include "guiTestSupport.h"

#include "appIcon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include <wx/ffile.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/log.h>

#include <vector>

using namespace guitest;

namespace
{

// Checks the icon bundle from two sides. The first test takes the icons off a real frame and
// compares them pixel by pixel with the PNG files in APP_ICON_DIR; the second gives
// IconBundleFromPngs broken data beside a good PNG and listens to the log. Each size in this list
// needs a file that iconFile can name, since the committed file is the reference.
const int ICON_SIZES[] = {16, 32, 48, 64, 128};

wxString iconFile(int size)
{
    return wxString::Format("%s/quorvex-settings-%d.png", APP_ICON_DIR, size);
}

std::vector<unsigned char> fileBytes(const wxString &path)
{
    // A file that does not open gives an empty vector, which the caller's size check turns into a
    // failure.
    wxFFile file(path, "rb");
    std::vector<unsigned char> bytes(file.IsOpened() ? static_cast<size_t>(file.Length()) : 0);
    if (!bytes.empty())
        file.Read(bytes.data(), bytes.size());
    return bytes;
}

wxImage imageOf(const wxIcon &icon)
{
    wxBitmap bitmap;
    bitmap.CopyFromIcon(icon);
    return bitmap.ConvertToImage();
}

// Keeps every message that reaches the log while it is the active target.
class LogRecorder : public wxLog
{
  public:
    // SetActiveTarget hands back the target it replaces. It is kept, not deleted, so that the
    // destructor can put it back.
    LogRecorder() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~LogRecorder() override { wxLog::SetActiveTarget(m_previous); }

    std::vector<wxString> messages;

  protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString &message) override { messages.push_back(message); }

  private:
    wxLog *m_previous;
};

TEST(AppIcon, FrameCarriesTheIconInEverySizeWithItsTransparency)
{
    FramePtr frame = newFrame();
    const wxIconBundle icons = frame->GetIcons();
    EXPECT_EQ(icons.GetIconCount(), std::size(ICON_SIZES));

    for (int size : ICON_SIZES)
    {
        SCOPED_TRACE(size);
        // FALLBACK_NONE makes a missing size come back as an invalid icon instead of another size
        // in its place.
        const wxIcon icon = icons.GetIcon(wxSize(size, size), wxIconBundle::FALLBACK_NONE);
        ASSERT_TRUE(icon.IsOk());
        EXPECT_EQ(icon.GetSize(), wxSize(size, size));

        // The rounded corners stay transparent and the pixels are those of
        // the committed PNG: nothing was lost on the way into the program.
        const wxImage shown = imageOf(icon);
        ASSERT_TRUE(shown.HasAlpha());
        EXPECT_EQ(shown.GetAlpha(0, 0), 0);
        EXPECT_EQ(shown.GetAlpha(size / 2, size / 2), 255);
        wxImage committed(iconFile(size), wxBITMAP_TYPE_PNG);
        ASSERT_TRUE(committed.IsOk());
        const size_t pixels = static_cast<size_t>(size) * size;
        // wxImage keeps colour and alpha in separate arrays, three bytes and one byte a pixel: 768
        // and 256 bytes at size 16.
        EXPECT_TRUE(std::equal(shown.GetData(), shown.GetData() + 3 * pixels, committed.GetData()));
        EXPECT_TRUE(std::equal(shown.GetAlpha(), shown.GetAlpha() + pixels, committed.GetAlpha()));
    }
}

TEST(AppIcon, DataThatDoesNotReadIsLeftOutWithoutAMessage)
{
    const std::vector<unsigned char> png = fileBytes(iconFile(32));
    ASSERT_GT(png.size(), 100u);
    const unsigned char notAnImage[] = "<System/>";
    std::vector<unsigned char> damaged = png;
    damaged[damaged.size() / 2] ^= 0xff; // the image data no longer matches its checksum

    struct Case
    {
        const char *what;
        EmbeddedFile file;
    };
    const Case cases[] = {
        {"no bytes", {nullptr, 0}},
        {"not an image", {notAnImage, sizeof notAnImage}},
        {"cut short", {png.data(), png.size() / 2}},
        {"damaged", {damaged.data(), damaged.size()}},
    };

    LogRecorder log;
    for (const Case &item : cases)
    {
        SCOPED_TRACE(item.what);
        // The good PNG stands after the broken entry, so a count of one shows that reading went on
        // past it.
        const EmbeddedFile files[] = {item.file, {png.data(), png.size()}};
        const wxIconBundle icons = IconBundleFromPngs(files, std::size(files));
        ASSERT_EQ(icons.GetIconCount(), 1u);
        EXPECT_EQ(icons.GetIconByIndex(0).GetSize(), wxSize(32, 32));
        EXPECT_TRUE(IconBundleFromPngs(files, 1).IsEmpty());
    }
    wxLog::FlushActive();
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(log.messages.empty()) << log.messages.front().utf8_string();
}

} // namespace
