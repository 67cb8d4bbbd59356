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

} // namespace ostrel
