#include "appIcon.h"

#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/log.h>
#include <wx/mstream.h>

// The PNGs of data/icons, turned into byte arrays by the build.
extern const EmbeddedFile appIconPngs[];
extern const size_t appIconPngsCount;

namespace
{

// The toolkit knows no image format until a handler is added for it.
void EnsurePngHandler()
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
}

} // namespace

wxIconBundle IconBundleFromPngs(const EmbeddedFile *files, size_t count)
{
    wxLogNull quiet;
    EnsurePngHandler();
    wxIconBundle bundle;
    for (size_t i = 0; i < count; ++i)
    {
        if (files[i].bytes == nullptr || files[i].size == 0)
            continue;
        wxMemoryInputStream stream(files[i].bytes, files[i].size);
        const wxImage image(stream, wxBITMAP_TYPE_PNG);
        if (!image.IsOk())
            continue;
        wxIcon icon;
        icon.CopyFromBitmap(wxBitmap(image));
        if (icon.IsOk())
            bundle.AddIcon(icon);
    }
    return bundle;
}

wxIconBundle AppIconBundle()
{
    return IconBundleFromPngs(appIconPngs, appIconPngsCount);
}
