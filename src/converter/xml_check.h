#ifndef TAVREN_XML_CHECK_H
#define TAVREN_XML_CHECK_H

#include <QtCore/QString>

namespace tavren {

enum class XmlCheck {
    NotWellFormed,
    WellFormed,
    // Well-formed, with a document type declaration. The converting parser reads such a
    // declaration by rules of its own, so it may see markup where Qt's reader saw none.
    WellFormedWithDoctype,
    // Elements nest deeper than the limit; the rest of the text was not read.
    TooDeep,
};

// Reads the whole text with QXmlStreamReader. Past a document type declaration the depth is
// not watched, since the converting parser may then disagree about it.
XmlCheck checkXml(const QString& text, int depthLimit);

} // namespace tavren

#endif // TAVREN_XML_CHECK_H
