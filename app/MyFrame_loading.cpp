// MyFrame, loading: choosing a document, reading it into the tree and
// building its pages.
#include "MyFrame.h"

#include "fileNames.h"

#include <wx/filedlg.h>

#include <stdlib.h>
#include <unistd.h>

namespace
{
// Run changes the working directory later, so a relative path is fixed
// against the directory the program started in. Works on the bytes, so that
// a folder name in no encoding stays what it is.
std::string AbsolutePath(const std::string &path)
{
    if (path.empty() || path[0] == '/')
        return path;
    size_t start = 0;
    while (path.compare(start, 2, "./") == 0)
        start += 2;
    char *cwd = getcwd(nullptr, 0);
    if (!cwd)
        return path;
    std::string absolute = cwd;
    free(cwd);
    if (absolute.back() != '/')
        absolute += '/';
    return absolute + path.substr(start);
}

// The loader's reason, with the place in the file where it has one.
wxString LoadFailureReason(const ParseReport &report)
{
    wxString reason = wxString::FromUTF8(parseReportMessage(&report));
    if (parseReportHasPosition(&report))
        reason += wxString::Format(" at line %d, column %d", report.line, report.column);
    if (report.error == PARSE_ERR_UNEXPECTED_END)
        reason += ": the file may be cut off";
    return reason;
}
} // namespace

// Open File and Save As ask for a document through the same dialog.
wxString MyFrame::ChooseDocumentFile()
{
    wxFileDialog dialog(this, "Select a file", wxEmptyString, wxEmptyString, wxFileSelectorDefaultWildcardStr,
                        0, wxDefaultPosition);
    dialog.SetWildcard("*.xml");
    return m_runFileDialog(dialog);
}

void MyFrame::onOpenFile(wxCommandEvent &)
{
    const wxString path = ChooseDocumentFile();
    // Cancel keeps everything as it was: a rebuild would throw away what was
    // typed since the last save.
    if (path.empty())
        return;
    m_parametersPath = path;
    LoadDocument(m_parametersPath);
    BuildPages();
}

void MyFrame::LoadFromPath(const wxString &path)
{
    m_parametersPath = FileNameFromBytes(AbsolutePath(FileNameBytes(path)));
    LoadDocument(m_parametersPath);
    BuildPages();
}

void MyFrame::ReloadDocument()
{
    LoadDocument(m_parametersPath);
    BuildPages();
}

void MyFrame::LoadDocument(const wxString &path)
{
    m_document = openDocumentReporting(FileNameBytes(path).c_str(), "System", &m_loadReport);
    // After a failed load the old pages stay on screen, read as before.
    if (!m_document.isNull())
        m_documentEncoding = DetectDocumentEncoding(m_document);
}

wxString MyFrame::LoadStatusText() const
{
    if (!m_document.isNull())
        return DisplayedFileName(m_parametersPath) + " loaded.";
    // Without a path there is no reason to give: nothing was asked for.
    if (m_parametersPath.empty() || m_loadReport.error == PARSE_ERR_NONE)
        return "ERROR: No XML file loaded!";
    return "ERROR: No XML file loaded! (" + LoadFailureReason(m_loadReport) + ")";
}
