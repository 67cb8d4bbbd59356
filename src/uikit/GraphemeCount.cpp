/*
 * Walks grapheme boundaries with Qt's finder to count clusters or to cut a text after a given
 * number of them.
 */
#include "uikit/GraphemeCount.h"

#include <QTextBoundaryFinder>

namespace ostrel {

int graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QString leadingGraphemes(const QString& text, int limit)
{
    if (limit <= 0)
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    qsizetype boundary = 0;
    // The finder returns -1 past the end, so short or empty text falls through and is returned
    // whole.
    while ((boundary = finder.toNextBoundary()) > 0) {
        if (++count == limit)
            return text.left(boundary);
    }
    return text;
}

} // namespace ostrel
