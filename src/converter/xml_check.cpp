#include "xml_check.h"

#include <QtCore/QXmlStreamReader>

namespace tavren {
namespace {

    // A surrogate that is not half of a pair encodes no character; Qt's reader lets it pass
    // on some versions, and QString::toUtf8() would turn it into '?'.
    bool hasLoneSurrogate(QStringView text)
    {
        const char16_t* units = text.utf16();
        const qsizetype size = text.size();
        for (qsizetype i = 0; i < size; ++i) {
            const char16_t unit = units[i];
            if ((unit & 0xF800) != 0xD800)
                continue;
            if (unit >= 0xDC00 || i + 1 == size || (units[i + 1] & 0xFC00) != 0xDC00)
                return true;
            ++i;
        }
        return false;
    }

} // namespace

XmlCheck checkXml(const QString& text, int depthLimit)
{
    if (hasLoneSurrogate(text))
        return { XmlCheck::NotWellFormed, 0 };

#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    QXmlStreamReader reader { QAnyStringView(text) };
#else
    QXmlStreamReader reader(text);
#endif
    qsizetype doctypeEnd = 0;
    bool rootSeen = false;
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            rootSeen = true;
            if (++depth > depthLimit)
                return { XmlCheck::TooDeep, 0 };
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::DTD:
            if (rootSeen || doctypeEnd != 0)
                return { XmlCheck::NotWellFormed, 0 };
            doctypeEnd = qsizetype(reader.characterOffset());
            break;
        default:
            break;
        }
    }
    if (reader.error() != QXmlStreamReader::NoError)
        return { XmlCheck::NotWellFormed, 0 };
    return { XmlCheck::WellFormed, doctypeEnd };
}

} // namespace tavren
