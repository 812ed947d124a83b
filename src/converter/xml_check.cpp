#include "xml_check.h"

#include <QtCore/QXmlStreamReader>

namespace tavren {

XmlCheck checkXml(const QString& text, int depthLimit)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    QXmlStreamReader reader { QAnyStringView(text) };
#else
    QXmlStreamReader reader(text);
#endif
    bool hasDoctype = false;
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > depthLimit && !hasDoctype)
                return XmlCheck::TooDeep;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::DTD:
            hasDoctype = true;
            break;
        default:
            break;
        }
    }
    if (reader.error() != QXmlStreamReader::NoError)
        return XmlCheck::NotWellFormed;
    return hasDoctype ? XmlCheck::WellFormedWithDoctype : XmlCheck::WellFormed;
}

} // namespace tavren
