#include "documentSave.h"

#include "parameterDocument.h"

namespace
{

// Stores a page's given values into its params, in WalkPage's order. A row
// without a value goes back untouched, as the param holds it.
class GivenValuesWriter
{
  public:
    explicit GivenValuesWriter(const std::vector<std::string> &values) : m_values(values) {}

    void Row(ElementHandle &param, int)
    {
        const char *current = param.attributeNamed("value");
        const std::string_view value = m_next < m_values.size() ? std::string_view(m_values[m_next])
                                                                : std::string_view(current ? current : "");
        ++m_next;
        m_stored = StoreValue(param, value) && m_stored;
    }
    void GroupEnd(const ElementHandle &, int) {}

    // False when a value could not be stored.
    bool Stored() const { return m_stored; }

  private:
    const std::vector<std::string> &m_values;
    size_t m_next = 0;
    bool m_stored = true;
};

bool StorePage(const ElementHandle &pageElement, const PageValues *page)
{
    if (!page || !page->given)
        return StoreUntouchedValues(pageElement);
    GivenValuesWriter writer(page->values);
    WalkPage(pageElement, writer);
    return writer.Stored();
}

// A value that cannot be stored fails the save, which would otherwise write
// the old one.
bool StorePages(const ElementHandle &system, const std::vector<PageValues> &pages)
{
    bool stored = true;
    for (int i = 0;; ++i)
    {
        const ElementHandle pageElement = system.childAt(i);
        if (pageElement.isNull())
            return stored;
        const size_t index = static_cast<size_t>(i);
        stored = StorePage(pageElement, index < pages.size() ? &pages[index] : nullptr) && stored;
    }
}

} // namespace

DocumentSave::DocumentSave(const ElementHandle &system, DocumentEncoding encoding,
                           const std::vector<PageValues> &pages)
{
    if (StorePages(system, pages))
        m_text.reset(SavedDocumentText(system, encoding, &m_size));
}

SaveResult DocumentSave::Write(FileWriterThread &writer, const std::string &path,
                               const ExpectedVersion &expected, const FileOperations &operations,
                               const std::function<void()> &meanwhile) const
{
    writer.Start(path, m_text.get(), m_size, expected, operations);
    if (meanwhile)
        meanwhile();
    SaveResult result;
    result.outcome = writer.Finish(&result.error, &result.oldContentLost);
    return result;
}
